// Data logging: the CSV files' bytes, their numbering, the save rate and
// event mode, and the options window's checks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <cerrno>
#include <functional>
#include <regex>
#include <utility>

#include "main/datalog.h"
#include "main/frm_data_dir.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "platform/text_qt.h"
#include "shared/files.h"
#include "shared/settings.h"
#include "shared/timing.h"
#include "support/isolated_home.h"
#include "support/prompt_script.h"

namespace qor {
namespace {

const char* const kRegkey = "AXO-COM7";

// Runs first: the module has not been started in this process yet.
TEST(DataLogGuard, UseBeforeInitEndsTheProgram) {
  test::PromptScript script;
  script.system_answer("Please call data_dir.dtdr_init(REGKEY)", platform::id_ok);
  EXPECT_THROW(dtdr_data_dir(), test::ProgramEnded);
}

class DataLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_raw_ms_source([this] { return now_; });
    ms_counter_reset();
    platform::set_program_name("axo_win");
    save_setting(kRegkey, "Directories", "Data Directory", dir_.path());
    dtdr_init(kRegkey);
  }
  void TearDown() override {
    dtdr_close();
    platform::set_raw_ms_source({});
    ms_counter_reset();
  }
  std::string file(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "%s.%04d.csv", kRegkey, n);
    return dir_.file(name);
  }
  void touch(int n) {
    QFile f(platform::to_qstring(file(n)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Offers a line at time t; the loop's question before it builds a line gives the same answer.
  bool offer(std::uint32_t t, const std::string& text) {
    now_ = t;
    double asked = 0;
    const bool due = dtdr_line_due(asked);
    double time = 0;
    const bool written = dtdr_write_line(text, time);
    EXPECT_EQ(due, written) << "at " << t << " ms";
    return written;
  }

  test::TempDir dir_;
  std::uint32_t now_ = 5000;
};

TEST_F(DataLogTest, ShortRunWritesHeaderAndLinesInCrLf) {
  EXPECT_EQ(dtdr_button_caption(), "Save Data");
  EXPECT_EQ(dtdr_status_text(), "Save Data to " + file(0));
  ASSERT_TRUE(dtdr_toggle("Model:VEMQ61115V(5-3)   Serial:12345   Shaft:4711",
                          " Time(s),Torque(lbf-in),Temperature(\xba"
                          "F),Max-Torque,Min-Torque"));
  EXPECT_EQ(dtdr_file_name(), file(0));
  EXPECT_TRUE(offer(5012, dtdr_line_text("1.5", "77.0", ",2.5,-0.5")));
  EXPECT_TRUE(offer(5250, dtdr_line_text("-0.25", "", "")));
  EXPECT_TRUE(offer(6001, dtdr_line_text("3", "", ",3,-0.5")));
  EXPECT_EQ(dtdr_button_caption(), "Saved: 3");
  EXPECT_EQ(dtdr_status_text(), "Saving to " + file(0) + "  Saved: 3");
  // every line is on the disk while the file is still open
  const std::string open_bytes = test::read_file_bytes(file(0));
  EXPECT_NE(open_bytes.find("1.001,3,,3,-0.5\r\n"), std::string::npos);

  EXPECT_FALSE(dtdr_toggle("", ""));  // stops
  EXPECT_FALSE(dtdr_saving());
  EXPECT_FALSE(offer(6100, "9"));

  std::string bytes = test::read_file_bytes(file(0));
  const std::regex stamp("# Start Time:\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\r\n");
  EXPECT_TRUE(std::regex_search(bytes, stamp));
  bytes = std::regex_replace(bytes, stamp, "# Start Time:<date>\r\n");
  EXPECT_EQ(bytes,
            "# Data saved via axo_win\r\n"
            "# Start Time:<date>\r\n"
            "# Model:VEMQ61115V(5-3)   Serial:12345   Shaft:4711\r\n"
            "#  Time(s),Torque(lbf-in),Temperature(\xba"
            "F),Max-Torque,Min-Torque\r\n"
            "0.012,1.5,77.0,2.5,-0.5\r\n"
            "0.250,-0.25\r\n"
            "1.001,3,,3,-0.5\r\n");
}

// A full disk takes part of a row: after Retry every row is whole, so no reader
// takes the written part and the row after it for one sample.
TEST_F(DataLogTest, RetryAfterARowFailedPartWayLeavesEveryRowWhole) {
  ASSERT_TRUE(dtdr_toggle("", " Time(s),Torque(lbf-in)"));
  EXPECT_TRUE(offer(5500, "-54.478"));
  bool failed = false;
  set_file_fault_source([&](FileStep step, const std::string& path) -> FileFault {
    if (step != FileStep::write || path != file(0) || failed) return 0;
    failed = true;
    return {ENOSPC, 6};  // "3.979," reaches the disk
  });
  {
    test::PromptScript script;
    script.system_answer("Error 28:No space left on device\r\nUnable to print to file number",
                         platform::id_retry);
    EXPECT_TRUE(offer(8979, dtdr_line_text("-54.479", "", ",54.479,-262.8125")));
  }
  set_file_fault_source({});
  EXPECT_TRUE(offer(9000, "-54.480"));
  dtdr_toggle("", "");
  const std::string bytes = test::read_file_bytes(file(0));
  const std::size_t rows = bytes.find("0.500,");
  ASSERT_NE(rows, std::string::npos) << bytes;
  EXPECT_EQ(bytes.substr(rows),
            "0.500,-54.478\r\n"
            "3.979,-54.479,,54.479,-262.8125\r\n"
            "4.000,-54.480\r\n");
}

// A close that fails (a full disk, a removed medium) says so in the system's
// words whichever way logging stops; an end at once shows nothing.
TEST_F(DataLogTest, AFailedCloseIsReportedWithTheSystemsReason) {
  const std::pair<const char*, std::function<void()>> stops[] = {
      {"Save Data pressed again", [] { dtdr_toggle("", ""); }},
      {"reconnect", [] { dtdr_init(kRegkey); }},
      {"shut-down", [] { dtdr_close(); }},
  };
  for (const auto& [name, stop] : stops) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(dtdr_toggle("", ""));
    const std::string path = dtdr_file_name();
    set_file_fault_source([&](FileStep step, const std::string& file) {
      return step == FileStep::close && file == path ? ENOSPC : 0;
    });
    {
      test::PromptScript script;
      script.press("Unable to close file", 0);
      stop();
      ASSERT_EQ(script.asked().size(), 1u);
      EXPECT_EQ(script.asked()[0].text, "Error 28:No space left on device\r\nUnable to close file \"" + path +
                                            "\"\r\n\r\nData logging stopped; the file may be incomplete.");
    }
    set_file_fault_source({});
    EXPECT_FALSE(dtdr_saving());
  }
  ASSERT_TRUE(dtdr_toggle("", ""));
  set_file_fault_source([](FileStep step, const std::string&) { return step == FileStep::close ? EIO : 0; });
  {
    test::PromptScript script;  // no prompt expected
    platform::run_end_hooks();
  }
  set_file_fault_source({});
  EXPECT_FALSE(dtdr_saving());
}

TEST_F(DataLogTest, LineTextKeepsColumnsInPlace) {
  EXPECT_EQ(dtdr_line_text("1", "", ""), "1");
  EXPECT_EQ(dtdr_line_text("1", "70.5", ""), "1,70.5");
  EXPECT_EQ(dtdr_line_text("1", ",70.5", ",2,0"), "1,70.5,2,0");
  EXPECT_EQ(dtdr_line_text("1", "", ",2,0"), "1,,2,0");  // the maximum never lands under Temperature
}

TEST_F(DataLogTest, FileNumbersMovePastTakenOnesUntilTheOptionsReset) {
  touch(0);
  touch(1);
  touch(2);
  ASSERT_TRUE(dtdr_toggle("", ""));
  EXPECT_EQ(dtdr_file_name(), file(3));
  dtdr_toggle("", "");
  QFile::remove(platform::to_qstring(file(1)));
  ASSERT_TRUE(dtdr_toggle("", ""));
  EXPECT_EQ(dtdr_file_name(), file(4));
  dtdr_toggle("", "");
  std::string base = "";
  dtdr_save_settings(dir_.path(), "0", false, false, false, base);
  EXPECT_EQ(base, kRegkey);  // an empty base name becomes the settings name
  EXPECT_EQ(dtdr_next_file(false), file(1));
  // without a header text the file holds the two fixed lines only
  const std::string bytes = test::read_file_bytes(file(3));
  EXPECT_EQ(bytes.rfind("# Data saved via axo_win\r\n# Start Time:", 0), 0u);
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 2);
}

