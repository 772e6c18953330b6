// The raw-count noise test against the simulated instrument: one run's
// block and warnings, the table of several runs with its band and marks, the
// summary file, the settings the tests fall back on, and the agreement of
// the measured noise with the simulated one.
#include <QFile>
#include <cmath>

#include "link/noise.h"
#include "noise_test_fixture.h"
#include "procedures/settings_names.h"
#include "procedures/tig_noise_parts.h"
#include "procedures/tm_info_gib.h"
#include "shared/numfmt.h"
#include "shared/settings.h"
#include "support/golden.h"

using namespace qor;
using platform::PromptAnswer;
using platform::PromptKind;
namespace ps = procedures_settings;

namespace {

// Ten runs of this length add up to the 2700 readings that the summary lines are checked for, so a
// change here breaks that check too.
constexpr double kRunSeconds = 0.1;  // 270 samples of the instrument's own noise test

class RawNoiseTest : public test::ProcedureTest {
 protected:
  // The raw test settles its arguments and writes them back to the caller, so the seconds go in
  // through a local copy and the constant stays usable as the default. The returned statistics
  // count in raw A/D units; a caller that wants uV/V has to scale them.
  RunningStats run(std::int32_t runs, double seconds = kRunSeconds) {
    double time = seconds;
    return tig_noise_test_raw(time, runs);
  }
  // The report with the parts that change from run to run masked: dates and
  // the elapsed time and rate of the title.
  static std::string masked(const std::string& report) {
    std::string out = test::mask_dates(report);
    // Everything before the first CR LF is swapped for a fixed mark, while the line end itself
    // stays. A text without a CR LF would leave eol at npos and make substr throw, so pass only
    // reports of more than one line.
    const std::size_t eol = out.find("\r\n");
    return "<title>" + out.substr(eol);
  }
};

}  // namespace

TEST_F(RawNoiseTest, OneRunShowsTheBlockInRawUvpvAndPercentAndLogsIt) {
  start();
  test::PromptScript script;
  // The standing answer lets both the progress box and the report pass, so the run ends without a
  // particular button being chosen.
  script.always(PromptKind::message_box, {});
  run(1);
  const platform::Prompt* report = test::last_modal_box(script);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(report->font, "Courier New");
  // The box title repeats the first line of the report without its line end, which is why masking
  // that one line is enough for the golden comparison below.
  EXPECT_EQ(report->title, report->text.substr(0, report->text.find("\r\n")));
  EXPECT_NE(report->title.find(" Elapsed time: 0."), std::string::npos) << report->title;
  EXPECT_NE(report->title.find(" seconds   ("), std::string::npos) << report->title;
  test::expect_golden("procedures/golden/noise_raw_one_run.txt", masked(report->text));
  // within the limits: no warning style
  EXPECT_EQ(report->style & 0xFF, 0);
  // The unmasked text is searched for here: the log has to hold the same dates and times as the
  // box, not a second rendering made a moment later.
  const std::string log = test::read_file_bytes(noise_file("qor-noise-axo.txt"));
  EXPECT_NE(log.find(report->text), std::string::npos);

  const auto boxes = test::progress_boxes(script);
  ASSERT_EQ(boxes.size(), 1u);
  // A single run has no "left after this one" suffix, so the text stops at the dots. The empty
  // button list below shows that the box needs no answer from the user.
  EXPECT_TRUE(boxes[0].text.ends_with("\r\nPlease wait for noise test completion...")) << boxes[0].text;
  EXPECT_TRUE(boxes[0].buttons.empty());
}

