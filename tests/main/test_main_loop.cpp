// The loop's preparation, its passes and display refresh, the sample reading
// with its failure handling, and the timer handler's shut-down sequence.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <regex>

#include "link/config_writer.h"
#include "link/tmi_record.h"
#include "main/datalog.h"
#include "main_loop_fixture.h"
#include "platform/clock.h"
#include "platform/separators.h"
#include "shared/locale_switch.h"
#include "shared/runtime.h"
#include "shared/stats.h"
#include "shared/timing.h"
#include "support/serial_lock.h"

namespace qor {
namespace {

using A = frm_main_loop_test_access;

class LoopTest : public test::LoopFixture {};

TEST_F(LoopTest, PreparationReadsTheDisplaySettingsAndStoresTheirDefaults) {
  struct Case {
    const char* graphing;
    float lower, upper;
  };
  const Case cases[] = {{nullptr, -10000, 10000},
                        {"5,5", 5, 6},
                        {"x,20", -10000, 20},
                        {"-3,7", -3, 7},
                        {"-1e39,1e39", -10000, 10000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.graphing ? c.graphing : "absent");
    if (c.graphing) save_setting(test::kRegkey, "Settings", "Graphing Limits", c.graphing);
    prepare();
    EXPECT_EQ(A::lower(w()), c.lower);
    EXPECT_EQ(A::upper(w()), c.upper);
    EXPECT_EQ(A::txt_graph_limits(w())[0]->text().toStdString(), general_text(c.upper));
    EXPECT_EQ(A::txt_graph_limits(w())[1]->text().toStdString(), general_text(c.lower));
  }
  EXPECT_EQ(get_setting(test::kRegkey, "Settings", "Torque Limits", ""), "-10000,10000");
  EXPECT_EQ(get_setting(test::kRegkey, "Settings", "Sec Per Screen", ""), "10");
  EXPECT_EQ(get_setting(test::kRegkey, "Settings", "Deg C", ""), "False");
  EXPECT_EQ(A::interval(w()), 250);
  EXPECT_TRUE(A::in_loopy_flag(w()));
  EXPECT_FALSE(A::guard(w()));
  EXPECT_EQ(A::pending(w()), CMD_REFRESH);
  EXPECT_TRUE(test::was_sent(sim(), "MF"));
}

TEST_F(LoopTest, StoredDisplaySettingsThatAreNotNumbersFallBack) {
  save_setting(test::kRegkey, "Settings", "Sec Per Screen", "fast");
  save_setting(test::kRegkey, "Settings", "ms per display", "often");
  save_setting(test::kRegkey, "Settings", "Torque Limits", "-5,abc");
  prepare();
  EXPECT_EQ(A::txt_sec_per_screen(w())->text(), "10");
  EXPECT_EQ(A::pic_graph(w())->scale_width(), 10000);
  EXPECT_EQ(A::interval(w()), 250);
  EXPECT_EQ(A::torque_low(w()), -5);
  EXPECT_EQ(A::torque_high(w()), 10000);
}

TEST_F(LoopTest, DisplayRefreshShowsRateReadingAndMaxMin) {
  prepare();
  A::interval(w()) = 20;
  const double start = ms_counter();
  while (ms_counter() - start < 120) pass();
  EXPECT_NE(A::lb_hz(w())->text().indexOf(" Samples/sec"), -1);
  EXPECT_FALSE(A::lb_data(w())->text().isEmpty());
  EXPECT_NE(A::lb_mxmn(w())->text().indexOf(" = "), -1);
  EXPECT_FALSE(A::lb_info(w())->text().isEmpty());
  EXPECT_NE(A::lb_rotor_temp(w())->text().indexOf("Rotor Temp:"), -1);
  for (const char* q : {"XC", "MX", "AA", "RCC", "TP", "AI*", "RB"})
    EXPECT_TRUE(test::was_sent(sim(), q)) << q;
}

TEST_F(LoopTest, WithoutFullUpdateOnlyTheReadingIsRefreshed) {
  prepare();
  pass();
  A::full_update(w()) = false;
  A::interval(w()) = 5;
  sim().clear_transcript();
  const double start = ms_counter();
  while (ms_counter() - start < 60) pass();
  for (const char* q : {"MX", "MX4", "AA", "RCC", "TP", "AI*", "RB"})
    EXPECT_FALSE(test::was_sent(sim(), q)) << q;
  EXPECT_NE(A::lb_hz(w())->text().indexOf(" Samples/sec"), -1);
}

TEST_F(LoopTest, StatisticsLineAtEngineeringLevelAfterMoreThanAHundredSamples) {
  g_access_mode = 30;
  prepare();
  pass();
  A::interval(w()) = 1e9;  // no refresh while the samples gather
  for (int i = 0; i < 101; ++i) pass();
  A::interval(w()) = 0.001;
  pass();
  EXPECT_NE(A::lb_info(w())->text().indexOf("NUM="), -1);
  EXPECT_NE(A::lb_info(w())->text().indexOf("=STDEV"), -1);
  // the statistics restarted: the next refresh keeps the line
  pass();
  EXPECT_NE(A::lb_info(w())->text().indexOf("=MEAN"), -1);
  g_access_mode = 0;
}

TEST_F(LoopTest, InvalidSampleRepliesAskTheUserEveryThirdTime) {
  prepare();
  pass();
  sim::Faults f;
  f.error_commands = {"XC"};
  sim().set_faults(f);
  sim().clear_transcript();
  test::PromptScript script;
  script.press("XC", 2);  // Skip
  double when = 0, value = 99;
  A::main_read_raw_data_word(w(), when, value);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(sim().count_sent("XC"), 3u);
  EXPECT_GT(when, 0);
}

TEST_F(LoopTest, CloseRequestEndsAWaitForAValidSample) {
  prepare();
  pass();
  sim::Faults f;
  f.error_commands = {"XC"};
  sim().set_faults(f);
  sim().set_pacing(true);     // replies take wire time, so the wait pumps the close request in
  test::PromptScript script;  // no dialog may appear
  QTimer::singleShot(0, &w(), [this] { w().main_close_request(); });
  EXPECT_FALSE(pass());
  EXPECT_TRUE(A::please_exit_axo_flag(w()));
  EXPECT_TRUE(rs232_get_exit_flag());
}

TEST_F(LoopTest, DataWordModeWithoutAQueryReadsNothing) {
  prepare();
  pass();
  sim().clear_transcript();
  A::data_word_mode(w()) = 7;  // no query exists: nothing is read and the loop goes on
  double when = 0, value = 1;
  A::main_read_raw_data_word(w(), when, value);
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(test::was_sent(sim(), "XC"));
}

TEST_F(LoopTest, DataLogLinesCarryTheSampleTemperatureAndMaxMin) {
  // the clock stands still within a pass and moves 10 ms between passes
  std::uint32_t now = 1000000;
  platform::set_raw_ms_source([&now] { return now; });
  ms_counter_reset();
  struct RealClock {
    ~RealClock() {
      platform::set_raw_ms_source({});
      ms_counter_reset();
    }
  } real_clock_after;
  prepare();
  pass();
  A::post_command(w(), CMD_DATA_LOG);
  pass();
  ASSERT_TRUE(dtdr_saving());
  A::interval(w()) = 20;
  for (int i = 0; i < 10; ++i) {
    now += 10;
    pass();
  }
  const std::string file = dtdr_file_name();
  A::post_command(w(), CMD_DATA_LOG);
  pass();
  ASSERT_FALSE(dtdr_saving());

  const std::string text = test::read_file_bytes(file);
  EXPECT_NE(text.find("# Model:"), std::string::npos);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    if (text[at] != '#') lines.push_back(text.substr(at, end - at));
  }
  // one line a pass; the display refreshes every 20 ms from the third pass on, and the
  // line after a refresh carries the temperature, the first also maximum and minimum
  ASSERT_EQ(lines.size(), 11u);
  const char* const times[] = {"0.010", "0.020", "0.030", "0.040", "0.050", "0.060",
                               "0.070", "0.080", "0.090", "0.100", "0.100"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(lines[i].substr(0, lines[i].find(',')), times[i]);
    const auto commas = std::count(lines[i].begin(), lines[i].end(), ',');
    const bool refreshed = i == 2 || i == 4 || i == 6 || i == 8;
    if (i == 2)
      EXPECT_EQ(commas, 4);
    else if (refreshed)
      EXPECT_GE(commas, 2);
    else
      EXPECT_EQ(commas, 1);
  }
}

// A pass that got no sample (Skip at the failure dialog, in data-word mode 0
// or 3, or a close request during the wait) plots, counts and logs nothing: a
// 0 the instrument never sent would stand in the chart, the statistics and
// the data file as a reading, with the temperature of a refresh that read nothing.
TEST_F(LoopTest, APassWithoutASampleNeitherPlotsCountsNorLogsIt) {
  const struct {
    const char* name;
    std::int32_t mode;
    const char* query;
    bool leaving;
  } cases[] = {
      {"skipped", 0, "XC", false}, {"leaving", 0, "XC", true}, {"skipped, floating point", 3, "DC", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prepare();
    A::data_word_mode(w()) = c.mode;
    pass();
    A::post_command(w(), CMD_DATA_LOG);
    pass();
    ASSERT_TRUE(dtdr_saving());
    A::interval(w()) = 0.001;  // a refresh on every pass
    pass();
    const std::int32_t lines = dtdr_lines_written();
    ASSERT_GT(lines, 0);
    const double counted = stts_count(run_.stats);
    A::chart_last_y(w()) = 7;  // where no sample is drawn
    test::PromptScript script;
    if (c.leaving) {
      rs232_set_exit_flag(true);
    } else {
      sim::Faults f;
      f.error_commands = {c.query};
      sim().set_faults(f);
      script.press(c.query, 2);  // Skip
    }
    pass();
    EXPECT_EQ(dtdr_lines_written(), lines);
    EXPECT_EQ(stts_count(run_.stats), counted);
    EXPECT_EQ(A::chart_last_y(w()), 7);
    rs232_set_exit_flag(false);
    sim().set_faults({});
    A::post_command(w(), CMD_DATA_LOG);
    pass();
    ASSERT_FALSE(dtdr_saving());
  }
}

// Abort in the link's failure box ends the program at once: the port's lock
// file goes with it, and the data file being written is closed with every
// line written so far, each whole.
TEST_F(LoopTest, AbortInTheFailureBoxReleasesThePortAndClosesTheDataFile) {
  prepare();
  pass();
  A::post_command(w(), 6);
  pass();
  ASSERT_TRUE(dtdr_saving());
  pass();
  const std::string file = dtdr_file_name();
  const std::int32_t lines = dtdr_lines_written();
  ASSERT_GT(lines, 0);
  const std::string device = sim().device_path();
  ASSERT_FALSE(test::serial_lock_files(device).empty());
  test::install_ender_running_end_hooks();
  sim::Faults f;
  f.error_commands = {"XC"};
  sim().set_faults(f);
  test::PromptScript script;
  script.press("Communications Failure", 0);  // Abort
  EXPECT_THROW(pass(), test::ProgramEnded);
  EXPECT_EQ(test::serial_lock_files(device), std::vector<std::string>{});
  EXPECT_FALSE(rs232_is_open(link_.port()));
  EXPECT_FALSE(dtdr_saving());
  const std::string text = test::read_file_bytes(file);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  std::int32_t data_lines = 0;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    if (text[at] != '#') ++data_lines;
  }
  EXPECT_EQ(data_lines, lines);
}

TEST_F(LoopTest, QuitLeavesThroughTheShutDownSequence) {
  platform::Separators user = platform::current_separators();
  i18n_reset_slots();
  i18n_force_us_format();
  bool unloaded = false;
  w().on_unloaded = [&] { unloaded = true; };
  A::post_command(w(), CMD_EXIT);  // a close request before the first tick
  A::timer1_timer(w());
  EXPECT_TRUE(unloaded);
  EXPECT_FALSE(w().isVisible());
  EXPECT_TRUE(A::please_exit_axo_flag(w()));
  EXPECT_TRUE(rs232_get_exit_flag());
  const auto sent = test::commands_sent(sim());
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[sent.size() - 3], "@@");
  EXPECT_EQ(sent[sent.size() - 2], "VR");
  EXPECT_EQ(sent[sent.size() - 1], "UPC");
  const QStringList backups =
      QDir(QString::fromStdString(folder_.file("QOR-Configurations"))).entryList(QDir::Files);
  EXPECT_EQ(backups.size(), 1);
  EXPECT_EQ(platform::current_separators().decimal, user.decimal);
  rs232_set_exit_flag(false);
}