TEST_F(DataLogTest, SaveRateWritesOnePeriodPerLineAndCatchesUpAfterAStall) {
  std::string base = kRegkey;
  dtdr_save_settings(dir_.path(), "0.5", false, false, false, base);
  EXPECT_FLOAT_EQ(dtdr_save_rate(), 0.5f);
  ASSERT_TRUE(dtdr_toggle("", ""));
  int written = 0;
  for (std::uint32_t t = 5000; t <= 7000; t += 100) written += offer(t, "1") ? 1 : 0;
  EXPECT_EQ(written, 5);  // at 0, 0.5, 1.0, 1.5 and 2.0 s
  // a stall of two seconds: one line per offer until the clock is caught up
  EXPECT_TRUE(offer(9100, "2"));
  EXPECT_TRUE(offer(9110, "2"));
  EXPECT_TRUE(offer(9120, "2"));
  EXPECT_TRUE(offer(9130, "2"));
  EXPECT_FALSE(offer(9140, "2"));
  EXPECT_EQ(dtdr_lines_written(), 9);
}

TEST_F(DataLogTest, EventModeWritesOneLinePerPressAndKeepsTheFileOpen) {
  std::string base = kRegkey;
  dtdr_save_settings(dir_.path(), "0", true, false, false, base);
  ASSERT_TRUE(dtdr_toggle("", ""));
  EXPECT_TRUE(offer(5010, "1"));  // the starting press counts as an event
  EXPECT_FALSE(offer(5020, "1"));
  EXPECT_FALSE(offer(5030, "1"));
  EXPECT_FALSE(dtdr_toggle("", ""));
  EXPECT_TRUE(dtdr_saving());
  EXPECT_TRUE(offer(5040, "2"));
  EXPECT_FALSE(offer(5050, "2"));
  EXPECT_EQ(dtdr_lines_written(), 2);
}

