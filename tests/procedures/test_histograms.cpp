// The two noise histograms: bucket counts for known readings, the guards of a
// zero deviation, the rolling window of the last 1000 readings, and both
// windows running against the simulator with the filter put back after.
#include <QCheckBox>
#include <QLabel>
#include <cmath>

#include "form_driver.h"
#include "platform/clock.h"
#include "procedure_fixture.h"
#include "procedures/frm_tm_histogram.h"
#include "procedures/frm_tm_histogramx.h"
#include "procedures/histogram.h"
#include "procedures/histogram_window.h"
#include "procedures/tool_window_util.h"
#include "shared/timing.h"

using namespace qor;

namespace {

// A live histogram over 0..60 uV/V in 60 buckets of 1 uV/V.
HistLive live_over_0_to_60() {
  // The readings 0 and 60 are there for their range: reset(false) takes it over as the new
  // histogram's limits and drops the readings themselves, so a test starts with no samples and
  // buckets 1 wide.
  HistLive h;
  h.start(60 / (6 * 1.001) / 6 * 6, 0.1, 1e9);  // 60 buckets whatever the raw size
  h.add(0);
  h.add(60);
  h.reset(false);
  return h;
}

}  // namespace

TEST(HistogramCounts, BucketCountFollowsTheNoiseLimitInRawCounts) {
  struct Case {
    double quotient;
    std::int32_t buckets;
  };
  // Dividing by 6 * 1.001 cancels the factor the function applies, so each case is the bare
  // quotient of noise span and raw size. 40 is raised to the least count 60, 1000 is cut to the
  // greatest 300, and in between a fraction rounds up: 120.2 gives 121.
  for (const Case& c : {Case{40, 60}, Case{1000, 300}, Case{120.2, 121}, Case{60, 60}, Case{299.5, 300}}) {
    SCOPED_TRACE(c.quotient);
    EXPECT_EQ(hist_bucket_count(c.quotient / (6 * 1.001), 1.0), c.buckets);
  }
  EXPECT_EQ(hist_bucket_count(0.4, 0), 60) << "no raw size: the smallest histogram";
}