TEST_F(RawNoiseTest, NoiseOutsideTheLimitsGivesAWarningReport) {
  // The limits have two sides: noise that is too low has to be reported just as noise that is too
  // high.
  for (sim::NoiseLevel level : {sim::NoiseLevel::high, sim::NoiseLevel::low}) {
    sim::InstrumentConfig c;
    c.noise = level;
    start(c);
    test::PromptScript script;
    script.always(PromptKind::message_box, {});
    run(1);
    const platform::Prompt* report = test::last_modal_box(script);
    ASSERT_NE(report, nullptr);
    EXPECT_NE(report->text.find("WARNING: Stdev noise("), std::string::npos) << report->text;
    // 48 is 0x30, the warning icon in the low byte of a message box style; a report within the
    // limits has 0 there.
    EXPECT_EQ(report->style & 0xFF, 48);
  }
}

TEST_F(RawNoiseTest, TenRunsMarkTheBiasedRunAndSaveTheSummaryWithOneHeader) {
  start();
  const std::string summary = noise_file(TIG_NOISE_SUMMARY_FILE);
  test::PromptScript script;
  // the fourth run reads the shaft under a small torque
  script.on_ask([&](const platform::Prompt& p) {
    // The hook sees the report box as well, and only the modeless progress boxes belong to a run.
    // Each of these comes up before its run samples, so a signal set here is in force for that
    // run.
    if (!test::is_modeless(p)) return;
    // Of ten runs, six are left once the fourth is done. The other runs set the signal back to
    // 0.0, which keeps the bias out of the fifth and later ones.
    const bool fourth = p.text.ends_with("(6 left after this one)");
    sim->with_instrument([&](sim::Instrument& i) {
      i.set_signal(sim::Signal::constant, fourth ? 0.6 : 0.0, 2.0);
      return 0;
    });
  });
  // Button 1 is the save button. It is pressed once for each of the two calls below, so the
  // summary file gets two lines and shows whether the header is repeated.
  script.press("Elapsed time:", 1).press("Elapsed time:", 1);
  script.always(PromptKind::message_box, {});
  run(10);
  // Copied because the second call adds prompts to the script, after which the last modal box is a
  // different report.
  const platform::Prompt first = *test::last_modal_box(script);
  run(10);

  const auto boxes = test::progress_boxes(script);
  // Each call shows one box per run, 2 x 10 in all. The first box of a call has 10 - 1 = 9 runs
  // left, and the tenth says "last one" instead of 0.
  ASSERT_EQ(boxes.size(), 20u);
  EXPECT_TRUE(boxes[0].text.ends_with("Please wait for noise test completion... (9 left after this one)"));
  EXPECT_TRUE(boxes[9].text.ends_with("Please wait for noise test completion... (last one)"));

  const std::string& text = first.text;
  test::expect_golden("procedures/golden/noise_raw_ten_runs.txt", masked(text));
  EXPECT_EQ(first.buttons, (std::vector<std::string>{"OK", "Save data to " + summary}));
  const auto lines = test::lines_of(text);
  ASSERT_GT(lines.size(), 6u);
  // limits: 0.1 and 0.4 uV/V of the new rotor board, in A/D counts and in uV/V
  EXPECT_EQ(lines[3], std::string(29, ' ') + "[3.345,13.38] A/D" + std::string(22, ' ') +
                          "[0.10,0.40] \xB5V/V" + std::string(6, ' ') + "[0.50,2.00] ");
  EXPECT_EQ(lines[4].substr(0, 10), "        | ");
  EXPECT_EQ(lines[5].substr(0, 10), " Number | ");

  const auto rows = test::run_rows(text);
  ASSERT_EQ(rows.size(), 10u);
  double lo = 0, hi = 0;
  // The band is read back from the report itself, so the marks are checked against the limits the
  // user sees and not against a second calculation.
  ASSERT_TRUE(test::band_of(text, lo, hi)) << text;
  EXPECT_TRUE(rows[3].marked) << text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // means are shown with 2 decimals: leave those on the band's edge alone
    if (std::fabs(rows[i].mean - lo) < 0.01 || std::fabs(rows[i].mean - hi) < 0.01) continue;
    // Checked in both directions: a run outside the band must carry a mark, and a run inside it
    // must not.
    EXPECT_EQ(rows[i].marked, rows[i].mean < lo || rows[i].mean > hi) << "run " << i + 1 << "\n" << text;
  }
  EXPECT_NE(text.find(" " + std::string(7, '-') + "+" + std::string(40, '-') + "+" + std::string(40, '-') +
                      "+" + std::string(8, '-') + "+" + std::string(20, '-') + "\r\n"),
            std::string::npos);
  EXPECT_TRUE(text.ends_with("\r\n***** Adjustment / Tare / Filter Ignored *****")) << text;

  const auto saved = test::lines_of(test::read_file_bytes(summary));
  ASSERT_EQ(saved.size(), 4u);  // header, two lines, the empty text after the last line end
  EXPECT_EQ(saved[0], "#Time    Date        MD  Shaft RawStd RawSpr uV/VStd uV/VSpr SprRatio Number Model");
  for (int i = 1; i <= 2; ++i) {
    EXPECT_TRUE(
        std::regex_match(saved[i], std::regex("[0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}-[0-9]{2}-[0-9]{2} .*")))
        << saved[i];
    EXPECT_NE(saved[i].find(" " + tmi_get_text(TMI_UID)), std::string::npos);
    EXPECT_NE(saved[i].find("   2700 "), std::string::npos) << "ten runs of 270 readings: " << saved[i];
  }
  EXPECT_EQ(saved[3], "");
}

