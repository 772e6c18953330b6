// The filtered-data spread test against the simulated instrument: the
// question and its estimate, the ladder of cut-offs and its rows, the filter
// put back after every setting, the log and the button that names it.
#include <QDir>
#include <algorithm>

#include "link/filters.h"
#include "link/tmi_record.h"
#include "noise_test_fixture.h"
#include "procedures/tm_info_gib.h"
#include "shared/numfmt.h"

using namespace qor;
using platform::PromptAnswer;
using platform::PromptKind;

namespace {

constexpr double kSettingSeconds = 0.05;  // 25 readings on the clock below

class SpreadTest : public test::ProcedureTest {
 protected:
  void ask(double time, std::int32_t reps) { tig_ask_spread_test(time, reps); }
  // "Yes, do the test", the progress boxes let by, OK on the report.
  void run_confirmed(test::PromptScript& script, std::int32_t reps) {
    script.press("Are you sure", 1).press("Total Elapsed Time:", 0);
    script.always(PromptKind::message_box, {});
    ask(kSettingSeconds, reps);
  }
  // The rows of the table: lines that start with a cut-off and " | ".
  static std::vector<std::string> rows_of(const std::string& report) {
    std::vector<std::string> out;
    for (const std::string& line : test::lines_of(report))
      if (line.size() > 14 && line.substr(11, 3) == " | " && is_numeric(trim(line.substr(0, 11))))
        out.push_back(line);
    return out;
  }
  std::string filter_index() { return param("FL"); }
};

}  // namespace

TEST_F(SpreadTest, QuestionNamesTheEstimateAndSkipSendsNothing) {
  struct Case {
    sim::Family family;
    double time;
    std::int32_t reps;
    const char* estimate;
  };
  const Case cases[] = {
      {sim::Family::axo, 60, 1, " 428"},
      {sim::Family::axo, 60, 10, " 4271"},
      {sim::Family::felk, 60, 1, " 306"},
      {sim::Family::lut, 60, 1, " 367"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(sim::family_name(k.family));
    SCOPED_TRACE(k.reps);
    start(test::family_config(k.family));
    test::PromptScript script;
    script.press("Are you sure", 0);
    ask(k.time, k.reps);
    const platform::Prompt& q = script.asked().at(0);
    EXPECT_EQ(q.text, std::string("Are you sure you want to perform an approximately") + k.estimate +
                          " second filtered data noise test?");
    EXPECT_EQ(q.buttons, (std::vector<std::string>{"Skip", "Yes, do the test"}));
    EXPECT_EQ(q.font, "Courier New");
    EXPECT_EQ(script.asked().size(), 1u);
    EXPECT_TRUE(commands().empty()) << commands().front();
  }
}

TEST_F(SpreadTest, LadderRowsInOrderWithTheFilterPutBackAfterEachSetting) {
  start();
  const std::string index_before = filter_index();
  test::SleepDrivenClock clock;
  test::PromptScript script;
  run_confirmed(script, 1);

  const platform::Prompt* report = test::last_modal_box(script);
  ASSERT_NE(report, nullptr);
  const auto lines = test::lines_of(report->text);
  ASSERT_GT(lines.size(), 5u);
  EXPECT_TRUE(
      std::regex_match(lines[0], std::regex("[-0-9T:]{19} Total Elapsed Time:[0-9]+\\.[0-9]{3} seconds")))
      << lines[0];
  EXPECT_EQ(lines[1], tmi_get_text(TMI_UID) + "   \xB5V/V@FS=1600.000");
  EXPECT_EQ(lines[2], " 8.35 Second Noise Spread Test:Each row is the result of a  0.05 second test");
  EXPECT_EQ(
      lines[4],
      " Filter(Hz) |  N |    %FSspr   \xB5V/Vspr  |   \xB5V/Vspr \xB5V/Vstdev  Number   Ratio |   \xB5V/Vspr "
      "\xB5V/Vstdev  Number   Ratio");
  const auto rows = rows_of(report->text);
  ASSERT_EQ(rows.size(), 7u) << report->text;
  const char* cutoffs[] = {"  10000.00", "   1000.00", "    500.00", "    100.00",
                           "     10.00", "      1.00", "      0.10"};
  // the column is the cut-off the instrument was set to, its nearest setting
  // (index 0 is 3327.18 Hz while the 20 kHz filter bit is clear), and N the
  // index of the one asked for
  const char* set[] = {"   3327.18", "    980.98", "    399.21", "     89.21",
                       "     10.84", "      1.35", "      0.08"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].substr(1, 10), set[i]) << rows[i];
    EXPECT_EQ(rows[i].substr(14, 2), format_int(tmi_filter_index(val(cutoffs[i])), 2, false)) << rows[i];
  }
  // the first setting has no reading rate to select by; 0.1 Hz always has one
  EXPECT_EQ(test::occurrences(rows.front(), " | "), 3u) << rows.front();
  EXPECT_EQ(test::occurrences(rows.back(), " | "), 4u) << rows.back();
  EXPECT_NE(rows.front().find("        25"), std::string::npos) << "25 readings: " << rows.front();

  // every setting: set, reset max/min, read, max/min read, then the filter put back
  EXPECT_EQ(filter_index(), index_before);
  const auto sent = commands();
  std::vector<std::string> sequence;
  for (const std::string& c : sent)
    if ((c.starts_with("FL") && c.size() > 2) || c == "MX0" || c == "MX4") sequence.push_back(c);
  ASSERT_EQ(sequence.size(), 28u);
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(sequence[4 * i], "FL" + std::to_string(tmi_filter_index(val(cutoffs[i])))) << i;
    EXPECT_EQ(sequence[4 * i + 1], "MX0") << i;
    EXPECT_EQ(sequence[4 * i + 2], "MX4") << "max/min before the filter goes back, setting " << i;
    EXPECT_EQ(sequence[4 * i + 3], "FL" + index_before) << i;
  }

  const std::string log = noise_file("qor-filtered-spread-tests-axo.txt");
  EXPECT_EQ(report->buttons, std::vector<std::string>{"OK (Saved " + log + ")"});
  EXPECT_EQ(report->style & 0xFF, 0);
  EXPECT_NE(test::read_file_bytes(log).find(report->text), std::string::npos);

  const auto boxes = test::progress_boxes(script);
  ASSERT_EQ(boxes.size(), 7u);
  EXPECT_TRUE(
      boxes[0].text.ends_with(" | \r\nPlease wait for noise test completion... (6 left after this one)"))
      << boxes[0].text;
  EXPECT_TRUE(boxes[6].text.ends_with("(last one)"));
}

