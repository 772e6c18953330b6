// The simulator over a real pseudo-terminal, opened the way a serial port is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "sim/pty_server.h"
#include "support/prompt_script.h"
#include "test_port.h"

namespace qor::sim {
namespace {

ServerOptions fast() {
  ServerOptions o;
  o.pacing = false;
  return o;
}

TEST(SimPty, IdentifiesAsAxoOverTheDevice) {
  test::TempDir dir;
  ServerOptions options = fast();
  options.link_path = dir.file("ttyAXO");
  PtyServer sim({}, options);
  std::string error;
  ASSERT_TRUE(sim.start(&error)) << error;
  EXPECT_EQ(sim.device_path().rfind("/dev/pts/", 0), 0u) << sim.device_path();
  char target[256] = {};
  ASSERT_GT(::readlink(options.link_path.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(sim.device_path(), target);

  Port port(options.link_path);
  ASSERT_TRUE(port.is_open());
  // The probe sends "VR" twice at each address and judges the second reply.
  EXPECT_EQ(port.exchange("AVR"), "i78m165r1005\r");
  EXPECT_EQ(port.exchange("AVR"), "i78m165r1005\r");
  EXPECT_EQ(port.exchange("AMD"), "VEMQ61115V(5-3)\r");
  EXPECT_EQ(port.exchange("ACEA"), "5000\r");
  EXPECT_EQ(port.exchange("AFS"), "16000\r");
  std::string p4 = port.exchange("AP4");
  ASSERT_FALSE(p4.empty());
  EXPECT_EQ(p4.back(), '\r');
  EXPECT_EQ(port.exchange("BVR", 100), "") << "another address gets no reply";
  // The address change takes effect for the next command.
  EXPECT_EQ(port.exchange("AIDB"), "OK\r");
  EXPECT_EQ(port.exchange("BVR"), "i78m165r1005\r");

  auto t = sim.transcript();
  ASSERT_EQ(t.size(), 9u);
  EXPECT_EQ(t[0].command, "AVR");
  EXPECT_EQ(t[8].command, "BVR");
  EXPECT_LE(t[0].time_ms, t[8].time_ms);
  sim.stop();
  struct stat st {};
  EXPECT_NE(::lstat(options.link_path.c_str(), &st), 0) << "the link goes with the device";
}

// The whole AXO identification as the program runs it, judged as the program judges it.
TEST(SimPty, AnswersTheWholeAxoIdentification) {
  PtyServer sim({}, fast());
  ASSERT_TRUE(sim.start());
  Port port(sim.device_path());
  auto line = [&](const std::string& cmd) {
    std::string r = port.exchange("A" + cmd);
    EXPECT_EQ(r.empty() ? ' ' : r.back(), '\r') << cmd;
    return r.substr(0, r.size() - 1);
  };
  auto num = [&](const std::string& cmd) {
    std::string r = line(cmd);
    std::size_t used = 0;
    double v = 0;
    try {
      v = std::stod(r, &used);
    } catch (...) {
    }
    EXPECT_EQ(used, r.size()) << cmd << " -> " << r;
    return v;
  };
  line("VR");
  EXPECT_EQ(line("VR").front(), 'i');
  for (const char* text : {"MD", "SN", "SH", "ID", "CN"}) EXPECT_FALSE(line(text).empty()) << text;
  double cea = num("CEA");
  num("CEB");
  num("CEC");
  double fs = num("FS");
  EXPECT_GT(fs, 0);
  EXPECT_EQ(line("VR"), "i78m165r1005");
  // Calibration points: zero and the load spans, in uV/V with the new rotor board's 0.0299 uV/V per count.
  const double uvpv_per_raw = 0.02989137906525998;
  double zero = (cea < 0 ? -1 : 1) * num("CFA") * 0.001 * uvpv_per_raw;
  double pos = cea / std::abs(num("CEB")) * num("CFB") * 0.001 * uvpv_per_raw;
  double neg = cea / std::abs(num("CEC")) * num("CFC") * 0.001 * uvpv_per_raw;
  EXPECT_NEAR(zero, 12.5, 0.01);
  EXPECT_NEAR(pos, 1600, 0.1);
  EXPECT_NEAR(neg, -1597, 0.1);
  EXPECT_GT(pos / cea, 0) << "sensitivity is positive, so the calibration is not inverted";
}

TEST(SimPty, CommandsSplitAcrossWritesAndSeveralInOneWrite) {
  PtyServer sim({}, fast());
  ASSERT_TRUE(sim.start());
  Port port(sim.device_path());
  ASSERT_TRUE(port.is_open());
  port.write_raw("AV");  // no line end yet: nothing happens
  EXPECT_EQ(port.receive(60), "");
  port.write_raw("R\nAMD\n");  // "AVR" complete, then "AMD"
  std::string got = port.receive(300);
  got += port.receive(300);
  EXPECT_EQ(got, "i78m165r1005\rVEMQ61115V(5-3)\r");
  EXPECT_EQ(port.exchange("ASN\r"), "21345\r") << "a CR before the LF is tolerated";
}

TEST(SimPty, ServesAgainAfterThePortIsReopened) {
  PtyServer sim({}, fast());
  ASSERT_TRUE(sim.start());
  {
    Port port(sim.device_path());
    EXPECT_EQ(port.exchange("AVR"), "i78m165r1005\r");
  }
  ::usleep(100 * 1000);  // a port reset waits 100 ms
  Port again(sim.device_path());
  ASSERT_TRUE(again.is_open());
  EXPECT_EQ(again.exchange("AVR"), "i78m165r1005\r");
  EXPECT_TRUE(sim.running());
}

TEST(SimPty, RepliesArePacedAtTheBaudRate) {
  InstrumentConfig config;
  config.baud = 9600;
  ServerOptions options;
  options.processing_ms = 1.0;
  PtyServer sim(config, options);
  ASSERT_TRUE(sim.start());
  EXPECT_EQ(sim.baud(), 9600);
  Port port(sim.device_path(), B9600);
  // "AVR" and LF out, 13 characters back: 17 characters of 10 bits at 9600 baud, 17.7 ms, plus 1 ms.
  const int n = 10;
  auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) ASSERT_EQ(port.exchange("AVR"), "i78m165r1005\r");
  double paced_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  EXPECT_GE(paced_ms, n * 18.7 * 0.98);
  EXPECT_LT(paced_ms, n * 18.7 * 3);

  sim.set_pacing(false);
  t0 = Clock::now();
  for (int i = 0; i < n; ++i) ASSERT_EQ(port.exchange("AVR"), "i78m165r1005\r");
  double fast_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  EXPECT_LT(fast_ms, paced_ms / 2);
}

TEST(SimPty, CommitTakesLongerThanAQuery) {
  PtyServer sim;
  ASSERT_TRUE(sim.start());
  Port port(sim.device_path());
  auto timed = [&](const std::string& cmd) {
    auto t0 = Clock::now();
    EXPECT_FALSE(port.exchange(cmd, 1000).empty()) << cmd;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  EXPECT_LT(timed("AVR"), 77) << "inside the link's least wait at 115200 baud";
  double commit = timed("A@@");
  EXPECT_GE(commit, 250);
  EXPECT_LT(commit, 1000) << "inside the commit's own wait";
  EXPECT_GE(timed("APD200"), 300);
  EXPECT_LT(timed("APD-"), 77);
}

TEST(SimPty, SlowCommandIsAnsweredLateEveryTimeAndTheNextInTurn) {
  PtyServer sim;
  ASSERT_TRUE(sim.start());
  Port port(sim.device_path());
  const std::string own = port.exchange("ACN", 1000);
  ASSERT_FALSE(own.empty());
  Faults f;
  f.slow_commands["CN"] = 300;
  sim.set_faults(f);
  auto timed = [&](const std::string& cmd, const std::string& reply) {
    auto t0 = Clock::now();
    EXPECT_EQ(port.exchange(cmd, 1000), reply) << cmd;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  };
  for (int i = 0; i < 2; ++i) EXPECT_GE(timed("ACN", own), 300);
  EXPECT_LT(timed("AVR", "i78m165r1005\r"), 300);
}

TEST(SimPty, PacedReplyArrivesCharacterByCharacter) {
  InstrumentConfig config;
  config.baud = 600;  // 16.7 ms a character
  PtyServer sim(config);
  ASSERT_TRUE(sim.start());
  Port port(sim.device_path(), B600);
  port.send("AVR");
  // Command (4 characters) and processing: about 69 ms before the first character; the
  // whole 13-character reply takes another 217 ms.
  std::string early = port.receive(120);
  EXPECT_LT(early.size(), 13u);
  std::string rest = port.receive(1000);
  EXPECT_EQ(early + rest, "i78m165r1005\r");
}

TEST(SimPty, LfDelayedAfterTheCrAndASilentSpellThatEnds) {
  ServerOptions options = fast();
  options.lf_delay_ms = 40;
  InstrumentConfig config;
  config.crlf = true;
  PtyServer sim(config, options);
  ASSERT_TRUE(sim.start());
  Port port(sim.device_path(), B115200);
  port.send("AVR");
  EXPECT_EQ(port.receive(25), "i78m165r1005\r");
  EXPECT_EQ(port.receive(200), "\n");
  port.expect_crlf(true);
  Faults spell;
  spell.silent_spell_after = 1;
  spell.silent_spell_ms = 300;
  sim.set_faults(spell);
  EXPECT_EQ(port.exchange("AVR"), "i78m165r1005\r\n");
  EXPECT_EQ(port.exchange("AVR", 100), "");
  EXPECT_EQ(port.exchange("AVR", 100), "");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(port.exchange("AVR"), "i78m165r1005\r\n");
}

TEST(SimPty, StrictBaudIgnoresCommandsAtAnotherRate) {
  ServerOptions options = fast();
  options.strict_baud = true;
  PtyServer sim({}, options);
  ASSERT_TRUE(sim.start());
  Port port(sim.device_path(), B38400);
  EXPECT_EQ(port.exchange("AVR", 150), "");
  port.set_speed(B115200);
  EXPECT_EQ(port.exchange("AVR"), "i78m165r1005\r");
  ASSERT_EQ(sim.transcript().size(), 2u) << "the ignored command is still in the transcript";
}

TEST(SimPty, CablePulledAfterNCommands) {
  PtyServer sim({}, fast());
  Faults f;
  f.close_after = 2;
  sim.set_faults(f);
  ASSERT_TRUE(sim.start());
  std::string path = sim.device_path();
  Port port(path);
  EXPECT_EQ(port.exchange("AVR"), "i78m165r1005\r");
  EXPECT_EQ(port.exchange("AMD"), "VEMQ61115V(5-3)\r");
  // The third command finds the cable pulled: nothing comes back and the line hangs up.
  bool hangup = !port.send("AVR");
  EXPECT_EQ(port.receive(500, &hangup), "");
  EXPECT_TRUE(hangup);
  for (int i = 0; i < 50 && sim.running(); ++i) ::usleep(10 * 1000);
  EXPECT_FALSE(sim.running());
  EXPECT_EQ(sim.transcript().size(), 2u) << "the instrument never got the third command";
}

TEST(SimPty, PullCableFromTheTest) {
  PtyServer sim({}, fast());
  ASSERT_TRUE(sim.start());
  Port port(sim.device_path());
  EXPECT_EQ(port.exchange("AVR"), "i78m165r1005\r");
  sim.pull_cable();
  EXPECT_FALSE(sim.running());
  bool hangup = !port.send("AVR");
  EXPECT_EQ(port.receive(300, &hangup), "");
  EXPECT_TRUE(hangup);
}

TEST(SimPty, FaultsAndMemoryThroughTheServer) {
  test::TempDir dir;
  ServerOptions options = fast();
  options.transcript_file = dir.file("transcript.txt");
  PtyServer sim({}, options);
  ASSERT_TRUE(sim.start());
  Port port(sim.device_path());
  Faults f;
  f.error_commands = {"CFA"};
  sim.set_faults(f);
  EXPECT_EQ(port.exchange("ACFA").front(), '!');
  sim.set_faults({});
  sim.with_instrument([](Instrument& m) { m.set_crlf(true); });
  port.expect_crlf(true);
  EXPECT_EQ(port.exchange("ACFA123"), "OK\r\n");
  EXPECT_EQ(sim.get("CFA"), "123");
  EXPECT_NE(sim.get("CFA", Memory::nonvolatile), "123");
  EXPECT_EQ(port.exchange("A@@"), "OK\r\n");
  EXPECT_EQ(sim.commit_count(), 1);
  EXPECT_EQ(sim.get("CFA", Memory::nonvolatile), "123");
  sim.set("CFA", "7");
  sim.power_up();
  EXPECT_EQ(port.exchange("ACFA"), "123\r\n");
  ASSERT_TRUE(sim.wait_for_commands(4, 1000));
  std::string text = test::read_file_bytes(options.transcript_file);
  EXPECT_NE(text.find("\tACFA\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\tA@@\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace qor::sim