// A close request while the loop's preparation identifies the instrument
// again: the record read whole before stays, and leaving writes the backup
// from it, as a backup of the same instrument written before, and commits.
TEST_F(LoopTest, CloseDuringIdentificationBacksUpFromTheWholeRecord) {
  prepare();
  ASSERT_TRUE(tmi_record().complete);
  const InstrumentRecord whole = tmi_record();
  const QString folder = QString::fromStdString(folder_.file("QOR-Configurations"));
  const std::string path = folder.toStdString() + "/" + tmi_get_text(TMI_FILE_NAME);
  ASSERT_TRUE(tmi_save_default_config());
  // the date and time line masked
  auto undated = [](const std::string& file) {
    return std::regex_replace(file, std::regex("\r\n# \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\r\n"),
                              "\r\n# date\r\n");
  };
  const std::string good = undated(test::read_file_bytes(path));
  ASSERT_NE(good.find("\r\n# UID:" + whole.uid + "\r\n# date\r\n\r\nIDA "), std::string::npos) << good;
  std::ofstream(path, std::ios::binary) << "# AXO Configuration File\r\n# an earlier backup\r\n";

  sim().clear_transcript();
  prepare();
  const std::vector<std::string> prepared = test::commands_sent(sim());
  const std::vector<std::string> identity = {"MD", "SN", "SH", "ID", "CN"};
  const auto at = std::search(prepared.begin(), prepared.end(), identity.begin(), identity.end());
  ASSERT_NE(at, prepared.end());
  const auto serial_query = static_cast<std::size_t>(at - prepared.begin()) + 2;  // counted from 1

  sim().clear_transcript();
  sim::Faults f;
  f.drop_reply_to = static_cast<int>(serial_query);  // the close comes while the serial's reply is awaited
  sim().set_faults(f);
  bool closed = false;
  auto* close_at = new QTimer(&w());
  QObject::connect(close_at, &QTimer::timeout, [&] {
    if (sim().transcript().size() < serial_query) return;
    close_at->stop();
    closed = true;
    w().main_close_request();  // what SIGTERM does
  });
  close_at->start(0);
  bool unloaded = false;
  w().on_unloaded = [&] { unloaded = true; };
  A::timer1_timer(w());
  EXPECT_TRUE(closed);
  EXPECT_TRUE(unloaded);
  EXPECT_TRUE(tmi_record().complete);
  EXPECT_EQ(tmi_get_text(TMI_UID), whole.uid);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).join(" ").toStdString(), whole.file_name);
  EXPECT_EQ(undated(test::read_file_bytes(path)), good);
  const auto sent = test::commands_sent(sim());
  ASSERT_GE(sent.size(), 3u);
  EXPECT_EQ(sent[sent.size() - 3], "@@");
  EXPECT_EQ(sent[sent.size() - 1], "UPC");
  rs232_set_exit_flag(false);
}

}  // namespace
}  // namespace qor