TEST_F(RawNoiseTest, MeasuredDeviationAgreesWithTheSimulatedNoise) {
  for (double sigma : {0.15, 0.35}) {
    SCOPED_TRACE(sigma);
    sim::InstrumentConfig c;
    c.noise_uvpv = sigma;
    start(c);
    test::PromptScript script;
    script.always(PromptKind::message_box, {});
    // At 270 readings in 0.1 s, half a second gives about 1350, which clears the minimum of 1000.
    // With that many, the tolerance of four standard errors is 4 / sqrt(2 x 1349), about 7.7 % of
    // the expected deviation.
    const RunningStats s = run(1, 0.5);
    const double n = stts_count(s);
    ASSERT_GT(n, 1000);
    // The scale comes from the simulator, independent of the record; the next check ties the
    // record's value to it within one part in a million.
    const double per_count = sim->with_instrument([](sim::Instrument& i) { return i.uvpv_per_count(); });
    EXPECT_NEAR(tmi_get_number(TMI_UVPV_PER_RAW), per_count, per_count * 1e-6);
    // whole A/D counts add a twelfth of a count squared
    const double expected = std::sqrt(sigma * sigma + per_count * per_count / 12);
    const double measured = stts_stdev(s) * per_count;
    // the deviation's own standard error is sigma / sqrt(2 (n - 1)); four of them
    EXPECT_NEAR(measured, expected, 4 * expected / std::sqrt(2 * (n - 1)));
  }
}