TEST_F(DataLogTest, LeavingTheProgramClosesTheFile) {
  ASSERT_TRUE(dtdr_toggle("", ""));
  EXPECT_TRUE(offer(5010, "1"));
  platform::run_end_hooks();
  EXPECT_FALSE(dtdr_saving());
  EXPECT_NE(test::read_file_bytes(file(0)).find("0.010,1\r\n"), std::string::npos);
}

TEST_F(DataLogTest, ReconnectClosesARunningFile) {
  ASSERT_TRUE(dtdr_toggle("", ""));
  dtdr_init(kRegkey);
  EXPECT_FALSE(dtdr_saving());
  ASSERT_TRUE(dtdr_toggle("", ""));
  EXPECT_EQ(dtdr_file_name(), file(1));
}

TEST_F(DataLogTest, CancelAtTheOpenPromptStartsNothing) {
  save_setting(kRegkey, "DataDir Settings", "Save Data Basename", "no/such/folder/x");
  test::PromptScript script;
  script.system_answer("Retry opening?", platform::id_cancel);
  EXPECT_FALSE(dtdr_toggle("", ""));
  EXPECT_FALSE(dtdr_saving());
  EXPECT_FALSE(offer(5100, "1"));
}

TEST_F(DataLogTest, ShowOptionsKeepsTheFlagsAndOpensTheWindow) {
  test::PromptScript script;
  script.expect_form("frm_data_dir", {});
  dtdr_show_options(false, true, false, false);
  EXPECT_TRUE(dtdr_opt_save_rate());
  EXPECT_FALSE(dtdr_opt_event_save() || dtdr_opt_specify() || dtdr_opt_logic_io());
  frm_data_dir window;
  EXPECT_FALSE(window.txt_save_rate->isHidden());
  EXPECT_TRUE(window.cb_event_save->isHidden());
  EXPECT_TRUE(window.cb_specify->isHidden());
}

TEST_F(DataLogTest, OptionsWindowChecksTheSaveRate) {
  frm_data_dir window;
  const std::pair<const char*, const char*> cases[] = {
      {"-1", "Save Rate must be positive"}, {"abc", "Save Rate must be numeric"}, {"0", ""}, {"2.5", ""}};
  for (const auto& [rate, message] : cases) {
    window.txt_save_rate->setText(rate);
    EXPECT_EQ(window.dtdr_check_save_options(), message) << rate;
  }
  window.txt_save_rate->setText("-1");
  test::PromptScript script;
  script.system_answer("Save Rate must be positive", platform::id_ok);
  window.btn_exit_click();
  EXPECT_EQ(get_setting(kRegkey, "DataDir Settings", "Save Rate", "?"), "0");  // nothing stored
}

