// The program's processor share while it waits for replies that come 60 ms
// late (the simulated instrument's processing time), with the default and
// with "Relaxed CPU", read from /proc: the share of a core of the program's
// thread and of all its threads but the simulator's, and how often its
// thread went to sleep. A window is shown, as in the program. A plain
// blocking client on the same device is the floor. The default's share of all
// the threads is held against the limit.
//
//   bench_wait_cpu [seconds per setting]
#include <QApplication>
#include <QLabel>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "link/rs232.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"

namespace {

struct Result {
  long exchanges = 0;
  long empty = 0;
  double wall_s = 0;
  double cpu_s = 0;
  double all_cpu_s = 0;
  long wakeups = 0;
};

template <class Exchange>
Result measure(double seconds, const std::set<int>& sim_threads, Exchange exchange) {
  Result r;
  const int tid = bench::own_tid();
  const double cpu0 = bench::thread_run_s(tid);
  const double all0 = bench::process_run_s(sim_threads);
  const long wake0 = bench::own_wakeups();
  const double t0 = bench::now_s();
  double t = t0;
  while (t - t0 < seconds) {
    if (!exchange()) ++r.empty;
    ++r.exchanges;
    t = bench::now_s();
  }
  r.wall_s = t - t0;
  r.cpu_s = bench::thread_run_s(tid) - cpu0;
  r.all_cpu_s = bench::process_run_s(sim_threads) - all0;
  r.wakeups = bench::own_wakeups() - wake0;
  return r;
}

// The share of a core of all the program's threads while waiting at its default setting.
constexpr double kLimitPercent = 1.0;

double all_percent(const Result& r) { return 100.0 * r.all_cpu_s / r.wall_s; }

void print(const char* title, const Result& r) {
  std::printf("  %-22s %6.1f ms an exchange  CPU %5.2f %% (thread)  %5.2f %% (all)  %7.0f sleeps/s%s\n",
              title, 1e3 * r.wall_s / r.exchanges, 100.0 * r.cpu_s / r.wall_s, all_percent(r),
              r.wakeups / r.wall_s, r.empty ? "  (empty replies)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  qor::platform::set_settings_backend(qor::platform::make_memory_settings_backend());
  const double seconds = argc > 1 ? std::max(0.5, std::atof(argv[1])) : 3.0;

  std::set<int> sim_threads;
  auto sim = bench::start_sim(60.0, sim_threads);
  bench::PlainClient plain(sim->device_path());
  qor::platform::SerialPort port;
  if (!plain.ok() || !bench::connect(port, *sim)) return 1;
  QLabel window("waiting");
  window.resize(300, 100);
  window.show();
  QApplication::processEvents();

  auto exchange = [] { return !qor::get_reply("P4", 1000).empty(); };
  std::printf("get_reply(\"P4\") with replies 60 ms late, %.1f s each\n", seconds);
  qor::rs232_load_relaxed_cpu();
  if (qor::rs232_get_relaxed_cpu()) qor::rs232_toggle_relaxed_cpu();
  const Result by_default = measure(seconds, sim_threads, exchange);
  print("default", by_default);
  qor::rs232_toggle_relaxed_cpu();
  print("\"Relaxed CPU\"", measure(seconds, sim_threads, exchange));
  qor::rs232_toggle_relaxed_cpu();
  print("plain blocking client", measure(seconds, sim_threads, [&] { return plain.exchange("P4"); }));
  port.close();
  std::printf("waiting at the default: %.2f %% of a core (all threads)   limit below %.1f %%   %s\n",
              all_percent(by_default), kLimitPercent,
              all_percent(by_default) < kLimitPercent && by_default.empty == 0 ? "PASS" : "MISS");
  return 0;
}