TEST_F(RawNoiseTest, SettingsFillInTheTimeAndRunsClampedAndWriteThemBack) {
  struct Case {
    const char* stored;  // nullptr: absent
    double whole_seconds;
    double seconds;
    std::int32_t reps;
  };
  // One stored text serves three rules. "2.5" is cut to 2 for whole seconds and for repetitions
  // but stays 2.5 for plain seconds; "0" and "-3" rise to the lower limits 1, 0.1 and 1; "5000"
  // drops to 101, 101 and 1001. Text that is no number acts like an absent setting and gives the
  // defaults 3, 3.0 and 10.
  const Case cases[] = {
      {nullptr, 3, 3.0, 10},    {"0", 1, 0.1, 1},  {"0.05", 1, 0.1, 1},  {"2.5", 2, 2.5, 2},
      {"5000", 101, 101, 1001}, {"-3", 1, 0.1, 1}, {"junk", 3, 3.0, 10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.stored ? k.stored : "(absent)");
    delete_setting(ps::APP_RI_VIDO, ps::SEC_SETTINGS, "");
    if (k.stored) {
      save_setting(ps::APP_RI_VIDO, ps::SEC_SETTINGS, ps::KEY_NOISE_TEST_TIME, k.stored);
      save_setting(ps::APP_RI_VIDO, ps::SEC_SETTINGS, ps::KEY_NOISE_TEST_REPS, k.stored);
    }
    // Both -1 and 0 mean "not given" and make the settle functions turn to the stored setting.
    double whole = -1, seconds = 0;
    std::int32_t reps = 0;
    tig::settle_whole_seconds(whole);
    tig::settle_seconds(seconds);
    tig::settle_reps(reps);
    EXPECT_EQ(whole, k.whole_seconds);
    EXPECT_EQ(seconds, k.seconds);
    EXPECT_EQ(reps, k.reps);
    // what the caller passes is kept
    double given = 0.25;
    std::int32_t given_reps = 2;
    // The 0.25 survives even the whole-seconds function, so rounding and limits apply to the
    // stored setting and not to a positive value from the caller.
    tig::settle_whole_seconds(given);
    tig::settle_reps(given_reps);
    EXPECT_EQ(given, 0.25);
    EXPECT_EQ(given_reps, 2);
  }
  // nothing the tests read is stored by them
  EXPECT_EQ(get_setting(ps::APP_RI_VIDO, ps::SEC_SETTINGS, ps::KEY_NOISE_TEST_TIME, "none"), "junk");
}

TEST_F(RawNoiseTest, TheTestWritesTheSettingsItUsedBackToTheCaller) {
  start();
  save_setting(ps::APP_RI_VIDO, ps::SEC_SETTINGS, ps::KEY_NOISE_TEST_TIME, "0");
  save_setting(ps::APP_RI_VIDO, ps::SEC_SETTINGS, ps::KEY_NOISE_TEST_REPS, "2");
  test::PromptScript script;
  script.always(PromptKind::message_box, {});
  double time = -1;
  std::int32_t reps = -1;
  tig_noise_test_raw(time, reps);
  // The stored "0" comes back as 1 and not 0.1, which shows that the raw test settles its time by
  // the whole-seconds rule.
  EXPECT_EQ(time, 1);
  EXPECT_EQ(reps, 2);
  // One row per run: the two stored repetitions were really carried out, not just reported back.
  EXPECT_EQ(test::run_rows(test::last_modal_box(script)->text).size(), 2u);
}

TEST_F(RawNoiseTest, MdFieldIsTheEndOfTheFirstDigitRun) {
  struct Case {
    const char* model;
    const char* md;
  };
  // The field is the two characters that end with the first run of digits: "VEMQ61115V-1" gives
  // "15" from 61115, and the later 1 plays no part. Without digits the last two characters of the
  // name count, as in "CD". Where the run ends too early for two, as in "7X", the first two are
  // taken, and an empty name stays empty.
  for (const Case& k : {Case{"AB1234-X", "34"}, Case{"VEMQ61115V-1", "15"}, Case{"ABCD", "CD"},
                        Case{"7X", "7X"}, Case{"A7", "A7"}, Case{"", ""}, Case{"12", "12"}}) {
    EXPECT_EQ(tig::md_field(k.model), k.md) << k.model;
  }
}

TEST(NoiseWaitText, SuffixByRunsLeft) {
  struct Case {
    std::int32_t left, total;
    const char* suffix;
  };
  // A suffix needs more than one run in total, so 5 left of 1 shows none. Zero left of ten reads
  // "last one", and a negative count drops the suffix.
  for (const Case& k :
       {Case{0, 1, ""}, Case{5, 1, ""}, Case{0, 0, ""}, Case{2, 3, " (2 left after this one)"},
        Case{9, 10, " (9 left after this one)"}, Case{0, 10, " (last one)"}, Case{-1, 10, ""}}) {
    std::int32_t left = k.left, total = k.total;
    EXPECT_EQ(tig_noise_wait_text(left, total),
              std::string("Please wait for noise test completion...") + k.suffix)
        << k.left << " of " << k.total;
  }
}