TEST_F(DataLogTest, OptionsWindowStoresTheChosenFolderAndResetsTheCounter) {
  touch(0);
  ASSERT_TRUE(dtdr_toggle("", ""));
  dtdr_toggle("", "");
  frm_data_dir window;
  EXPECT_EQ(window.current_choice(), dir_.path() + "/" + kRegkey);
  test::TempDir other;
  platform::PromptAnswer chosen;
  chosen.accepted = true;
  chosen.text = other.path() + "/run";
  {
    test::PromptScript script;
    script.expect(platform::PromptKind::file_save, "Save data in file", chosen);
    window.btn_fn_click();
  }
  EXPECT_EQ(window.current_choice(), other.path() + "/run");
  window.txt_save_rate->setText("0.25");
  window.btn_exit_click();
  EXPECT_EQ(dtdr_data_dir(), other.path());
  EXPECT_EQ(dtdr_basename(), "run");
  EXPECT_FLOAT_EQ(dtdr_save_rate(), 0.25f);
  EXPECT_EQ(dtdr_next_file(false), other.path() + "/run.0000.csv");
}

// "Change Save Directory" against the folder the module finds by itself in a
// fresh home: the dialog opens in it with the bare base name, so pressing Save
// unchanged keeps it; a folder that cannot be written is refused with its
// message, and a good choice after it is taken.
TEST(DataLogOptions, ChangeSaveDirectoryKeepsTheFolderAndTakesAGoodChoiceAfterABadOne) {
  test::IsolatedHome home;
  dtdr_init(kRegkey);
  const std::string data = dtdr_data_dir();
  ASSERT_EQ(data.rfind(home.path() + "/", 0), 0u) << data;
  frm_data_dir window;
  EXPECT_EQ(window.current_choice(), data + "/" + kRegkey);
  auto saved_as = [](const std::string& path) {
    platform::PromptAnswer a;
    a.accepted = true;
    a.text = path;
    return a;
  };
  {
    test::PromptScript script;
    script.expect(platform::PromptKind::file_save, "Save data in file", saved_as(data + "/" + kRegkey));
    window.btn_fn_click();
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].folder, data);
    EXPECT_EQ(script.asked()[0].default_text, kRegkey);
  }
  EXPECT_EQ(window.current_choice(), data + "/" + kRegkey);
  EXPECT_EQ(window.dtdr_check_save_options(), "");

  const std::string missing = home.file("no-such-folder");
  test::TempDir other;
  {
    test::PromptScript script;
    script.expect(platform::PromptKind::file_save, "Save data in file", saved_as(missing + "/run"));
    script.system_answer("Unable to write to directory \"" + missing +
                             "\"\r\nError 2:No such file or directory\r\nChoose another directory",
                         platform::id_ok);
    script.expect(platform::PromptKind::file_save, "Save data in file", saved_as(other.path() + "/run"));
    window.btn_fn_click();
    EXPECT_EQ(window.current_choice(), data + "/" + kRegkey) << "the bad choice is refused";
    window.btn_fn_click();
    ASSERT_EQ(script.asked().size(), 3u);
    EXPECT_EQ(script.asked()[2].folder, data);
  }
  EXPECT_EQ(window.current_choice(), other.path() + "/run");
  const std::string description = platform::from_qstring(window.lb_desc->text());
  EXPECT_NE(description.find(other.path() + "/run.0000.csv"), std::string::npos) << description;
  EXPECT_EQ(description.find('\\'), std::string::npos) << description;
  window.btn_exit_click();
  EXPECT_EQ(dtdr_data_dir(), other.path());
  EXPECT_EQ(dtdr_basename(), "run");
}

