// Launch to the first sample: the program itself (axo_win, on the offscreen
// platform unless QT_QPA_PLATFORM names another) started as a child process
// against the axo-sim process answering at once (--processing-ms 0), timed
// from just before the exec to the simulator's receipt of the first sample
// query ("XC"), which it writes to its transcript file as each command comes;
// its reply takes one line's wire time more (well under a millisecond). Each
// launch is ended with SIGTERM, as a user's close is, before the next. The
// settings folder is new for the run and kept from launch to launch, as a
// user's is: the first launch, which finds the instrument from nothing, is
// printed apart, and the median of the others is held against the limit.
// Only COM1 is named (QOR_COM1); the scan finds the other port numbers among
// the machine's own serial devices, as it does for a user. "-nologo" leaves
// out the splash window, whose display time is a choice of its own.
//
//   bench_launch [launches after the first, default 7] [axo_win] [axo-sim]
//   (the programs default to the ones beside this build)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

constexpr double kLimitS = 0.6;
constexpr double kGiveUpS = 30;

// True when a whole transcript line past offset is the sample query, with or
// without its bus address; offset moves past the whole lines read.
bool sample_query_since(const std::string& transcript, std::streamoff& offset) {
  std::ifstream in(transcript, std::ios::binary);
  in.seekg(offset);
  std::string line;
  while (std::getline(in, line)) {
    if (in.eof()) break;  // not yet whole
    offset += static_cast<std::streamoff>(line.size() + 1);
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string command = line.substr(tab + 1);
    if (command == "XC" || (command.size() == 3 && command.compare(1, 2, "XC") == 0)) return true;
  }
  return false;
}

void end_child(pid_t pid) {
  ::kill(pid, SIGTERM);
  const double t0 = bench::now_s();
  while (::waitpid(pid, nullptr, WNOHANG) == 0) {
    if (bench::now_s() - t0 > kGiveUpS) {
      std::fprintf(stderr, "the program did not leave on SIGTERM\n");
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return;
    }
    ::usleep(10000);
  }
}

// Seconds from the exec to the first sample query; negative when none came.
double launch(const std::string& program, const std::string& transcript) {
  struct stat st {};
  std::streamoff offset = ::stat(transcript.c_str(), &st) == 0 ? st.st_size : 0;
  const double t0 = bench::now_s();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execl(program.c_str(), program.c_str(), "-nologo", static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  double took = -1;
  for (;;) {
    if (sample_query_since(transcript, offset)) {
      took = bench::now_s() - t0;
      break;
    }
    if (bench::now_s() - t0 > kGiveUpS || ::waitpid(pid, nullptr, WNOHANG) != 0) break;
    ::usleep(500);
  }
  end_child(pid);
  return took;
}

}  // namespace

int main(int argc, char** argv) {
  const int launches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string dir = bench::build_dir();
  const std::string program = argc > 2 ? argv[2] : dir + "/axo_win";
  const std::string sim_path = argc > 3 ? argv[3] : dir + "/axo-sim";

  char home_template[] = "/tmp/qor-launch-XXXXXX";
  if (!::mkdtemp(home_template)) return 1;
  const std::string home = home_template;
  ::mkdir((home + "/tmp").c_str(), 0700);
  ::mkdir((home + "/run").c_str(), 0700);
  const std::string transcript = home + "/transcript.txt";
  const bench::SimProcess sim = bench::start_sim_process(
      sim_path, {"--processing-ms", "0", "--linger", "-1", "--transcript", transcript});
  if (sim.device.empty()) {
    std::fprintf(stderr, "the simulator %s did not start\n", sim_path.c_str());
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("TMPDIR", (home + "/tmp").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
  for (const char* v : {"TMP", "TEMP", "TEMPDIR", "XDG_DOCUMENTS_DIR"}) unsetenv(v);
  setenv("QOR_COM1", sim.device.c_str(), 1);

  std::printf("launch to the first sample: %s -nologo against axo-sim --processing-ms 0 on %s (%s)\n",
              program.c_str(), sim.device.c_str(), std::getenv("QT_QPA_PLATFORM"));
  const double first = launch(program, transcript);
  std::printf("  first launch, settings new      %.3f s\n", first);
  std::vector<double> times;
  bool all_sampled = first >= 0;
  for (int i = 0; i < launches; ++i) {
    const double t = launch(program, transcript);
    if (t < 0) all_sampled = false;
    times.push_back(t < 0 ? kGiveUpS : t);
  }
  ::kill(sim.pid, SIGTERM);
  ::waitpid(sim.pid, nullptr, 0);
  const bench::Spread s = bench::spread_of(times);
  char tail[96];
  std::snprintf(tail, sizeof tail, " s   limit %.2f s   %s", kLimitS,
                all_sampled && s.median <= kLimitS ? "PASS" : "MISS");
  char label[64];
  std::snprintf(label, sizeof label, "median of %d launches", launches);
  bench::print_spread(label, times, "%.3f", tail);
  if (!all_sampled) std::printf("  (a launch took no sample within %.0f s)\n", kGiveUpS);
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return 0;
}
