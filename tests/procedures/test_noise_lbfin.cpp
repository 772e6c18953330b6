// The noise tests in lbf-in against the simulated instrument: the short test
// by time and by count with its columns and note, the warnings by family, and
// the filtered test's reading interval, table, band, log and summary.
#include <cmath>

#include "link/filters.h"
#include "link/noise.h"
#include "noise_test_fixture.h"
#include "procedures/tm_info_gib.h"
#include "shared/numfmt.h"

using namespace qor;
using platform::PromptKind;

namespace {

class LbfinNoiseTest : public test::ProcedureTest {
 protected:
  // Needs script() first, since script_ is empty until then. The report comes from script_, so it
  // has to be used before the next script() replaces that. A run that showed no report throws
  // instead of returning a null reference.
  const platform::Prompt& short_test(std::int32_t count, bool pct_fs, double seconds = 0.1) {
    double time = seconds;
    tig_noise_test_lbfin(time, count, pct_fs);
    const platform::Prompt* report = test::last_modal_box(*script_);
    if (!report) throw std::runtime_error("no report");
    return *report;
  }
  void script() {
    script_.reset();  // the old script's going away would remove the new one
    script_ = std::make_unique<test::PromptScript>();
    script_->always(PromptKind::message_box, {});
  }
  // The unit names of a statistics block (the line ending in "Ratios").
  static std::string block_units(const std::string& report) {
    // Takes what follows the colon, splits it at runs of blanks and joins it with commas, so a
    // test compares the units without depending on column widths.
    for (const std::string& line : test::lines_of(report)) {
      if (!line.ends_with("Ratios")) continue;
      PieceArray parts(10);
      const std::int32_t n = split_collapse(trim(line.substr(line.find(':') + 1)), " ", parts, 0);
      return join_values(",", static_cast<std::int16_t>(n), parts);
    }
    // Without such a line the result is empty and matches none of the expected units.
    return {};
  }
  std::unique_ptr<test::PromptScript> script_;
};

}  // namespace

