#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "link/readers.h"
#include "link/rs232.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/open_modals.h"
#include "platform/serial_port.h"
#include "shared/settings.h"
#include "shared/timing.h"
#include "sim/pty_server.h"
#include "support/prompt_script.h"
#include "support/sim_port.h"
#include "support/thread_sleeps.h"

namespace {

using namespace qor;
using qor::test::PromptScript;

sim::Faults silent() {
  sim::Faults f;
  f.silent = true;
  return f;
}

// The simulated instrument on COM4.
class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }
  void TearDown() override {
    port.close();
    rs232_set_exit_flag(false);
  }
  void start(sim::InstrumentConfig config, test::SimOptions options = {}) {
    port.close();
    sim = std::make_unique<test::SimPort>(4, config, options);
    ASSERT_EQ(sim->connect(port, "115200"), "");
  }
  std::unique_ptr<test::SimPort> sim;
  platform::SerialPort port;
};

TEST_F(LinkTest, RepliesLoseExactlyOneLineEnd) {
  EXPECT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "i78m165r1005");
  EXPECT_EQ(get_reply2("CFA2000", RS232_MIN_TIMEOUT), "OK");
  sim->with_instrument([](sim::Instrument& i) { i.set_crlf(true); });
  // CR LF: the reply ends at the CR, and the LF is not the next reply's
  EXPECT_EQ(get_reply("CFA2000", RS232_MIN_TIMEOUT), "OK");
  EXPECT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "i78m165r1005");
  EXPECT_EQ(sim->commands(), (std::vector<std::string>{"AVR", "ACFA2000", "ACFA2000", "AVR"}));
  EXPECT_TRUE(rs232_ends_with_eol("x\n"));
  EXPECT_TRUE(rs232_ends_with_eol("x\r"));
  EXPECT_FALSE(rs232_ends_with_eol("x"));
  EXPECT_FALSE(rs232_ends_with_eol(""));
}

TEST_F(LinkTest, ClosedPortRepliesAtOnceWithoutSending) {
  rs232_close(port);
  EXPECT_FALSE(rs232_is_open(port));
  EXPECT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "!COM4 Not Open!");
  EXPECT_EQ(rs232_send_and_wait("VR", 50), "!COM4 Not Open!");
  EXPECT_FALSE(rs232_is_busy());
  EXPECT_TRUE(sim->commands().empty());
}

TEST_F(LinkTest, AcceptedAddressChangeMovesThePrefix) {
  EXPECT_EQ(get_reply("IDB", RS232_MIN_TIMEOUT), "OK");
  EXPECT_EQ(rs232_get_id_prefix(), "B");
  EXPECT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "i78m165r1005");
  // Only "ID" with exactly one character moves it.
  rs232_send_and_wait("ID", 50);
  rs232_send_and_wait("IDCD", 50);
  EXPECT_EQ(rs232_get_id_prefix(), "B");
  const auto c = sim->commands();
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(c[0], "AIDB");
  EXPECT_EQ(c[1], "BVR");
}

TEST_F(LinkTest, AddressPrefixTakesTheFirstCharacterOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"b", "b"}, {"*", "*"}, {"7", "A"}, {"AB", "A"}};
  for (const auto& [id, prefix] : cases) {
    rs232_set_id(id);
    EXPECT_EQ(rs232_get_id_prefix(), prefix) << id;
  }
}

TEST_F(LinkTest, SettingsTextAndMinimumWait) {
  platform::SerialPort p;
  rs232_set_settings(p, "115200");
  EXPECT_EQ(rs232_get_settings(p), "115200,n,8,1");
  EXPECT_EQ(rs232_get_min_timeout_ms(), 77);
  rs232_set_settings(p, "38400,e,7,1");
  EXPECT_EQ(rs232_get_settings(p), "38400,e,7,1");
  EXPECT_EQ(rs232_get_min_timeout_ms(), 210);
  rs232_set_settings(p, "57600");
  EXPECT_EQ(rs232_get_min_timeout_ms(), 143);
  rs232_set_settings(p, "19200");
  EXPECT_EQ(rs232_get_min_timeout_ms(), 410);
  rs232_set_settings(p, " 9600,");
  EXPECT_EQ(rs232_get_settings(p), "9600,n,8,1");
  EXPECT_EQ(rs232_get_min_timeout_ms(), 810);
  rs232_set_settings(p, "230400");
  EXPECT_EQ(rs232_get_settings(p), "9600,n,8,1");
  EXPECT_EQ(rs232_get_min_timeout_ms(), 810);
}

