// The technician log "Ruxa.txt": the line's bytes, its folder and what
// happens without one, and the periodic rule of btn_ruxa on the loop's
// injected clock.
#include <gtest/gtest.h>

#include <QPushButton>
#include <regex>

#include "link/tmi_record.h"
#include "main/access.h"
#include "main/technician_log.h"
#include "main_loop_fixture.h"
#include "platform/clock.h"
#include "shared/timing.h"
#include "support/isolated_home.h"

namespace qor {
namespace {

using platform::PromptKind;

// Checks the technician log from the text of one line up to the loop that writes it. The first two
// tests call the techlog functions directly, for the format and for the choice of folder. The
// fixture's tests then run the main window at level 30 with a temporary home folder and a clock
// they set by hand. There a button click or a posted command only requests a line, and the next
// pass of the loop writes it.
constexpr std::int32_t kEngLevel = 30;

// Lines of the file with the date and time masked.
std::string masked(const std::string& bytes) {
  // The stamp differs from run to run, so it is masked before whole files are compared; everything
  // else must match byte for byte.
  return std::regex_replace(bytes, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)"), "yyyy-mm-ddThh:mm:ss");
}

TEST(TechnicianLogLine, StampSummaryExtraAndIdentity) {
  const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
  // The literal is split after \xba because a hex escape takes in every hex digit that follows,
  // and F is one. The summary starts with a blank of its own, hence two blanks after the stamp.
  EXPECT_EQ(techlog_line(when,
                         " 77.0 \xba"
                         "F, 117.19 kHz",
                         "2.1A, 27V", "VEMQ-1.2"),
            "2026-03-04T05:06:07  77.0 \xba"
            "F, 117.19 kHz, 2.1A, 27V, VEMQ-1.2");
  EXPECT_EQ(techlog_line(when, "S", "", "ID"), "2026-03-04T05:06:07 S, ID") << "no extra: one separator less";
}

TEST(TechnicianLogFolder, OnlyWritableFoldersAndTheUserIsToldWithoutOne) {
  test::IsolatedHome home;
  EXPECT_EQ(techlog_folder(), home.path()) << "Documents is the home folder here";
  test::TempDir temp;
  // a home that cannot be written: the folder TEMP names
  platform::set_env_var("HOME", home.file("missing"));
  platform::set_env_var("TEMP", temp.path());
  EXPECT_EQ(techlog_folder(), temp.path());
  ASSERT_TRUE(techlog_append("line one"));
  // Each line ends in CR LF, and the second append below must leave the first line as it was.
  EXPECT_EQ(test::read_file_bytes(temp.file("Ruxa.txt")), "line one\r\n");
  ASSERT_TRUE(techlog_append("line two"));
  EXPECT_EQ(test::read_file_bytes(temp.file("Ruxa.txt")), "line one\r\nline two\r\n");

  // nothing writable: the user sees the line instead of losing it quietly
  platform::set_env_var("TEMP", home.file("missing-too"));
  platform::set_env_var("TMPDIR", home.file("missing-as-well"));
  EXPECT_EQ(techlog_folder(), "");
  // The script answers the message box with its first button. The append still returns false,
  // since showing the line is not saving it.
  test::PromptScript script;
  script.press("This line was not saved:\r\nline three", 0);
  EXPECT_FALSE(techlog_append("line three"));
}

class TechnicianLogTest : public test::LoopFixture {
 protected:
  TechnicianLogTest() : test::LoopFixture(kEngLevel) {}
  void SetUp() override {
    // The source captures this fixture, so TearDown has to remove it before the object goes. It is
    // set before the base SetUp, so the window is built on the injected clock.
    platform::set_raw_ms_source([this] { return now_; });
    ms_counter_reset();
    test::LoopFixture::SetUp();
  }
  void TearDown() override {
    // The reverse order of SetUp: the window's side is taken down while its clock still works, and
    // only then is the source replaced and the counter reset.
    test::LoopFixture::TearDown();
    platform::set_raw_ms_source({});
    ms_counter_reset();
  }
  std::string log_bytes() { return test::read_file_bytes(home_.file("Ruxa.txt")); }
  std::size_t lines() {
    const std::string b = log_bytes();
    // One '\n' per log line, as every line ends in CR LF.
    return static_cast<std::size_t>(std::count(b.begin(), b.end(), '\n'));
  }
  // One pass of the loop at this clock reading.
  void pass_at(std::uint32_t t) {
    now_ = t;
    pass();
  }