// A folder no one can write (the tests run as root, whom permissions do not
// stop) is refused with the system's reason, from the dialog and at OK.
TEST(DataLogOptions, ChangeSaveDirectoryRefusesAnUnwritableFolderWithItsReason) {
  test::IsolatedHome home;
  dtdr_init(kRegkey);
  const std::string data = dtdr_data_dir();
  const std::string plain = home.file("plain-file");
  ASSERT_TRUE(QFile(platform::to_qstring(plain)).open(QIODevice::WriteOnly));
  struct Case {
    std::string folder;
    std::string reason;
  };
  const Case cases[] = {
      {"/proc", "Error 2:No such file or directory"},
      {plain, "Error 20:Not a directory"},
  };
  frm_data_dir window;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string message =
        "Unable to write to directory \"" + c.folder + "\"\r\n" + c.reason + "\r\nChoose another directory";
    platform::PromptAnswer chosen;
    chosen.accepted = true;
    chosen.text = c.folder + "/run";
    test::PromptScript script;
    script.expect(platform::PromptKind::file_save, "Save data in file", chosen)
        .system_answer("Unable to write", platform::id_ok);
    window.btn_fn_click();
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(script.asked()[1].text, message);
    EXPECT_EQ(window.current_choice(), data + "/" + kRegkey) << "the present choice stays";
  }
  // a chosen folder that is gone by OK is refused there the same way
  const std::string gone = home.file("gone");
  ASSERT_TRUE(QDir().mkpath(platform::to_qstring(gone)));
  {
    platform::PromptAnswer chosen;
    chosen.accepted = true;
    chosen.text = gone + "/run";
    test::PromptScript script;
    script.expect(platform::PromptKind::file_save, "Save data in file", chosen);
    window.btn_fn_click();
  }
  ASSERT_TRUE(QDir(platform::to_qstring(gone)).removeRecursively());
  EXPECT_EQ(window.dtdr_check_save_options(), "Unable to write to directory \"" + gone +
                                                  "\"\r\nError 2:No such file or directory\r\nChoose "
                                                  "another directory");
}

// At start-up a data folder that cannot be written is named with the system's
// reason on the line after the message's own, until the user chooses another.
TEST(DataLogStartup, AnUnwritableFolderIsNamedWithTheSystemsReason) {
  test::IsolatedHome home;
  const std::string blocked = home.file(std::string("QOR-") + kRegkey + "-Data");
  // a plain file where the data folder would be made
  ASSERT_TRUE(QFile(platform::to_qstring(blocked)).open(QIODevice::WriteOnly));
  test::TempDir chosen;
  test::PromptScript script;
  script.press("is not writeable driectory", 0)
      .expect_form("frm_data_dir", {})
      .on_ask([&](const platform::Prompt& p) {
        if (p.form == "frm_data_dir") save_setting(kRegkey, "Directories", "Data Directory", chosen.path());
      });
  dtdr_init(kRegkey);
  ASSERT_EQ(script.asked().size(), 2u);
  EXPECT_EQ(script.asked()[0].text, "Data Save Directory\r\n   " + blocked +
                                        "\r\nis not writeable driectory\r\nError 20:Not a directory\r\n\r\n"
                                        "Select a writeable directory.");
  EXPECT_EQ(dtdr_data_dir(), chosen.path());
}

// Finding the data folder tries a file in it, so the folder found is kept
// until it is chosen again or a write fails; another stored folder is found
// at once.
TEST(DataLogFolder, KeptUntilChosenAgainOrAWriteFails) {
  test::IsolatedHome home;
  const std::string chosen = home.file("chosen");
  const auto make = [](const std::string& folder) { return QDir().mkpath(platform::to_qstring(folder)); };
  ASSERT_TRUE(make(chosen));
  save_setting(kRegkey, "Directories", "Data Directory", chosen);
  dtdr_init(kRegkey);
  ASSERT_EQ(dtdr_data_dir(), chosen);
  ASSERT_TRUE(QDir(platform::to_qstring(chosen)).removeRecursively());
  EXPECT_EQ(dtdr_data_dir(), chosen) << "not tried again at every read";
  EXPECT_EQ(dtdr_status_text(), "Save Data to " + chosen + "/" + kRegkey + ".0000.csv");

  {
    test::PromptScript script;
    script.system_answer("Retry opening?", platform::id_cancel);
    EXPECT_FALSE(dtdr_toggle("", ""));
  }
  const std::string found = dtdr_data_dir();
  EXPECT_NE(found, chosen) << "a failed write looks for the folder again";
  EXPECT_EQ(found.rfind(home.path() + "/", 0), 0u) << found;

  ASSERT_TRUE(make(chosen));
  EXPECT_EQ(dtdr_data_dir(), found);
  std::string basename = kRegkey;
  dtdr_save_settings(chosen, "0", false, false, false, basename);
  EXPECT_EQ(dtdr_data_dir(), chosen) << "the same folder chosen again is tried again";

  const std::string other = home.file("other");
  ASSERT_TRUE(make(other));
  save_setting(kRegkey, "Directories", "Data Directory", other);
  EXPECT_EQ(dtdr_data_dir(), other);
}

}  // namespace
}  // namespace qor