TEST(HistogramCounts, LiveBucketsAreCentredAndTheEndsCountOnlyInTheStatistics) {
  HistLive h = live_over_0_to_60();
  ASSERT_EQ(h.buckets, 60);
  ASSERT_DOUBLE_EQ(h.w, 1.0);
  struct Case {
    double x;
    std::int32_t bucket;
  };
  // Bucket k reaches from k - 0.5 up to, but not including, k + 0.5, so 10.49 is in bucket 10 and
  // 10.5 in 11. The indices run from 0 to 60, one more than h.buckets, and -1 means outside.
  for (const Case& c :
       {Case{10.5, 11}, Case{10.49, 10}, Case{-0.5, 0}, Case{-0.51, -1}, Case{60.49, 60}, Case{60.5, -1}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(h.bucket_of(c.x), c.bucket);
  }
  // -3.0 and 61.0 fall in no bucket, yet they count in samples, the statistics and the observed
  // range.
  for (double x : {10.5, 10.5, 10.2, -3.0, 61.0}) h.add(x);
  EXPECT_EQ(h.counts[11], 2);
  EXPECT_EQ(h.counts[10], 1);
  EXPECT_EQ(h.peak, 2);
  EXPECT_EQ(h.samples, 5);
  EXPECT_EQ(stts_count(h.stats), 5);
  EXPECT_EQ(h.observed_min, -3.0);
  EXPECT_EQ(h.observed_max, 61.0);
}

TEST(HistogramCounts, CountersDoNotWrapAtSixteenBits) {
  HistLive h = live_over_0_to_60();
  // 40000 is past 32767, the top of a signed 16-bit counter.
  for (int i = 0; i < 40000; ++i) h.add(30);
  EXPECT_EQ(h.counts[30], 40000);
  EXPECT_EQ(h.samples, 40000);
  EXPECT_EQ(h.peak, 40000);
}

TEST(HistogramCounts, EmptyBucketsAreSkippedOrDropToTheBaseline) {
  HistLive h = live_over_0_to_60();
  for (double x : {10.0, 12.0, 12.0, 13.0}) h.add(x);
  h.refresh(false);
  // Two points lead in, the low limit and the foot of the first filled bucket, and two lead out.
  // Between them each filled bucket has its share of the samples: of four readings, 1, 2 and 1
  // give 0.25, 0.5 and 0.25.
  EXPECT_EQ(h.x, (std::vector<double>{0, 10, 10, 12, 13, 13, 60}));
  EXPECT_EQ(h.y, (std::vector<double>{0, 0, 0.25, 0.5, 0.25, 0, 0}));
  h.refresh(true);
  ASSERT_EQ(h.x.size(), 61u + 4u);
  // The two lead-in points come before bucket 0, so bucket k is at index 2 + k.
  EXPECT_EQ(h.y[1 + 1 + 11], 0.0) << "bucket 11 drops to 0";
  EXPECT_EQ(h.y[1 + 1 + 12], 0.5);
}

TEST(HistogramCounts, ZeroDeviationGivesFlatCurvesNotNaN) {
  HistLive live = live_over_0_to_60();
  // Equal readings make the deviation 0, which a Gaussian curve would divide by.
  for (int i = 0; i < 50; ++i) live.add(20);
  live.refresh(false);
  for (double g : live.g1) EXPECT_EQ(g, 0.0);
  EXPECT_TRUE(std::isfinite(live.top));

  // The rolling histogram guards the same case in another way: the width falls back to 1, the low
  // end is the mean itself, and its curve is the constant exp(-0.5), about 0.607, not 0.
  HistRolling r;
  r.max_noise = 0.4;
  r.min_noise = 0.1;
  for (int i = 0; i < 1000; ++i) r.add(7.25);
  r.refresh(false);
  EXPECT_EQ(r.sd, 0.0);
  EXPECT_EQ(r.w, 1.0);
  EXPECT_EQ(r.lo, 7.25);
  EXPECT_EQ(r.counts[0], 1000);
  EXPECT_EQ(r.non_empty, 1);
  for (double g : r.g1) EXPECT_DOUBLE_EQ(g, std::exp(-0.5));
  EXPECT_EQ(r.x, std::vector<double>{7.25});
}

TEST(HistogramCounts, RollingWindowKeepsTheLastThousandAndResetStartsOver) {
  HistRolling r;
  int refreshes = 0;
  // add() returns true when a refresh is due, once per 30 readings. 1030 readings make 34
  // refreshes, with 10 readings towards the next.
  for (int i = 0; i < 1000; ++i) refreshes += r.add(1.0);
  for (int i = 0; i < 30; ++i) refreshes += r.add(5.0);
  EXPECT_EQ(refreshes, 34);
  r.refresh(false);
  EXPECT_EQ(stts_count(r.stats), 1000);
  // The 30 newest readings pushed out 30 of the old ones: (970 + 150) / 1000 = 1.12.
  EXPECT_DOUBLE_EQ(stts_mean(r.stats), (970 * 1.0 + 30 * 5.0) / 1000);
  r.reset();
  // Ten readings were already waiting for the next refresh, so 29 false results also show that
  // reset() clears that count. With the 3.0 below, the readings are fifteen 2.0 and fifteen 3.0.
  for (int i = 0; i < 29; ++i) EXPECT_FALSE(r.add(2.0 + i % 2));
  EXPECT_TRUE(r.add(3.0));
  r.refresh(false);
  EXPECT_EQ(stts_count(r.stats), 30);
  EXPECT_DOUBLE_EQ(stts_mean(r.stats), 2.5);
  // mean +-3 sd in 101 buckets; the top bucket ends at mean + 3.06 sd
  EXPECT_NEAR(r.lo, 2.5 - 3 * r.sd, 1e-12);
  EXPECT_EQ(r.non_empty, 2);
  // A bucket is 0.06 sd wide and sd is about 0.51, so 2.0 lies in bucket 33, which must hold all
  // fifteen.
  EXPECT_EQ(r.counts[static_cast<std::size_t>((2.0 - r.lo) / r.w)], 15);
}

namespace {

// Keeps the filter settings FL and MF as they were before a window opened, for the tests to
// compare once it has closed.
class HistogramWindowTest : public test::ProcedureTest {
 protected:
  void start_made(sim::NoiseLevel noise = sim::NoiseLevel::normal, double level = 0) {
    sim::InstrumentConfig c;
    c.profile = "made";
    c.noise = noise;
    c.level_lbfin = level;
    start(c);
    filter_before = param("FL");
    mf_before = param("MF");
    // Cleared last, so commands() starts with what the window sends.
    sim->clear_transcript();
  }
  std::string filter_before, mf_before;
};

// Waits for the window's n-th refresh, then closes it.
template <class W>
typename test::FormDriver<W>::Step close_after(int refreshes) {
  // A step that returns false is tried again later, so this waits without blocking. The count is
  // captured by value because the lambda outlives this call.
  return [refreshes](W& w) {
    if (w.refresh_count() < refreshes) return false;
    w.close();
    return true;
  };
}

}  // namespace

TEST_F(HistogramWindowTest, LiveHistogramCountsFiftyAtATimeAndPutsTheFilterBack) {
  start_made();
  test::FormDriver<frm_tm_histogram> d(HIST_WINDOW_NAME);
  std::string first, second, limits;
  d.steps = {[&](frm_tm_histogram& w) {
               if (w.refresh_count() < 1) return false;
               first = proc_caption_of(w.lb_count);
               return true;
             },
             [&](frm_tm_histogram& w) {
               if (w.refresh_count() < 2) return false;
               second = proc_caption_of(w.lb_count);
               limits = proc_caption_of(w.lb_static);
               EXPECT_EQ(w.windowTitle().toStdString(), "Histogram " + tmi_get_text(TMI_UID));
               // The literal is split because a hex escape takes in each hex digit that follows:
               // with the 3 joined on, \xB1 would read as \xB13. This text is UTF-8, while
               // proc_caption_of gives one byte for the micro sign below.
               EXPECT_EQ(w.cb_cmd[2]->text().toStdString(),
                         "Reset to \xC2\xB1"
                         "3*MaxAllowNoise");
               w.close();
               return true;
             }};
  hist_show();
  EXPECT_EQ(first.rfind("Readings:50  Max=", 0), 0u) << first;
  // the first refresh asked for a reset: the second histogram starts over from its range
  EXPECT_EQ(second.rfind("Readings:50  Max=", 0), 0u) << second;
  EXPECT_NE(limits.find(" Buckets\r\n["), std::string::npos) << limits;
  EXPECT_NE(limits.find("\r\n[0.1000,0.4000] \xB5V/V\r\n"), std::string::npos) << limits;
  // Copied before the param() calls, so that nothing they may send can end up as the last command.
  const std::vector<std::string> sent = commands();
  EXPECT_EQ(param("FL"), filter_before);
  EXPECT_EQ(param("MF"), mf_before);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().rfind("FL", 0), 0u) << "the filter is put back last";
}