  test::IsolatedHome home_;
  std::uint32_t now_ = 10000;
};

TEST_F(TechnicianLogTest, LineOfTheSummaryWithTheInstrumentsIdentity) {
  double fraction = 0.5;
  bool new_data = false;
  sim().with_instrument([](sim::Instrument& m) { m.set_supply_volts(24); });
  // The summary comes from this panel update, so it has to run before the summary is read or
  // logged.
  frm_main_test_access::main_update_techy_panels(w(), fraction, new_data);
  const std::string summary = frm_main_test_access::techy(w()).technician_summary();
  ASSERT_FALSE(summary.empty());
  frm_main_test_access::techy(w()).main_save_info_to_ruxa_txt("2.1A, 27V");
  frm_main_test_access::techy(w()).main_save_info_to_ruxa_txt("");
  EXPECT_EQ(masked(log_bytes()),
            "yyyy-mm-ddThh:mm:ss " + summary + ", 2.1A, 27V, VEMQ61115V(5-3)-12345.4711-COM7\r\n" +
                "yyyy-mm-ddThh:mm:ss " + summary + ", VEMQ61115V(5-3)-12345.4711-COM7\r\n");
  // The supply was set to 24 V and the summary shows 0.70 more, 24.70.
  EXPECT_NE(summary.find(" 24.70 Vsupply, "), std::string::npos) << summary;
}

TEST_F(TechnicianLogTest, PeriodicLogFirstLineAtOnceThenEveryMinute) {
  prepare();
  frm_main_loop_test_access::interval(w()) = 1e9;  // no display refresh: the passes only read samples
  pass_at(10000);
  EXPECT_EQ(lines(), 0u) << "off at start";
  frm_main_test_access::techy(w()).ui.btn_ruxa->click();
  EXPECT_EQ(frm_main_test_access::back_color(frm_main_test_access::techy(w()).ui.btn_ruxa), 0x00FF00);
  pass_at(10001);
  EXPECT_EQ(lines(), 1u) << "the next pass writes the first line";
  EXPECT_EQ(frm_main_test_access::techy(w()).ui.btn_ruxa->text(), "AA:1");
  // The first line was written at 10001, so this is 60000 ms later; the pass at 70002 makes it
  // 60001 and writes.
  pass_at(70001);
  EXPECT_EQ(lines(), 1u) << "exactly a minute is not yet more than one";
  pass_at(70002);
  EXPECT_EQ(lines(), 2u);
  EXPECT_EQ(frm_main_test_access::techy(w()).ui.btn_ruxa->text(), "AA:2");
  // Only 29998 ms after the line at 70002, so nothing is due.
  pass_at(100000);
  EXPECT_EQ(lines(), 2u);

  // off and on again: the count restarts and the first line comes at once
  frm_main_test_access::techy(w()).ui.btn_ruxa->click();
  EXPECT_EQ(frm_main_test_access::back_color(frm_main_test_access::techy(w()).ui.btn_ruxa),
            mode_color_engineering());
  // Well over a minute since the last line, yet nothing is written, because the log is off.
  pass_at(200000);
  EXPECT_EQ(lines(), 2u);
  frm_main_test_access::techy(w()).ui.btn_ruxa->click();
  pass_at(200001);
  // The file keeps its earlier lines while the button's count starts again, so three lines go with
  // "AA:1".
  EXPECT_EQ(lines(), 3u);
  EXPECT_EQ(frm_main_test_access::techy(w()).ui.btn_ruxa->text(), "AA:1");
}

TEST_F(TechnicianLogTest, MenuEntryAsksForExtraDataAndAppendsItsLine) {
  prepare();
  frm_main_loop_test_access::interval(w()) = 1e9;  // no display refresh: the summary stays as read here
  double fraction = 0.5;
  bool new_data = false;
  frm_main_test_access::main_update_techy_panels(w(), fraction, new_data);
  const std::string summary = frm_main_test_access::techy(w()).technician_summary();
  ASSERT_FALSE(summary.empty());
  struct Case {
    const char* typed;
    std::string line;
  };
  const std::string identity = tmi_get_text(TMI_UID);  // as the loop's identification left it
  const Case cases[] = {{"2.1A, 27V", summary + ", 2.1A, 27V, " + identity},
                        {"", summary + ", " + identity}};  // Cancel too writes the line, without extra
  std::string expected;
  for (const Case& c : cases) {
    test::PromptScript script;
    platform::PromptAnswer answer;
    // An empty text stands for Cancel, so the second case answers with accepted false.
    answer.accepted = c.typed[0] != 0;
    answer.text = c.typed;
    script.expect(PromptKind::input_box, "Enter extra data (Input Amps, Unreg Voltage):", answer);
    frm_main_test_access::post_command(w(), MN_SAVE_RUXA);
    pass_at(now_ + 1);
    // Nothing left in the script proves that the box was really shown; the log line alone would
    // not.
    EXPECT_EQ(script.remaining(), 0u);
    // Grows with each case, because the file is appended to: after the second case both lines must
    // be there in order.
    expected += "yyyy-mm-ddThh:mm:ss " + c.line + "\r\n";
    EXPECT_EQ(masked(log_bytes()), expected) << "in the temporary home's Documents";
  }
}

}  // namespace
}  // namespace qor