TEST_F(LinkTest, RateAboveTheControlsRangeIsForcedOnThePort) {
  rs232_close(port);
  EXPECT_EQ(rs232_open(port, "230400"), "");
  EXPECT_EQ(rs232_get_settings(port), "9600,n,8,1");
  EXPECT_EQ(rs232_get_actual_baud(port), 230400);
  EXPECT_EQ(rs232_get_baud(), 230400);
  rs232_close(port);
  std::string error;
  EXPECT_EQ(rs232_get_actual_baud(port, &error), 0);
  EXPECT_EQ(error, "Operation valid iff port is open\r\nError Code:8018");
}

TEST_F(LinkTest, OpenFailureNamesThePort) {
  platform::SerialPort p;
  platform::set_env_var("QOR_COM29", "/dev/no-such-device");
  p.set_port_number(29);
  EXPECT_EQ(rs232_open(p, "115200"),
            "Unable to open COM29 (no such device /dev/no-such-device: set QOR_COM29 to the serial device of "
            "COM29)");
  platform::set_env_var("QOR_COM29", "");
}

TEST_F(LinkTest, ResetOfAClosedPortReopensAtTheLastRate) {
  rs232_close(port);
  rs232_reset_port();
  EXPECT_TRUE(rs232_is_open(port));
  EXPECT_EQ(rs232_get_actual_baud(port), 115200);
  EXPECT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "i78m165r1005");
}

TEST_F(LinkTest, LeavingFlagEndsEveryExchangeAtOnce) {
  sim->set_faults(silent());
  PromptScript script;  // nothing may be asked
  rs232_set_exit_flag(true);
  const std::int32_t waits = rs232_get_wait_count();
  EXPECT_EQ(get_reply("VR", 5000), "");
  EXPECT_EQ(rs232_get_wait_count(), waits);
  EXPECT_FALSE(rs232_is_busy());
}

TEST_F(LinkTest, NoReplyAsksEveryThirdPassAndSkipGivesEmptyText) {
  sim->set_faults(silent());
  QWidget window;
  window.setWindowTitle("AXO main");
  window.show();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  std::vector<std::string> titles;
  PromptScript script;
  auto answer = [&](int button) {
    platform::PromptAnswer a;
    a.button = button;
    return a;
  };
  script.expect(platform::PromptKind::message_box, "   Retries :3\r\n", answer(1))
      .expect(platform::PromptKind::message_box, "   Retries :6\r\n", answer(1))
      .expect(platform::PromptKind::message_box, "   Retries :9\r\n", answer(2));
  const std::int32_t waits = rs232_get_wait_count();
  EXPECT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "");
  EXPECT_EQ(rs232_get_wait_count(), waits + 8);  // the skipped pass is not counted
  EXPECT_FALSE(rs232_is_busy());
  ASSERT_EQ(script.asked().size(), 3u);
  EXPECT_EQ(script.asked()[0].text,
            "Communications Failure on COM4\r\n"
            "   Sent    :\"AVR\"\r\n"
            "   Got     :\"\"\r\n"
            "   Retries :3\r\n"
            "   Timeout :-149 ms\r\n"
            "   ExitFlag:False");  // the box drops the trailing line break
  EXPECT_EQ(script.asked()[0].buttons, (std::vector<std::string>{"Abort", "Retry", "Skip"}));
  EXPECT_EQ(script.asked()[0].font, "Courier New");
  EXPECT_EQ(window.windowTitle().toStdString(), "AXO main");
  // Each pass resent the command on the reopened port.
  EXPECT_EQ(sim->commands().size(), 9u);
}