TEST_F(HistogramWindowTest, ReadingsTheLinkGaveUpOnAreLeftOut) {
  start_made(sim::NoiseLevel::normal, 2500);  // about 790 uV/V: a 0 would show
  sim->set_faults(test::error_faults({"P4"}));
  test::FormDriver<frm_tm_histogram> d(HIST_WINDOW_NAME);
  d.steps = {[&](frm_tm_histogram&) {
               // Two failure dialogs mean that readings were lost before the link recovers and the
               // first refresh can come.
               if (d.boxes.size() < 2) return false;
               sim->set_faults({});
               return true;
             },
             close_after<frm_tm_histogram>(1)};
  HistLive seen;
  // The window's run is copied here, while the window still exists.
  d.after_close = [&](frm_tm_histogram& w) { seen = w.run; };
  hist_show();
  EXPECT_GT(seen.observed_min, 700.0);
  EXPECT_EQ(stts_count(seen.stats), seen.samples);
}

TEST_F(HistogramWindowTest, RollingHistogramMarksNoiseAboveTheLimitRed) {
  struct Case {
    sim::NoiseLevel noise;
    std::int32_t colour;  // -1: the window's own
  };
  for (const Case& c : {Case{sim::NoiseLevel::high, HIST_RED}, Case{sim::NoiseLevel::low, HIST_BLUE},
                        Case{sim::NoiseLevel::normal, -1}}) {
    start_made(c.noise);
    test::FormDriver<frm_tm_histogramx> d(HISTX_WINDOW_NAME);
    // The two start out unequal, so the case without a colour of its own fails if the step never
    // ran.
    std::int32_t colour = 0, window_colour = 1;
    std::string stats;
    d.steps = {[&](frm_tm_histogramx& w) {
      if (w.refresh_count() < 1) return false;
      colour = proc_back_colour(w.lb_static);
      window_colour = proc_back_colour(&w);
      stats = proc_caption_of(w.lb_count);
      w.close();
      return true;
    }};
    histx_show();
    EXPECT_EQ(colour, c.colour < 0 ? window_colour : c.colour);
    EXPECT_EQ(stats.rfind("Samples:30\r\nMean=", 0), 0u) << stats;
    EXPECT_EQ(param("FL"), filter_before);
    EXPECT_EQ(param("MF"), mf_before);
  }
}

TEST(HistogramWindowRate, RateShowsFromTheSecondRefresh) {
  double now = 1000;
  // The source refers to the local now, so it has to be taken out again before the test returns.
  // The counter is reset after each change of source, to start over from the new one.
  platform::set_raw_ms_source([&] { return static_cast<std::uint32_t>(now); });
  ms_counter_reset();
  frm_tm_histogramx w;
  w.form_load();
  // With the timer stopped, the two calls below are the refreshes that count.
  w.tmr_timer->stop();
  for (int i = 0; i < 30; ++i) w.run.add(1.0 + (i % 3));
  w.histx_refresh();
  EXPECT_EQ(proc_caption_of(w.lb_static).find("Hz"), std::string::npos);
  now += 250;
  w.histx_refresh();
  const std::string text = proc_caption_of(w.lb_static);
  // 30 readings per refresh in 250 ms are 120 Hz. The rate is the last line of the caption.
  EXPECT_EQ(text.substr(text.rfind("\r\n") + 2), " 120.00 Hz");
  platform::set_raw_ms_source({});
  ms_counter_reset();
}
