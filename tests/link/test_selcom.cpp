/*
 * Runs the search for an instrument on the COM ports against simulators, with scripted answers in
 * place of the user. A search tries a port and a series of addresses; when nothing suitable
 * answers, the chooser appears, where Retry searches again and Abort ends the program, seen here
 * as a thrown ProgramEnded. Ports and addresses are remembered in the settings under the family's
 * name, so tests save them first to steer the search. The chooser, record table, command line and
 * exit flag are shared state, which the fixture resets before each test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "link/connect.h"
#include "link/families.h"
#include "link/rs232.h"
#include "link/selcom.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "shared/settings.h"
#include "sim/pty_server.h"
#include "support/prompt_script.h"
#include "support/serial_lock.h"
#include "support/sim_port.h"

namespace {

using namespace qor;
using qor::test::PromptScript;

// The picks are the port and then the address; an empty text leaves that choice alone, and no
// picks at all means only the button was pressed.
platform::PromptAnswer chooser(int button, std::vector<std::string> picks = {}) {
  platform::PromptAnswer a;
  a.button = button;
  a.values = std::move(picks);
  return a;
}
// The values are positions in the chooser's button list, "&Retry" then "Abort".
constexpr int k_retry = 0;
constexpr int k_abort = 1;

// Every COM port names a missing device unless a test points it at a simulator.
class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Covers all 32 ports, so a scan cannot reach a real device of the machine running the tests.
    for (int n = 1; n <= 32; ++n) platform::set_env_var("QOR_COM" + std::to_string(n), dir.file("none"));
    selcom_set_command_line("");
    // The chooser is loaded on first use, so unloading it makes the next test scan again with its
    // own ports and command line.
    selcom_unload();
    tmi_reset_table();
    rs232_set_exit_flag(false);
  }
  void TearDown() override {
    // The chooser goes first, while the simulated device behind its port still exists.
    selcom_unload();
    sims.clear();
    for (int n = 1; n <= 32; ++n) platform::set_env_var("QOR_COM" + std::to_string(n), "");
    selcom_set_command_line("");
  }
  // Through a link, so that a port the test does not serve stays missing.
  test::SimPort& serve(int com, sim::Family family = sim::Family::axo, char address = 'A',
                       bool start = true) {
    test::SimOptions o;
    o.strict_baud = true;
    o.link_path = dir.file("com" + std::to_string(com));
    // With false the link is not served yet, so the port is missing until the test calls serve()
    // on the simulator.
    o.start = start;
    sims.push_back(std::make_unique<test::SimPort>(com, test::sim_config(family, address), o));
    // The reference stays valid when more simulators are added, because the vector holds pointers
    // and the objects themselves do not move.
    return *sims.back();
  }
  qor::test::TempDir dir;
  std::vector<std::unique_ptr<test::SimPort>> sims;
};

TEST_F(ChooserTest, ScanListsThePortsThatOpen) {
  serve(3);
  serve(12);
  selcom_port();  // loads the chooser
  const SelcomChooser& f = selcom_chooser();
  EXPECT_EQ(f.ports, (std::vector<std::string>{"COM3", "COM12"}));
  // Runs parallel to the names: the same position in both lists means the same port.
  EXPECT_EQ(f.port_numbers, (std::vector<std::int16_t>{3, 12}));
  // the last port that failed, without a reason: the user chose none of them
  EXPECT_EQ(selcom_info_text(), "Unable to open COM32");
  // "None", "*", 26 capitals and 26 small letters make 54, so "z" is at 53.
  ASSERT_EQ(f.ids.size(), 54u);
  EXPECT_EQ(f.ids[0], "None");
  EXPECT_EQ(f.ids[1], "*");
  EXPECT_EQ(f.ids[2], "A");
  EXPECT_EQ(f.ids[53], "z");
  EXPECT_FALSE(f.ip_shown);
  EXPECT_EQ(f.title, "Choose COM Port");
}

TEST_F(ChooserTest, NoScanListsAllPorts) {
  // Must come before the chooser's first use, which is when the port list is made. Without the
  // scan, ports with a missing device are listed too.
  selcom_set_command_line("axo_win -nologo -nocommportscan");
  const auto& p = selcom_chooser().ports;
  ASSERT_EQ(p.size(), 32u);
  EXPECT_EQ(p.front(), "COM1");
  EXPECT_EQ(p.back(), "COM32");
}

TEST_F(ChooserTest, FirstAttemptUsesThePresentPortThenTheStoredOne) {
  serve(5);
  save_setting("AXO", "Communications", "COM Port", "7");
  rs232_set_port_number(selcom_port(), 5);
  std::int32_t tm_type = TM_TYPE_AXO;
  // False makes the search start from the port set just above. The call turns the flag to true, so
  // the second call starts from the stored COM7 instead.
  bool override_commport = false;
  EXPECT_TRUE(selcom_opened_and_talking(tm_type, "", override_commport));
  EXPECT_TRUE(override_commport);
  EXPECT_EQ(rs232_port_name(selcom_port()), "COM5");
  // Now the stored COM7 is tried; the user picks COM5 and retries.
  PromptScript script;
  script.expect(platform::PromptKind::port_chooser, "Choose COM port for AXO", chooser(k_retry, {"COM5"}));
  EXPECT_TRUE(selcom_opened_and_talking(tm_type, "", override_commport));
  // the phrase once, with the reason in brackets
  const std::string info = script.asked().at(0).text;
  // A result of 0 from rfind at position 0 means the text begins with the phrase; the search from
  // 1 then shows that it does not come again.
  EXPECT_EQ(info.rfind("Unable to open COM7 (", 0), 0u) << info;
  EXPECT_EQ(info.find("Unable to open", 1), std::string::npos) << info;
  // A successful search stores the port that worked, so 7 has become 5.
  EXPECT_EQ(get_setting("AXO", "Communications", "COM Port", ""), "5");
  EXPECT_EQ(tm_type, TM_TYPE_AXO);
}

TEST_F(ChooserTest, StoredPortIsClampedAndWrittenBack) {
  // 40 is above the highest port, 32. The corrected number is saved even though the user then
  // aborts.
  save_setting("AXO", "Communications", "COM Port", "40");
  PromptScript script;
  script.expect(platform::PromptKind::port_chooser, "COM32", chooser(k_abort));
  std::int32_t tm_type = TM_TYPE_AXO;
  bool override_commport = true;
  EXPECT_THROW(selcom_opened_and_talking(tm_type, "", override_commport), qor::test::ProgramEnded);
  EXPECT_EQ(get_setting("AXO", "Communications", "COM Port", ""), "32");
}

TEST_F(ChooserTest, AddressesTriedAreSavedThenTargetThenAbc) {
  test::SimPort& s = serve(5, sim::Family::axo, 'C');
  save_setting("AXO", "Communications", "COM Port", "5");
  save_setting("AXO", "Communications", "ID", "B");
  std::int32_t tm_type = TM_TYPE_AXO;
  bool override_commport = true;
  // Only C answers. The stored B is asked twice, then the target A twice, then A, B and C in turn
  // twice each, which makes four sends each for A and B before C is reached.
  EXPECT_TRUE(selcom_opened_and_talking(tm_type, "A", override_commport));
  std::vector<std::string> c;
  for (const auto& t : s.transcript()) c.push_back(t.command);
  // The earlier addresses' sends were owed, so C's replies might be theirs: each
  // address is asked its "ID", C answers with its letter, and C's version is read in step.
  EXPECT_EQ(c, (std::vector<std::string>{"BVR", "BVR", "AVR", "AVR", "AVR", "AVR", "BVR", "BVR", "CVR", "CVR",
                                         "BID", "AID", "CID", "CVR"}));
  EXPECT_EQ(rs232_get_id_prefix(), "C");
}

TEST_F(ChooserTest, NothingAnsweringShowsTheChooserUntilRetryFindsTheInstrument) {
  test::SimPort& s = serve(5, sim::Family::axo, 'A', false);
  save_setting("AXO", "Communications", "COM Port", "5");
  int shown = 0;
  // A responder is used because the test has to act while the chooser is up, not just answer it.
  platform::set_prompt_responder([&](const platform::Prompt& p) {
    EXPECT_EQ(p.kind, platform::PromptKind::port_chooser);
    EXPECT_EQ(p.title, "Choose COM port for AXO");
    EXPECT_NE(p.text.find("Unable to open COM5"), std::string::npos);
    EXPECT_EQ(p.buttons, (std::vector<std::string>{"&Retry", "Abort"}));
    ++shown;
    // The device appears before Retry is returned, so the repeated search finds it on the same
    // port without a new pick.
    EXPECT_TRUE(s.serve());  // the user plugs the instrument in
    return chooser(k_retry);
  });
  std::int32_t tm_type = TM_TYPE_AXO;
  bool override_commport = true;
  EXPECT_TRUE(selcom_opened_and_talking(tm_type, "", override_commport));
  // The responder holds references to locals of this test, so it must be removed before they go
  // out of scope.
  platform::set_prompt_responder({});
  EXPECT_EQ(shown, 1);
}

// Abort ends the program at once; the port the search left open for the next
// try goes with it, and so does its lock file.
TEST_F(ChooserTest, AbortReleasesThePort) {
  // A different family answers on COM5, so the port opens but the AXO search fails, and the
  // chooser appears with the port still open.
  serve(5, sim::Family::felk);
  save_setting("AXO", "Communications", "COM Port", "5");
  test::install_ender_running_end_hooks();
  const std::string device = dir.file("com5");
  std::vector<std::string> locks_while_shown;
  PromptScript script;
  // Taken while the chooser is up: without proof that a lock existed then, finding none at the end
  // would show nothing.
  script.on_ask([&](const platform::Prompt&) { locks_while_shown = test::serial_lock_files(device); });
  script.expect(platform::PromptKind::port_chooser, "COM5", chooser(k_abort));
  std::int32_t tm_type = TM_TYPE_AXO;
  bool override_commport = true;
  EXPECT_THROW(selcom_opened_and_talking(tm_type, "", override_commport), qor::test::ProgramEnded);
  EXPECT_FALSE(locks_while_shown.empty());
  EXPECT_FALSE(rs232_is_open(selcom_port()));
  EXPECT_EQ(test::serial_lock_files(device), std::vector<std::string>{});
}

TEST_F(ChooserTest, ProbeFailureIsShownWithThePortSettings) {
  serve(5, sim::Family::felk);
  save_setting("AXO", "Communications", "COM Port", "5");
  PromptScript script;
  // The port did open, so the text names the failed probe instead: the address prefix A followed
  // by the command VR.
  script.expect(platform::PromptKind::port_chooser, "COM5:\r\nAXO Bad Response AVR:\r\n", chooser(k_abort));
  std::int32_t tm_type = TM_TYPE_AXO;
  bool override_commport = true;
  EXPECT_THROW(selcom_opened_and_talking(tm_type, "", override_commport), qor::test::ProgramEnded);
  EXPECT_NE(script.asked().at(0).text.find(" w/ 115200,n,8,1"), std::string::npos);
}

TEST_F(ChooserTest, AutomaticOrderFindsAnyFamilyThroughTheIdentification) {
  serve(5, sim::Family::ospir);
  // The same port is stored for each of the three families, so whichever is tried, its search
  // comes to the simulator.
  for (const char* word : {"AXO", "RUVO", "OSPIR"}) save_setting(word, "Communications", "COM Port", "5");
  std::int32_t tm_type = TM_TYPE_KEEP;  // nothing identified yet: every family is tried
  tmi_get_data_ini(tm_type, -1, 0, "", true, true);
  EXPECT_EQ(tm_type, TM_TYPE_OSPIR);
  EXPECT_EQ(tmi_get_tm_type(), TM_TYPE_OSPIR);
  // The key joins the family's word and the port that was found.
  EXPECT_EQ(tmi_get_text(TMI_REGY_KEYY), "OSPIR-COM5");
  EXPECT_EQ(selcom_comm_app_name(), "OSPIR");
  tmi_close();
  EXPECT_EQ(tmi_get_tm_type(), TM_TYPE_NONE);
  EXPECT_FALSE(rs232_is_open(selcom_port()));
}

TEST_F(ChooserTest, PickingNoneDeletesTheSavedAddress) {
  serve(5);
  save_setting("AXO", "Communications", "COM Port", "5");
  std::int32_t tm_type = TM_TYPE_AXO;
  bool override_commport = true;
  // The connection comes first, so the chooser's picks below are saved under AXO.
  ASSERT_TRUE(selcom_opened_and_talking(tm_type, "", override_commport));
  PromptScript script;
  script.expect(platform::PromptKind::port_chooser, "", chooser(k_retry, {"", "B"}))
      .expect(platform::PromptKind::port_chooser, "", chooser(k_retry, {"", "None"}));
  selcom_show_modal();
  EXPECT_EQ(get_setting("AXO", "Communications", "ID", ""), "B");
  EXPECT_EQ(rs232_get_id_prefix(), "B");
  selcom_show_modal();
  // The default comes back only when the entry is missing; an address saved as empty text would
  // give "" instead.
  EXPECT_EQ(get_setting("AXO", "Communications", "ID", "gone"), "gone");
  EXPECT_EQ(rs232_get_id_prefix(), "");
}

TEST_F(ChooserTest, ShowingTheChooserFirstThenAbortEndsTheProgram) {
  PromptScript script;
  script.expect(platform::PromptKind::port_chooser, "", chooser(k_abort));
  std::int32_t tm_type = TM_TYPE_AXO;
  // The third argument is -1 here, where the automatic search above passes 0: the chooser is shown
  // before any port is tried.
  EXPECT_THROW(tmi_get_data_ini(tm_type, -1, -1, "", true, true), qor::test::ProgramEnded);
}

}  // namespace