TEST_F(LinkTest, HiddenCommandWordIsSentButNeverShown) {
  sim->set_faults(silent());
  QWidget window;
  window.setWindowTitle("AXO main");
  window.show();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  std::string title_during;
  PromptScript script;
  script.on_ask([&](const platform::Prompt&) { title_during = window.windowTitle().toStdString(); });
  platform::PromptAnswer skip;
  skip.button = 2;
  script.expect(platform::PromptKind::message_box, "   Sent    :\"A(not shown)\"", skip);
  {
    const Rs232HiddenCommand hidden("@@SECRET42");
    EXPECT_EQ(get_reply("@@SECRET42", RS232_MIN_TIMEOUT), "");
  }
  ASSERT_EQ(script.asked().size(), 1u);
  EXPECT_EQ(script.asked()[0].text.find("SECRET42"), std::string::npos);
  EXPECT_EQ(title_during.find("SECRET42"), std::string::npos) << title_during;
  EXPECT_NE(title_during.find("(not shown)"), std::string::npos) << title_during;
  EXPECT_EQ(sim->commands().front(), "A@@SECRET42");
}

TEST_F(LinkTest, TitleShowsTheNoticeWhileTheDialogIsUp) {
  sim->set_faults(silent());
  QWidget window;
  window.setWindowTitle("AXO main");
  window.show();
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  std::string title_during;
  // The window's title while the dialog is up.
  platform::set_prompt_responder([&](const platform::Prompt&) {
    title_during = window.windowTitle().toStdString();
    platform::PromptAnswer a;
    a.button = 2;
    return a;
  });
  EXPECT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "");
  platform::set_prompt_responder({});
  EXPECT_EQ(title_during, "No replie to \"VR\"  Recieved \"\"");
  EXPECT_EQ(window.windowTitle().toStdString(), "AXO main");
}

TEST_F(LinkTest, PulledCableGivesFailedPassesUntilSkip) {
  // Through a link that goes with the device: a freed pseudo-terminal number
  // may soon serve another program's instrument.
  qor::test::TempDir dir;
  test::SimOptions o;
  o.link_path = dir.file("com4");
  start({}, o);
  sim->pull_cable();
  PromptScript script;
  platform::PromptAnswer skip;
  skip.button = 2;
  // The reset cannot reopen a device that is gone: later passes get the closed-port reply.
  script.expect(platform::PromptKind::message_box, "   Got     :\"!COM4 Not Open!\"", skip);
  EXPECT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "");
  EXPECT_FALSE(rs232_is_open(port));
  EXPECT_FALSE(rs232_is_busy());
}

TEST_F(LinkTest, AbortEndsTheProgramAtOnce) {
  sim->set_faults(silent());
  PromptScript script;
  platform::PromptAnswer abort;
  abort.button = 0;
  script.expect(platform::PromptKind::message_box, "Retries :3", abort);
  EXPECT_THROW(get_reply("VR", RS232_MIN_TIMEOUT), qor::test::ProgramEnded);
  EXPECT_FALSE(rs232_is_busy());
}

TEST_F(LinkTest, DialogNamesWhatWasExpected) {
  PromptScript script;
  platform::PromptAnswer skip;
  skip.button = 2;
  script.expect(platform::PromptKind::message_box, "   Expecting a long number.", skip)
      .expect(platform::PromptKind::message_box, "   Expecting an integer number.", skip)
      .expect(platform::PromptKind::message_box, "   Expecting a \"OK\".", skip);
  EXPECT_EQ(rs232_comm_failure_dialog("FS", "x", 3, -149, "long number"), 2);
  EXPECT_EQ(rs232_comm_failure_dialog("FS", "x", 3, -149, "integer number"), 2);
  EXPECT_EQ(rs232_comm_failure_dialog("FS", "x", 4, 1000, "\"OK\""), 2);
  EXPECT_NE(script.asked()[2].text.find("   Timeout :1000 ms\r\n"), std::string::npos);
}

TEST_F(LinkTest, ReplyWaitingAtTheStartIsNotTheNewCommandsReply) {
  rs232_send("SN");
  sim->wait_for_commands(1, 1000);
  platform::sleep_ms(50);
  EXPECT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "i78m165r1005");
  EXPECT_EQ(sim->commands(), (std::vector<std::string>{"ASN", "AVR"}));
}

