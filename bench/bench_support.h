#pragma once
// What every benchmark needs: clocks, the processor time of this process's
// threads read from /proc, the paced simulator, the program's port on it, and
// a plain blocking client on the same device to measure against in the same
// run. Header only: each bench/*.cpp is a program of its own.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "link/rs232.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "platform/serial_port.h"
#include "sim/pty_server.h"

namespace bench {

constexpr double kBaud = 115200;
constexpr double kBitsPerByte = 10;  // start, 8 data, stop

inline double now_s() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline std::set<int> thread_ids() {
  std::set<int> out;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d)) {
      if (e->d_name[0] != '.') out.insert(std::atoi(e->d_name));
    }
    ::closedir(d);
  }
  return out;
}

// Time on a processor in seconds, first field of the thread's schedstat (ns).
inline double thread_run_s(int tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  double ns = 0;
  in >> ns;
  return ns * 1e-9;
}

inline int own_tid() { return static_cast<int>(::gettid()); }

// Processor time of every thread of this process but the excluded ones (the
// simulator's), Qt's helper threads included; threads that ended are lost.
inline double process_run_s(const std::set<int>& excluded) {
  double s = 0;
  for (const int tid : thread_ids())
    if (!excluded.count(tid)) s += thread_run_s(tid);
  return s;
}

// A number field ("name:  value ...") of a /proc status file; 0 when missing.
inline long status_field(const char* path, const std::string& name) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::atol(line.c_str() + name.size() + 1);
  }
  return 0;
}

// Voluntary context switches of the calling thread: how often it went to sleep.
inline long own_wakeups() { return status_field("/proc/thread-self/status", "voluntary_ctxt_switches"); }

inline long rss_kb() { return status_field("/proc/self/status", "VmRSS"); }

// Median, lowest and highest of a set of figures.
struct Spread {
  double median = 0, low = 0, high = 0;
};

inline Spread spread_of(std::vector<double> v) {
  Spread s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  s.low = v.front();
  s.high = v.back();
  const std::size_t n = v.size();
  s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  return s;
}

inline std::string spread_text(const Spread& s, const char* format) {
  char a[64], b[64], c[64];
  std::snprintf(a, sizeof a, format, s.median);
  std::snprintf(b, sizeof b, format, s.low);
  std::snprintf(c, sizeof c, format, s.high);
  return std::string(a) + " (" + b + " .. " + c + ")";
}

// "  label   median (low .. high) tail" on its own line.
inline void print_spread(const char* label, const std::vector<double>& values, const char* format,
                         const std::string& tail = "") {
  std::printf("  %-27s %s%s\n", label, spread_text(spread_of(values), format).c_str(), tail.c_str());
}

// Every dialog is answered with this button (1 Retry, 2 Skip).
inline void answer_dialogs(int button) {
  qor::platform::set_prompt_responder([button](const qor::platform::Prompt&) {
    qor::platform::PromptAnswer a;
    a.button = button;
    return a;
  });
}

// A failed pass as the link's rules give it, ms: the least wait at the port's
// rate, the 100 ms rest and the port reset's 100 ms.
inline double failed_pass_ms() { return qor::rs232_get_min_timeout_ms() + 200.0; }

// The simulator on its own thread, whose id goes into sim_threads.
inline std::unique_ptr<qor::sim::PtyServer> start_sim(double processing_ms, std::set<int>& sim_threads) {
  qor::sim::ServerOptions o;
  o.pacing = true;
  o.processing_ms = processing_ms;
  auto sim = std::make_unique<qor::sim::PtyServer>(qor::sim::InstrumentConfig{}, o);
  const std::set<int> before = thread_ids();
  std::string error;
  if (!sim->start(&error)) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    std::exit(1);
  }
  for (const int tid : thread_ids())
    if (!before.count(tid)) sim_threads.insert(tid);
  return sim;
}

// The build folder, the one above this benchmark's own: where axo_win and axo-sim are.
inline std::string build_dir() {
  char path[4096];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string self(path, static_cast<std::size_t>(n));
  self.erase(self.rfind('/'));  // the bench folder
  return self.substr(0, self.rfind('/'));
}

// The axo-sim program as a process of its own, started with these options
// ("--linger -1" keeps it through the program's closes); it writes its
// device path as its first line of output. An empty device when it did not start.
struct SimProcess {
  pid_t pid = -1;
  std::string device;
};

inline SimProcess start_sim_process(const std::string& path, const std::vector<std::string>& options) {
  SimProcess s;
  int out[2];
  if (::pipe(out) != 0) return s;
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& o : options) argv.push_back(const_cast<char*>(o.c_str()));
  argv.push_back(nullptr);
  s.pid = ::fork();
  if (s.pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    ::execv(path.c_str(), argv.data());
    std::_Exit(127);
  }
  ::close(out[1]);
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') s.device += c;
  ::close(out[0]);
  return s;
}

// Port 1 on the simulator at 115200 baud, bound to the link with address "A".
inline bool connect(qor::platform::SerialPort& port, const qor::sim::PtyServer& sim) {
  port.close();
  qor::platform::set_env_var("QOR_COM1", sim.device_path());
  port.set_port_number(1);
  qor::rs232_bind(port, "A");
  const std::string err = qor::rs232_open(port, "115200");
  if (!err.empty()) std::fprintf(stderr, "open: %s\n", err.c_str());
  return err.empty();
}

// A plain blocking client: writes "A" command LF, blocks until the reply's
// CR. It keeps its own descriptor on the device open for the whole run (the
// program's port stays open too and is idle while the client talks), so
// neither side's opening or closing is timed.
class PlainClient {
 public:
  explicit PlainClient(const std::string& device) : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY)) {
    if (fd_ < 0) return;
    termios t{};
    ::tcgetattr(fd_, &t);
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B115200);
    ::cfsetospeed(&t, B115200);
    ::tcsetattr(fd_, TCSANOW, &t);
  }
  ~PlainClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  PlainClient(const PlainClient&) = delete;
  PlainClient& operator=(const PlainClient&) = delete;
  bool ok() const { return fd_ >= 0; }

  // One exchange; false when the reply did not come within a second.
  bool exchange(const std::string& command) {
    const std::string line = "A" + command + "\n";
    if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
    char buf[256];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) return false;
      const ssize_t got = ::read(fd_, buf, sizeof buf);
      if (got <= 0) return false;
      if (buf[got - 1] == '\r') return true;
    }
  }

  // Exchanges per second over about the given time.
  double rate(const std::string& command, double seconds) {
    long n = 0;
    const double t0 = now_s();
    double t = t0;
    while (t - t0 < seconds) {
      if (!exchange(command)) break;
      ++n;
      t = now_s();
    }
    return n / (t - t0);
  }

 private:
  int fd_ = -1;
};

}  // namespace bench
