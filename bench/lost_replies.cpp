// What a lost reply costs the sampling: get_reply("XC") against the simulated
// instrument paced at 115200 baud, on a clean line and on lines that lose 3 %
// and 10 % of the replies, in turns so that other load on the machine touches
// every line alike. A lost reply is one failed pass (the wait, 100 ms, the
// port reset) and the resend; the time the lossy line takes beyond what its
// exchanges take on the clean line, shared out over its failed passes, is the
// cost of one lost reply. Target: at most 1.2 times the failed pass.
//
//   bench_lost_replies [rounds] [seconds per line of a round]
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

struct Run {
  long exchanges = 0;
  long lost = 0;  // failed passes
  long empty = 0;
  double wall_s = 0;
};

Run run_exchanges(double seconds) {
  Run r;
  const std::int32_t waits = qor::rs232_get_wait_count();
  const double t0 = bench::now_s();
  double t = t0;
  while (t - t0 < seconds) {
    if (qor::get_reply(qor::AXO_XC, qor::RS232_MIN_TIMEOUT).empty()) ++r.empty;
    ++r.exchanges;
    t = bench::now_s();
  }
  r.wall_s = t - t0;
  r.lost = qor::rs232_get_wait_count() - waits;
  return r;
}

void set_drop(qor::sim::PtyServer& sim, double fraction) {
  qor::sim::Faults f;
  f.drop_fraction = fraction;
  sim.set_faults(f);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  qor::platform::set_settings_backend(qor::platform::make_memory_settings_backend());
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
  const double side_s = argc > 2 ? std::max(0.5, std::atof(argv[2])) : 3.0;

  std::set<int> sim_threads;
  auto sim = bench::start_sim(2.0, sim_threads);
  qor::platform::SerialPort port;
  if (!bench::connect(port, *sim)) return 1;
  // the failure dialog after a third pass without a reply in a row: Retry
  bench::answer_dialogs(1);
  // the version text, as the port chooser's probe reads it before every
  // identification: the reply the link's barrier after a lost reply expects
  qor::get_reply(qor::TMI_VR, qor::RS232_MIN_TIMEOUT);
  run_exchanges(0.2);  // warm up: the line's ordinary reply time
  // one failed pass as this machine runs it: three on a silent line, then Skip
  bench::answer_dialogs(2);
  qor::sim::Faults silent;
  silent.silent = true;
  sim->set_faults(silent);
  const double silent_t0 = bench::now_s();
  qor::get_reply(qor::AXO_XC, qor::RS232_MIN_TIMEOUT);
  const double measured_pass_ms = (bench::now_s() - silent_t0) * 1000.0 / 3;
  set_drop(*sim, 0);
  run_exchanges(0.5);  // the silent spell's owed replies waited out
  bench::answer_dialogs(1);

  const double fractions[] = {0.03, 0.1};
  std::vector<double> clean_rate;
  std::vector<double> rate[2], cost_ms[2];
  long lost_total[2] = {0, 0};
  long empty_total = 0;
  for (int i = 0; i < rounds; ++i) {
    set_drop(*sim, 0);
    const Run clean = run_exchanges(side_s);
    const double each_s = clean.wall_s / static_cast<double>(clean.exchanges);
    clean_rate.push_back(static_cast<double>(clean.exchanges) / clean.wall_s);
    empty_total += clean.empty;
    for (int k = 0; k < 2; ++k) {
      set_drop(*sim, fractions[k]);
      const Run lossy = run_exchanges(side_s);
      rate[k].push_back(static_cast<double>(lossy.exchanges) / lossy.wall_s);
      if (lossy.lost > 0) {
        const double extra_s = lossy.wall_s - static_cast<double>(lossy.exchanges) * each_s;
        cost_ms[k].push_back(1000.0 * extra_s / static_cast<double>(lossy.lost));
      }
      lost_total[k] += lossy.lost;
      empty_total += lossy.empty;
    }
  }
  set_drop(*sim, 0);

  const double failed_pass_ms = bench::failed_pass_ms();
  const double limit_ms = 1.2 * failed_pass_ms;
  std::printf("get_reply(\"XC\") at 115200 baud, %d rounds of %.1f s a line\n", rounds, side_s);
  bench::print_spread("clean line, samples/s", clean_rate, "%.1f");
  for (int k = 0; k < 2; ++k) {
    char label[64];
    std::snprintf(label, sizeof label, "drop %.2f, samples/s", fractions[k]);
    std::vector<double> ratio;
    for (std::size_t i = 0; i < rate[k].size(); ++i) ratio.push_back(rate[k][i] / clean_rate[i]);
    bench::print_spread(label, rate[k], "%.1f");
    std::snprintf(label, sizeof label, "drop %.2f / clean line", fractions[k]);
    bench::print_spread(label, ratio, "%.3f");
    std::snprintf(label, sizeof label, "drop %.2f, ms a lost reply", fractions[k]);
    const double median = bench::spread_of(cost_ms[k]).median;
    char tail[96];
    std::snprintf(tail, sizeof tail, " over %ld lost, target <= %.0f: %s", lost_total[k], limit_ms,
                  median <= limit_ms ? "PASS" : "MISS");
    bench::print_spread(label, cost_ms[k], "%.0f", tail);
  }
  std::printf("  failed pass, ms              %.0f (the wait %d, 100 ms and the port reset's 100 ms)\n",
              failed_pass_ms, qor::rs232_get_min_timeout_ms());
  std::printf("  failed pass here, ms         %.0f (three on a silent line)\n", measured_pass_ms);
  if (empty_total) std::printf("  exchanges given up           %ld\n", empty_total);
  port.close();
  return 0;
}