TEST_F(RawNoiseTest, InstrumentValuesThatReadZeroLeaveTheirColumnsOut) {
  start();
  set_param("CFB", "0");  // the +load point's raw value reads 0
  InstrumentRecord r = tmi_record();
  // These scales serve as divisors or factors in the reports. With each at zero, a column computed
  // without a check would print an infinity or a NaN, which is what no_infinity looks for.
  r.uvpv_per_raw = 0;
  r.puvpv_per_lbfin = 0;
  r.fs_uvpv = 0;
  r.fs_lbfin = 0;
  tmi_store_record(r);
  auto no_infinity = [](const std::string& text) {
    return text.find("inf") == std::string::npos && text.find("nan") == std::string::npos &&
           text.find("INF") == std::string::npos && text.find("NAN") == std::string::npos;
  };
  test::PromptScript script;
  script.always(PromptKind::message_box, {});
  {
    double time = kRunSeconds;
    std::int32_t runs = 1;
    tig_noise_test_raw(time, runs);
    const std::string text = test::last_modal_box(script)->text;
    EXPECT_TRUE(no_infinity(text)) << text;
    EXPECT_EQ(text.find("%FS"), std::string::npos) << text;
  }
  {
    double time = kRunSeconds;
    // Two runs bring up the table instead of the single block, and its limit heading needs the
    // uV/V limits converted to counts. With a zero scale that cannot be done, so question marks
    // stand in for the numbers.
    std::int32_t runs = 2;
    tig_noise_test_raw(time, runs);
    const std::string text = test::last_modal_box(script)->text;
    EXPECT_TRUE(no_infinity(text)) << text;
    EXPECT_NE(text.find(std::string(29, ' ') + "[  ???,  ???] A/D"), std::string::npos) << text;
    EXPECT_EQ(test::run_rows(text).size(), 2u);
  }
  {
    test::SleepDrivenClock clock;
    double time = 0.2;
    std::int32_t runs = 2;
    tig_noise_test_filtered(time, runs);
    const std::string text = test::last_modal_box(script)->text;
    EXPECT_TRUE(no_infinity(text)) << text;
    EXPECT_EQ(test::run_rows(text).size(), 2u) << text;
  }
  {
    // Here the reading count is given and the time is zero, the reverse of the family test below.
    // Percent of full scale is asked for while the full scale is zero.
    std::int32_t count = 100;
    bool pct_fs = true;
    double time = 0;
    tig_noise_test_lbfin(time, count, pct_fs);
    const std::string text = test::last_modal_box(script)->text;
    EXPECT_TRUE(no_infinity(text)) << text;
  }
}

// Every family with a data command runs the raw and the short lbf-in test on its
// own words: no reply read in the wrong form brings the link's failure box.
TEST_F(RawNoiseTest, EveryFamilySamplesItsOwnWords) {
  for (sim::Family f : {sim::Family::axo, sim::Family::ruvo, sim::Family::lut, sim::Family::felk,
                        sim::Family::ospir, sim::Family::k95, sim::Family::k95p}) {
    SCOPED_TRACE(static_cast<int>(f));
    start(test::family_config(f));
    test::PromptScript script;
    // This script has no standing answer, unlike the others: just the wait box and the report are
    // provided for, so a further box would not pass unnoticed.
    script.expect(PromptKind::message_box, "Please wait for noise test completion...", {});
    script.press("Torquemeter:", 0);
    EXPECT_GT(stts_count(run(1)), 0);
    script.expect(PromptKind::message_box, "Please wait for noise test completion...", {});
    script.press("Torquemeter:", 0);
    double time = 0.1;
    std::int32_t count = 0;
    bool pct_fs = false;
    EXPECT_GT(stts_count(tig_noise_test_lbfin(time, count, pct_fs)), 0);
  }
}