TEST_F(SpreadTest, TenRepetitionsAreBlocksUnderOneHeading) {
  start();
  test::SleepDrivenClock clock;
  test::PromptScript script;
  run_confirmed(script, 10);
  const platform::Prompt* report = test::last_modal_box(script);
  ASSERT_NE(report, nullptr);
  const auto rows = rows_of(report->text);
  ASSERT_EQ(rows.size(), 70u);
  EXPECT_EQ(test::occurrences(report->text, " Filter(Hz) |"), 1u);
  for (std::size_t i = 0; i < rows.size(); i += 7) EXPECT_EQ(rows[i].substr(1, 10), "   3327.18") << i;
  // the rate carries over: the second block's first row has its selected group only where the rate beats it
  EXPECT_EQ(test::occurrences(rows[7], " | "), 3u);
  const auto boxes = test::progress_boxes(script);
  ASSERT_EQ(boxes.size(), 70u);
  EXPECT_TRUE(boxes[0].text.ends_with("(69 left after this one)"));
  EXPECT_TRUE(boxes[69].text.ends_with("(last one)"));
}

TEST_F(SpreadTest, ReadingsThatNeverChangeShowNoRatio) {
  sim::InstrumentConfig c;
  c.noise_uvpv = 1e-9;
  start(c);
  test::SleepDrivenClock clock;
  test::PromptScript script;
  run_confirmed(script, 1);
  const auto rows = rows_of(test::last_modal_box(script)->text);
  ASSERT_EQ(rows.size(), 7u);
  for (const std::string& row : rows) {
    EXPECT_NE(row.find("    0.0000  0.0000        25       -"), std::string::npos) << row;
    EXPECT_TRUE(row.ends_with("       -")) << row;
  }
  EXPECT_TRUE(rows.back().ends_with(" |    0.0000  0.0000         1       -")) << rows.back();
}

TEST_F(SpreadTest, ButtonSaysTheReportWasNotSavedWhenTheLogCannotBeWritten) {
  start();
  const std::string log = noise_file("qor-filtered-spread-tests-axo.txt");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(log)));  // a folder where the file would go
  test::SleepDrivenClock clock;
  test::PromptScript script;
  script.press("Are you sure", 1);
  script.system_answer("Retry", platform::id_cancel);
  script.press("Total Elapsed Time:", 0);
  script.always(PromptKind::message_box, {});
  ask(kSettingSeconds, 1);
  const platform::Prompt* report = test::last_modal_box(script);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->buttons, std::vector<std::string>{"OK (Not saved to " + log + ")"});
}

// Each family's ladder runs from its widest cut-off to 0.1 Hz, each row showing
// the family's nearest setting, and the narrowest setting really filters: the
// readings' deviation falls down the ladder to the last row.
TEST_F(SpreadTest, EveryFamilysLadderEndsAtItsNarrowestFilter) {
  struct Case {
    sim::Family family;
    std::size_t rows;
    std::vector<std::string> set;  // the cut-off column
  };
  const Case cases[] = {
      {sim::Family::axo,
       7,
       {"   3327.18", "    980.98", "    399.21", "     89.21", "     10.84", "      1.35", "      0.08"}},
      {sim::Family::ruvo,
       6,
       {"  10000.00", "    490.49", "     92.35", "     10.88", "      1.35", "      0.08"}},
      {sim::Family::lut,
       6,
       {"   1004.77", "    383.19", "     72.15", "      8.50", "      1.06", "      0.13"}},
      {sim::Family::felk, 5, {"   2000.00", "     98.10", "      8.92", "      1.08", "      0.14"}},
      {sim::Family::ospir,
       6,
       {"   7812.50", "    569.30", "     72.15", "      8.50", "      1.06", "      0.13"}},
      // 1000 and 500 Hz are both the trivial filter
      {sim::Family::k95,
       6,
       {"   2000.00", "   2000.00", "     98.10", "      8.92", "      1.08", "      0.14"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.family));
    start(test::family_config(c.family));
    test::SleepDrivenClock clock;
    test::PromptScript script;
    run_confirmed(script, 1);
    const platform::Prompt* report = test::last_modal_box(script);
    ASSERT_NE(report, nullptr);
    const auto rows = rows_of(report->text);
    ASSERT_EQ(rows.size(), c.rows) << report->text;
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].substr(1, 10), c.set.at(i)) << rows[i];
    // the software columns after the firmware ones: spread (9 wide), then the deviation (8 wide)
    auto stdev = [](const std::string& row) { return val(row.substr(row.find(" | ", 20) + 3 + 9, 8)); };
    EXPECT_LT(stdev(rows.back()), stdev(rows.front())) << report->text;
    EXPECT_LE(stdev(rows.back()), stdev(rows[rows.size() - 2])) << report->text;
  }
}