// Every reply later than the wait: each exchange still gets its own reply, one
// line, never the one before joined to it or credited to the next command. At
// 350 ms the first reply comes only after the port reset, and the instrument
// then answers the barrier 350 ms later still.
TEST_F(LinkTest, RepliesLaterThanTheWaitAreEachTheirOwnCommands) {
  for (const double late_ms : {130.0, 350.0}) {  // past the 77 ms wait at this rate
    SCOPED_TRACE(late_ms);
    test::SimOptions o;
    o.pacing = true;
    o.processing_ms = late_ms;
    start({}, o);
    const std::string serial = sim->get("SN");
    const std::string model = sim->get("MD");
    PromptScript script;
    platform::PromptAnswer retry;
    retry.button = 1;
    script.always(platform::PromptKind::message_box, retry);
    for (int round = 0; round < 3; ++round) {
      EXPECT_EQ(get_reply("SN", RS232_MIN_TIMEOUT), serial);
      EXPECT_EQ(get_reply("MD", RS232_MIN_TIMEOUT), model);
      EXPECT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "i78m165r1005");
    }
    // once a command has been answered late, its later sends wait long enough for it
    EXPECT_LE(sim->count_sent("SN"), 4U);
  }
}

// CR LF with the LF in the read after the CR's, or 15 ms late during the next
// exchange: one line end, never a reply of its own. A bare line end as the
// whole answer (an empty customer name) is still a reply.
TEST_F(LinkTest, CrLfIsOneLineEndHoweverLateTheLfComes) {
  const struct {
    const char* name;
    bool crlf;
    double lf_delay_ms;
  } lines[] = {{"CR", false, 0}, {"CR LF", true, 0}, {"CR, LF 15 ms later", true, 15}};
  for (const auto& line : lines) {
    SCOPED_TRACE(line.name);
    sim::InstrumentConfig config;
    config.crlf = line.crlf;
    test::SimOptions o;
    o.pacing = true;
    o.lf_delay_ms = line.lf_delay_ms;
    start(config, o);
    const std::string serial = sim->get("SN");
    const std::string model = sim->get("MD");
    ASSERT_TRUE(sim->set("CN", ""));
    const std::int32_t waits = rs232_get_wait_count();
    PromptScript script;  // a failure dialog fails the test
    for (int round = 0; round < 3; ++round) {
      EXPECT_EQ(get_reply("SN", RS232_MIN_TIMEOUT), serial);
      EXPECT_EQ(get_reply("CN", RS232_MIN_TIMEOUT), "");
      EXPECT_FALSE(rs232_last_reply_gave_up());
      EXPECT_EQ(get_reply("MD", RS232_MIN_TIMEOUT), model);
    }
    EXPECT_EQ(sim->commands().size(), 9U) << "nothing was sent again";
    EXPECT_EQ(rs232_get_wait_count(), waits);
  }
}

// A lost reply costs the one failed pass, a barrier whose known reply puts the
// line in step again, and the command sent once more; the next command then
// goes at once.
TEST_F(LinkTest, AnsweredResendLeavesNothingOwed) {
  test::SimOptions o;
  o.pacing = true;
  start({}, o);
  const std::string serial = sim->get("SN");
  const std::string model = sim->get("MD");
  // what an ordinary reply takes on this line
  ASSERT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "i78m165r1005");
  ASSERT_EQ(get_reply("SN", RS232_MIN_TIMEOUT), serial);
  sim::Faults lose_next;
  lose_next.drop_reply_to = 1;
  sim->set_faults(lose_next);
  EXPECT_EQ(get_reply("MD", RS232_MIN_TIMEOUT), model);
  EXPECT_EQ(get_reply("SN", RS232_MIN_TIMEOUT), serial);
  const auto t = sim->transcript();
  ASSERT_EQ(t.size(), 6U);
  EXPECT_EQ(t[2].command, "AMD");
  EXPECT_EQ(t[3].command, "AVR");
  EXPECT_EQ(t[4].command, "AMD");
  // no wait for the lost reply before the next command
  EXPECT_LT(t[5].time_ms - t[4].time_ms, 60);
}

