// What a doubt costs the exchange after it, against the simulated instrument
// paced at 115200 baud at bus address A, in turns so that other load on the
// machine touches every case alike:
//   - one reply lost and the resend answered: that exchange and the next
//     command's, beyond two clean exchanges and the failed pass (the wait,
//     100 ms and the port reset's 100 ms). Target: at most one barrier
//     exchange ("ID" or "VR", whichever is slower) plus 10 ms.
//   - a command answered late every time (150, 300 and 600 ms more than
//     usual): once its first exchange has seen the latency, each exchange
//     beyond a clean one. Target: at most that latency plus one barrier exchange.
//
//   bench_doubt_costs [rounds] [exchanges per case of a round]
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "link/axo_commands.h"
#include "link/rs232.h"
#include "link/tmi_commands.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"

namespace {

// One exchange of the command, ms; empty replies are counted in *empty.
double timed_ms(const std::string& command, long* empty) {
  const double t0 = bench::now_s();
  if (qor::get_reply(command, qor::RS232_MIN_TIMEOUT).empty()) ++*empty;
  return (bench::now_s() - t0) * 1000.0;
}

double mean_ms(const std::string& command, int n, long* empty) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += timed_ms(command, empty);
  return sum / n;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  qor::platform::set_settings_backend(qor::platform::make_memory_settings_backend());
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int per_case = argc > 2 ? std::max(2, std::atoi(argv[2])) : 20;

  std::set<int> sim_threads;
  auto sim = bench::start_sim(2.0, sim_threads);
  qor::platform::SerialPort port;
  if (!bench::connect(port, *sim)) return 1;
  // the failure dialog, should a pass fail three times in a row: Retry
  bench::answer_dialogs(1);
  long empty = 0;
  // the version text, as the port chooser's probe reads it: the barrier's known reply
  qor::get_reply(qor::TMI_VR, qor::RS232_MIN_TIMEOUT);
  mean_ms(qor::AXO_XC, per_case, &empty);  // warm up

  const double failed_pass_ms = bench::failed_pass_ms();
  const double latencies_ms[] = {150, 300, 600};
  constexpr int k_slow = sizeof latencies_ms / sizeof latencies_ms[0];
  std::vector<double> clean, barrier, after_resend, slow_first[k_slow], slow_each[k_slow];
  for (int r = 0; r < rounds; ++r) {
    sim->set_faults({});
    const double clean_ms = mean_ms(qor::AXO_XC, per_case, &empty);
    const double barrier_ms =
        std::max(mean_ms(qor::AXO_ID, per_case, &empty), mean_ms(qor::TMI_VR, per_case, &empty));
    clean.push_back(clean_ms);
    barrier.push_back(barrier_ms);

    std::vector<double> extra;
    for (int i = 0; i < per_case; ++i) {
      qor::sim::Faults f;
      f.drop_reply_to = 1;
      sim->set_faults(f);
      const double resent_ms = timed_ms(qor::AXO_XC, &empty);  // lost, then resent and answered
      extra.push_back(resent_ms + timed_ms(qor::AXO_XC, &empty) - 2 * clean_ms - failed_pass_ms);
    }
    after_resend.push_back(bench::spread_of(extra).median);

    for (int k = 0; k < k_slow; ++k) {
      qor::sim::Faults f;
      f.slow_commands[qor::AXO_XC] = latencies_ms[k];
      sim->set_faults(f);
      slow_first[k].push_back(timed_ms(qor::AXO_XC, &empty) - clean_ms);
      slow_each[k].push_back(mean_ms(qor::AXO_XC, per_case, &empty) - clean_ms);
      // answered in time again, the command's wait is its least again: the next case learns anew
      sim->set_faults({});
      mean_ms(qor::AXO_XC, 2, &empty);
    }
  }
  sim->set_faults({});

  const double barrier_median = bench::spread_of(barrier).median;
  std::printf("get_reply(\"XC\") at 115200 baud, address A, %d rounds of %d exchanges a case\n", rounds,
              per_case);
  bench::print_spread("clean exchange, ms", clean, "%.1f");
  bench::print_spread("barrier exchange, ms", barrier, "%.1f");
  {
    const double limit = barrier_median + 10;
    char tail[96];
    std::snprintf(tail, sizeof tail, " target <= %.1f: %s", limit,
                  bench::spread_of(after_resend).median <= limit ? "PASS" : "MISS");
    bench::print_spread("resend and next, ms more", after_resend, "%.1f", tail);
  }
  for (int k = 0; k < k_slow; ++k) {
    char label[64];
    std::snprintf(label, sizeof label, "%.0f ms late, first, ms more", latencies_ms[k]);
    bench::print_spread(label, slow_first[k], "%.0f");
    std::snprintf(label, sizeof label, "%.0f ms late, each, ms more", latencies_ms[k]);
    const double limit = latencies_ms[k] + barrier_median;
    char tail[96];
    std::snprintf(tail, sizeof tail, " target <= %.0f: %s", limit,
                  bench::spread_of(slow_each[k]).median <= limit ? "PASS" : "MISS");
    bench::print_spread(label, slow_each[k], "%.1f", tail);
  }
  if (empty) std::printf("  exchanges given up           %ld\n", empty);
  port.close();
  return 0;
}