TEST_F(LbfinNoiseTest, ShortTestByTimeAndByCountWithUvpvOrPercentColumns) {
  start();
  struct Case {
    std::int32_t count;
    bool pct_fs;
    std::string units;
    bool note;
  };
  // A count of 0 lets the time decide the length, and a count above 0 is the number of readings.
  // Of these cases the one by count carries the note on tare and filter. Percent columns leave out
  // the \xB5V/V one.
  const Case cases[] = {
      {0, false, "lbf-in,\xB5V/V,%FS,Ratios", false},
      {400, false, "lbf-in,\xB5V/V,%FS,Ratios", true},
      {0, true, "lbf-in,%FS,Ratios", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    SCOPED_TRACE(k.pct_fs);
    // A new script for each case, so the progress boxes counted below belong to this run alone.
    script();
    const platform::Prompt& report = short_test(k.count, k.pct_fs);
    EXPECT_EQ(block_units(report.text), k.units) << report.text;
    EXPECT_EQ(report.text.ends_with("\r\n***** Tare / Filter Ignored *****"), k.note) << report.text;
    EXPECT_EQ(report.buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(std::regex_search(report.title, std::regex(" Elapsed time:[0-9]+\\.[0-9]{3} seconds   \\(")))
        << report.title;
    if (k.count > 0) {
      EXPECT_NE(report.text.find("       400:"), std::string::npos) << report.text;
    }
    const auto boxes = test::progress_boxes(*script_);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.ends_with("\r\n\r\nPlease wait for noise test completion..."));
    // The estimate is shown in whole seconds: 3.58 becomes 4 and 0.61 becomes 1.
    EXPECT_EQ(boxes[0].countdown, k.count > 0 ? 4 : 1);  // 400 / 130 + 0.5 s; 0.1 x 1.1 + 0.5 s
    // The log must hold the report exactly as it was shown.
    EXPECT_NE(test::read_file_bytes(noise_file("qor-noise-axo.txt")).find(report.text), std::string::npos);
  }
}

TEST_F(LbfinNoiseTest, WarningsFollowTheLimitsTheFamilyHas) {
  struct Case {
    sim::Family family;
    sim::NoiseLevel level;
    bool warned;  // an instrument without a shunt has only the upper limit
  };
  // The same low noise warns on one family and not on the other, since felk has no lower limit to
  // fall below. High noise warns on both.
  const Case cases[] = {
      {sim::Family::axo, sim::NoiseLevel::normal, false}, {sim::Family::axo, sim::NoiseLevel::low, true},
      {sim::Family::axo, sim::NoiseLevel::high, true},    {sim::Family::felk, sim::NoiseLevel::low, false},
      {sim::Family::felk, sim::NoiseLevel::high, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(sim::family_name(k.family));
    SCOPED_TRACE(static_cast<int>(k.level));
    sim::InstrumentConfig c = test::family_config(k.family);
    c.noise = k.level;
    start(c);
    script();
    const platform::Prompt& report = short_test(300, false);
    EXPECT_EQ(report.text.find("WARNING") != std::string::npos, k.warned) << report.text;
    // The low byte of the style follows the warning, and the mask leaves out the higher bits.
    EXPECT_EQ(report.style & 0xFF, k.warned ? 48 : 0);
    // Reads as an implication: an axo passes with or without the words, another family must not
    // show them.
    EXPECT_EQ(report.text.find("Non-Gaussian") == std::string::npos || k.family == sim::Family::axo, true);
  }
}

TEST_F(LbfinNoiseTest, FilteredReadingsAreTwoFilterPeriodsApartButAtLeastTwentyARun) {
  start();
  test::SleepDrivenClock clock;
  for (double wanted_hz : {10.0, 1000.0}) {
    SCOPED_TRACE(wanted_hz);
    // Returns the cut-off that was really set, which may differ from the one asked for. The
    // expectations below are worked out from it.
    const double hz = tmi_set_filter_hz(wanted_hz);
    ASSERT_GT(hz, 0);
    script();
    double time = 3.0;
    std::int32_t runs = 1;
    const RunningStats s = tig_noise_test_filtered(time, runs);
    // At 10 Hz two periods are 200 ms, but a twentieth of 3 s is 150 ms, so the shorter one is
    // used and gives 20 readings. At 1000 Hz two periods are 2 ms, which gives 1500.
    const double interval_ms = std::round(std::min(2 / hz, time / 20) * 1000);
    EXPECT_EQ(stts_count(s), std::ceil(time * 1000 / interval_ms));
    const platform::Prompt* report = test::last_modal_box(*script_);
    ASSERT_NE(report, nullptr);
    EXPECT_NE(report->text.find("   Filter=" + format_number(hz, 6, 2, false, " ") + " Hz\r\n"),
              std::string::npos)
        << report->text;
    // one run is logged
    EXPECT_NE(test::read_file_bytes(noise_file("qor-noise-axo.txt")).find(report->text), std::string::npos);
  }
}

TEST_F(LbfinNoiseTest, TenFilteredRunsMarkTheBiasedRunAreNotLoggedAndSaveTheFilter) {
  start();
  const double hz = tmi_set_filter_hz(100);
  test::SleepDrivenClock clock;
  script();
  // Runs at each prompt. The box without a modal wait announces a run, so the signal can be
  // changed before that run's readings are taken.
  script_->on_ask([&](const platform::Prompt& p) {
    if (!test::is_modeless(p)) return;
    // With ten runs, five left after this one means the fifth. It gets a constant 2.0 and the
    // others 0, so its mean stands apart.
    const bool fifth = p.text.ends_with("(5 left after this one)");
    sim->with_instrument([&](sim::Instrument& i) {
      i.set_signal(sim::Signal::constant, fifth ? 2.0 : 0.0, 2.0);
      // with_instrument hands on the lambda's result, so the lambda returns a value that is not
      // used.
      return 0;
    });
  });
  auto answer = [&](int button) {
    platform::PromptAnswer a;
    a.button = button;
    return a;
  };
  // Buttons are counted from 0, so 1 is the save button beside OK. This answer is for the final
  // report; other boxes keep the default one from script().
  script_->expect(PromptKind::message_box, "Elapsed time:", answer(1));
  const std::string log = noise_file("qor-noise-axo.txt");
  // Read before the runs, to show at the end that the log has not changed.
  const std::string logged_before = test::read_file_bytes(log);
  double time = 0.5;
  std::int32_t runs = 10;
  tig_noise_test_filtered(time, runs);

  const platform::Prompt* report = test::last_modal_box(*script_);
  ASSERT_NE(report, nullptr);
  const std::string summary = noise_file(TIG_NOISE_SUMMARY_LBFIN_FILE);
  EXPECT_EQ(report->buttons, (std::vector<std::string>{"OK", "Save data to " + summary}));
  EXPECT_EQ(report->title, "");
  const auto lines = test::lines_of(report->text);
  ASSERT_GT(lines.size(), 6u);
  EXPECT_EQ(lines[3].substr(0, 27), std::string(26, ' ') + "[");
  // The \xB5V/V limits are written out in full with the blanks around them, which also holds the
  // columns in place.
  EXPECT_NE(
      lines[3].find("] lbf-in" + std::string(23, ' ') + "[0.10,0.40] \xB5V/V" + std::string(24, ' ') + "["),
      std::string::npos)
      << lines[3];
  EXPECT_TRUE(lines[3].ends_with("] %FS")) << lines[3];
  EXPECT_NE(lines[4].find("lbf-in*"), std::string::npos);
  EXPECT_NE(lines[4].find("%FS*"), std::string::npos);

  const auto rows = test::run_rows(report->text);
  ASSERT_EQ(rows.size(), 10u) << report->text;
  double lo = 0, hi = 0;
  ASSERT_TRUE(test::band_of(report->text, lo, hi)) << report->text;
  // The fifth run is at index 4.
  EXPECT_TRUE(rows[4].marked) << report->text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The means and the band are read back from rounded text, so a mean within 0.001 of an edge
    // could fall on either side and is passed over. Elsewhere a run is marked exactly when it is
    // outside the band.
    if (std::fabs(rows[i].mean - lo) < 0.001 || std::fabs(rows[i].mean - hi) < 0.001) continue;
    EXPECT_EQ(rows[i].marked, rows[i].mean < lo || rows[i].mean > hi) << "run " << i + 1 << "\n"
                                                                      << report->text;
  }
  EXPECT_NE(report->text.find(" -------+" + std::string(40, '-') + "+" + std::string(40, '-') + "+" +
                              std::string(40, '-') + "+--------+" + std::string(20, '-') + "\r\n"),
            std::string::npos);
  EXPECT_EQ(test::read_file_bytes(log), logged_before) << "several runs are shown, not logged";

  const auto saved = test::lines_of(test::read_file_bytes(summary));
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(
      saved[0],
      "#Time    Date        MD  Shaft LbfInStd LbfInSpr uV/VStd uV/VSpr SprRatio   Filter Number Model");
  // full scale 5000 lbf-in: 3 and 2 decimals of lbf-in; the cut-off asked again
  EXPECT_TRUE(std::regex_search(saved[1], std::regex("^.{30} +[0-9]+\\.[0-9]{3} +[0-9]+\\.[0-9]{2} ")))
      << saved[1];
  // At 100 Hz two periods are 20 ms, below the 25 ms that a twentieth of 0.5 s allows, so the
  // upper bound on the interval is left out here. That makes 25 readings a run.
  const double per_run = std::ceil(time * 1000 / std::round(2 / hz * 1000));
  // The saved line has the readings of all ten runs together, 250 at 100 Hz, right after the
  // cut-off.
  EXPECT_NE(saved[1].find(format_number(hz, 9, 2, false, " ") +
                          format_int(static_cast<std::int32_t>(10 * per_run), 7, false) + " "),
            std::string::npos)
      << saved[1];
}
