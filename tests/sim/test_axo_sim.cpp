// The axo-sim program as ./run starts it, and its options.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "sim/sim_options.h"
#include "support/prompt_script.h"
#include "test_port.h"

extern char** environ;

namespace qor::sim {
namespace {

const std::string kProgram = std::string(QOR_BINARY_DIR) + "/axo-sim";

// Owns one child process and the read end of a pipe that carries its standard output. The
// destructor kills and reaps a child that wait() has not already collected, so a test that leaves
// early through ASSERT leaves no process behind.
class SimProcess {
 public:
  explicit SimProcess(std::vector<std::string> args) {
    int out[2];
    // When no pipe can be made, pid_ and out_ stay -1 and the destructor has nothing to release.
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in the order they were added: the pipe's write end becomes
    // standard output, then the unused read end is closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    args.insert(args.begin(), kProgram);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change between here and the spawn.
    // The program name was inserted first for the same reason.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // A failed spawn may leave pid_ undefined, so it is put back to -1. The destructor's test for
    // a positive pid matters, since kill(-1) would signal every process the user may signal.
    if (posix_spawn(&pid_, kProgram.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    out_ = out[0];
  }
  ~SimProcess() {
    // After wait() has reaped the child, the system may give its pid to another process, so
    // exited_ prevents a signal to a stranger.
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }
  // Blocks until the child's output reaches end of file, so it suits only a run that ends by
  // itself, such as --help.
  std::string read_all() {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out_, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    return text;
  }
  // Reads byte by byte so that nothing after the newline is taken from the pipe. It blocks until
  // the line is complete, which also makes the test wait for the program to start.
  std::string first_line() {
    std::string line;
    char c;
    while (::read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // Exit status, or -1 when the program is still running after timeout_ms.
  int wait(int timeout_ms) {
    // Polls every 10 ms without blocking. A timeout of 0 still checks once, which the linger test
    // uses to ask whether the program is alive.
    for (int waited = 0; waited <= timeout_ms; waited += 10) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        // Death by a signal becomes 128 plus its number, as in a shell: SIGKILL, 9, gives 137. An
        // unhandled SIGTERM therefore cannot look like the clean exit status 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
};

bool have_program() { return ::access(kProgram.c_str(), X_OK) == 0; }

TEST(SimProgram, HelpExplainsEveryOption) {
  if (!have_program()) GTEST_SKIP() << "axo-sim not built";
  SimProcess sim({"--help"});
  std::string text = sim.read_all();
  // The output is drained before waiting, since a child blocked on a full pipe would not exit.
  EXPECT_EQ(sim.wait(5000), 0);
  for (const char* option : {"--family",
                             "--baud",
                             "--address",
                             "--vr",
                             "--crlf",
                             "--seed",
                             "--signal",
                             "--level",
                             "--period",
                             "--noise",
                             "--temperature",
                             "--password",
                             "--nvm",
                             "--link",
                             "--no-pacing",
                             "--processing-ms",
                             "--strict-baud",
                             "--transcript",
                             "--linger",
                             "--fault silent",
                             "silent-after=N",
                             "drop=F",
                             "garble=F",
                             "error=CMD",
                             "--fault crlf",
                             "close-after=N",
                             "--lf-delay",
                             "--reply-delay",
                             "silent-spell=N:MS"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
  SimProcess bad({"--frobnicate"});
  EXPECT_EQ(bad.wait(5000), 2);
}

TEST(SimProgram, ServesTheDeviceUntilTerminated) {
  if (!have_program()) GTEST_SKIP() << "axo-sim not built";
  test::TempDir dir;
  std::string link = dir.file("ttyAXO");
  std::string transcript = dir.file("transcript.txt");
  SimProcess sim({"--link", link, "--transcript", transcript, "--address", "C", "--vr", "i80m170r1010"});
  std::string path = sim.first_line();
  // rfind limited to position 0 matches only a prefix, so this checks that the line begins with
  // the pseudo-terminal directory.
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  {
    Port port(link);
    ASSERT_TRUE(port.is_open());
    // The simulator was given address C, so a line for A gets no reply. It must still appear in
    // the transcript, which is checked at the end.
    EXPECT_EQ(port.exchange("AVR", 200), "");
    EXPECT_EQ(port.exchange("CVR"), "i80m170r1010\r");
    EXPECT_EQ(port.exchange("CVR"), "i80m170r1010\r");
    ::kill(sim.pid(), SIGTERM);
    // The port is still open here, so the exit comes from the signal and not from the other side
    // closing.
    EXPECT_EQ(sim.wait(5000), 0);
  }
  struct stat st {};
  // lstat looks at the link itself. stat would also fail on a link left pointing at a vanished
  // device and so hide the leftover.
  EXPECT_NE(::lstat(link.c_str(), &st), 0) << "link removed on exit";
  EXPECT_NE(test::read_file_bytes(transcript).find("\tAVR\n"), std::string::npos);
}

TEST(SimProgram, EndsWhenTheOtherSideClosesAndStaysAway) {
  if (!have_program()) GTEST_SKIP() << "axo-sim not built";
  SimProcess sim({"--no-pacing", "--linger", "0.3"});
  std::string path = sim.first_line();
  {
    Port port(path);
    EXPECT_EQ(port.exchange("AVR"), "i78m165r1005\r");
  }
  // A reopen within the linger time (a port reset) is served.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  {
    Port port(path);
    EXPECT_EQ(port.exchange("AVR"), "i78m165r1005\r");
  }
  EXPECT_EQ(sim.wait(3000), 0);
}

// ./run starts it with "--linger -1": the port chooser opens and closes the device
// to probe it, and the user's Retry opens it again much later.
TEST(SimProgram, NegativeLingerServesEveryReopenUntilTerminated) {
  if (!have_program()) GTEST_SKIP() << "axo-sim not built";
  SimProcess lingering({"--no-pacing", "--linger", "0.3"});
  SimProcess staying({"--no-pacing", "--linger", "-1"});
  const std::string lingering_path = lingering.first_line();
  const std::string path = staying.first_line();
  for (const std::string* p : {&lingering_path, &path}) {
    Port probe(*p);
    EXPECT_EQ(probe.exchange("AVR"), "i78m165r1005\r") << *p;
  }
  // past the short linger, which the other simulator has ended on
  EXPECT_EQ(lingering.wait(3000), 0);
  // Together with the wait above, this leaves the device closed for longer than the 0.3 s that
  // ended the other simulator.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (int reopen = 0; reopen < 3; ++reopen) {
    Port port(path);
    ASSERT_TRUE(port.is_open()) << reopen;
    EXPECT_EQ(port.exchange("AVR"), "i78m165r1005\r") << reopen;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(staying.wait(0), -1) << "still serving";
  ::kill(staying.pid(), SIGTERM);
  EXPECT_EQ(staying.wait(5000), 0);
}

TEST(SimOptions, ParseAndReject) {
  SimOptions o;
  std::string error;
  ASSERT_TRUE(parse_sim_options({"--family",    "k95+",    "--baud",         "19200",
                                 "--no-pacing", "--fault", "drop=0.25",      "--fault",
                                 "error=CEA",   "--fault", "silent-after=3", "--signal",
                                 "sine",        "--noise", "high",           "--crlf",
                                 "--seed",      "42",      "--fault",        "silent-spell=5:4000",
                                 "--lf-delay",  "15",      "--reply-delay",  "250",
                                 "--linger",    "-1"},
                                o, &error))
      << error;
  EXPECT_EQ(o.instrument.family, Family::k95p);
  EXPECT_EQ(o.instrument.baud, 19200);
  EXPECT_FALSE(o.server.pacing);
  EXPECT_DOUBLE_EQ(o.faults.drop_fraction, 0.25);
  EXPECT_EQ(o.faults.error_commands, std::vector<std::string>{"CEA"});
  EXPECT_EQ(o.faults.silent_after, 3);
  EXPECT_EQ(o.instrument.signal, Signal::sine);
  EXPECT_EQ(o.instrument.noise, NoiseLevel::high);
  EXPECT_TRUE(o.instrument.crlf);
  EXPECT_EQ(o.instrument.seed, 42u);
  EXPECT_EQ(o.faults.silent_spell_after, 5);
  EXPECT_DOUBLE_EQ(o.faults.silent_spell_ms, 4000);
  EXPECT_DOUBLE_EQ(o.server.lf_delay_ms, 15);
  // --reply-delay is stored in processing_ms; there is no separate field for it in this check.
  EXPECT_DOUBLE_EQ(o.server.processing_ms, 250);
  EXPECT_LT(o.linger_s, 0);
  // The lists cover a missing value (--baud alone), a number out of range (drop=1.5 for a
  // fraction), a word where a number belongs, an unknown name, and a fault without its second part
  // (silent-spell=5 lacks the milliseconds).
  const std::vector<std::vector<std::string>> bad = {
      {"--family", "XYZ"},     {"--baud", "0"},       {"--baud"},          {"--address", "7"},
      {"--fault", "drop=1.5"}, {"--fault", "garble"}, {"--fault", "loud"}, {"--signal", "square"},
      {"--noise", "loud"},     {"--level", "abc"},    {"--unknown", "1"},  {"--fault", "silent-spell=5"},
      {"--lf-delay", "-1"},    {"--linger", "long"},
  };
  for (const auto& args : bad) {
    // Fresh options for each list, so no earlier list can influence the result.
    SimOptions x;
    EXPECT_FALSE(parse_sim_options(args, x, &error)) << args[0];
  }
}

}  // namespace
}  // namespace qor::sim