// Leaving, a lost reply is retried as ever and the commit still goes out; an
// instrument that answers none of three passes, nor the barrier after them,
// is gone, and then every exchange returns at once without sending.
TEST_F(LinkTest, LeavingRetriesALostReplyAndGivesUpOnlyAfterThreePasses) {
  test::SimOptions o;
  o.pacing = true;
  start({}, o);
  const std::string model = sim->get("MD");
  ASSERT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "i78m165r1005");
  platform::request_leave();
  sim::Faults lose_next;
  lose_next.drop_reply_to = 1;
  sim->set_faults(lose_next);
  PromptScript script;  // leaving asks nothing
  EXPECT_EQ(get_reply("MD", RS232_MIN_TIMEOUT), model);
  EXPECT_FALSE(rs232_instrument_gone());
  EXPECT_TRUE(expect_ok("@@", 1000, 3));
  EXPECT_EQ(sim->commit_count(), 1);
  sim->set_faults(silent());
  const double from = ms_counter();
  EXPECT_EQ(get_reply("SN", RS232_MIN_TIMEOUT), "");
  EXPECT_TRUE(rs232_instrument_gone());
  // the first pass sends SN, then barriers until the line has been silent 2 s
  EXPECT_EQ(sim->count_sent("SN"), 1U);
  EXPECT_LT(ms_counter() - from, 2500);
  const std::size_t sent = sim->commands().size();
  EXPECT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "");
  EXPECT_EQ(sim->commands().size(), sent);
  platform::clear_leave_request();
}

TEST_F(LinkTest, WaitIsNeverShorterThanTheMinimumForTheRate) {
  sim->set_faults(silent());
  const double t0 = ms_counter();
  EXPECT_EQ(rs232_send_and_wait("VR", 10), "");
  const double short_wait = ms_counter() - t0;
  EXPECT_GE(short_wait, 77);
  EXPECT_LT(short_wait, 77 + 150);
  const double t1 = ms_counter();
  rs232_send_and_wait("VR", 250);
  EXPECT_GE(ms_counter() - t1, 250);
}

// A close request that ends a wait leaves the reply on its way; the next
// exchange must not take it for its own.
TEST_F(LinkTest, ReplyOfAnExchangeEndedByTheExitFlagIsNotTheNextOnesReply) {
  test::SimOptions o;
  o.pacing = true;
  o.processing_ms = 60;
  start({}, o);
  const std::string serial = get_reply("SN", RS232_MIN_TIMEOUT);
  ASSERT_FALSE(serial.empty());
  QTimer::singleShot(10, [] { rs232_set_exit_flag(true); });
  EXPECT_EQ(get_reply("VR", 1000), "");
  rs232_set_exit_flag(false);
  EXPECT_EQ(get_reply("SN", RS232_MIN_TIMEOUT), serial);
  EXPECT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "i78m165r1005");
}

TEST_F(LinkTest, ExchangeStartedDuringAWaitIsNotMade) {
  test::SimOptions o;
  o.pacing = true;
  o.processing_ms = 200;  // time enough for a handler to run during the wait
  start({}, o);
  for (const bool relaxed : {false, true}) {
    SCOPED_TRACE(relaxed ? "relaxed CPU" : "default");
    if (rs232_get_relaxed_cpu() != relaxed) rs232_toggle_relaxed_cpu();
    sim->clear_transcript();
    std::string inner = "not run";
    bool busy_seen = false;
    QTimer::singleShot(10, [&] {
      busy_seen = rs232_is_busy();
      inner = get_reply("SN", 300);
    });
    const long slept = qor::test::thread_sleeps();
    EXPECT_EQ(get_reply("VR", 1000), "i78m165r1005");
    // the wait sleeps until something comes, not once a millisecond of the 200
    EXPECT_LT(qor::test::thread_sleeps() - slept, 60);
    EXPECT_TRUE(busy_seen);
    EXPECT_EQ(inner, "");
    EXPECT_EQ(sim->commands(), (std::vector<std::string>{"AVR"}));
    EXPECT_FALSE(rs232_is_busy());
  }
  if (rs232_get_relaxed_cpu()) rs232_toggle_relaxed_cpu();
}

TEST_F(LinkTest, RelaxedCpuIsSavedAtOnce) {
  rs232_load_relaxed_cpu();
  EXPECT_FALSE(rs232_get_relaxed_cpu());
  rs232_toggle_relaxed_cpu();
  EXPECT_TRUE(rs232_get_relaxed_cpu());
  EXPECT_EQ(get_setting("QOR-Shared", "Settings", "Relaxed CPU", ""), "True");
  EXPECT_EQ(get_reply("VR", RS232_MIN_TIMEOUT), "i78m165r1005");
  rs232_toggle_relaxed_cpu();
  EXPECT_EQ(get_setting("QOR-Shared", "Settings", "Relaxed CPU", ""), "False");
  EXPECT_EQ(rs232_port_name_safe(), "COM4");
}

}  // namespace
