// get_reply("P4") against the simulated instrument paced at 115200 baud and
// answering as soon as a command is in, so the wire sets the pace. Rounds of
// the program's exchanges alternate with rounds of a plain blocking client on
// the same device; each round's ratio compares neighbours in time, so other
// load on the machine touches both sides alike. Prints the program's rate,
// the plain client's, the wire limit and their ratios (median and range over
// the rounds), and the processor time of the program's thread.
//
//   bench_link_get_reply [rounds] [seconds per side of a round]
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "link/rs232.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"

namespace {

struct Run {
  long exchanges = 0;
  long empty = 0;
  double wall_s = 0;
  double cpu_s = 0;
  double wire_bytes = 0;  // command and reply, address and line ends included
};

Run run_exchanges(double seconds, const std::string& command) {
  Run r;
  const int tid = bench::own_tid();
  const double cpu0 = bench::thread_run_s(tid);
  const double t0 = bench::now_s();
  double t = t0;
  while (t - t0 < seconds) {
    const std::string reply = qor::get_reply(command, qor::RS232_MIN_TIMEOUT);
    if (reply.empty()) ++r.empty;
    r.wire_bytes +=
        static_cast<double>(qor::rs232_get_id_prefix().size() + command.size() + 1 + reply.size() + 1);
    ++r.exchanges;
    t = bench::now_s();
  }
  r.wall_s = t - t0;
  r.cpu_s = bench::thread_run_s(tid) - cpu0;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  qor::platform::set_settings_backend(qor::platform::make_memory_settings_backend());
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;
  const double side_s = argc > 2 ? std::max(0.1, std::atof(argv[2])) : 0.25;

  std::set<int> sim_threads;
  auto sim = bench::start_sim(0.0, sim_threads);
  bench::PlainClient plain(sim->device_path());
  qor::platform::SerialPort port;
  if (!plain.ok() || !bench::connect(port, *sim)) return 1;
  run_exchanges(0.1, "P4");  // warm up

  std::vector<double> program, client, ratio, wire_ratio, cpu_us, cpu_share;
  Run total;
  for (int i = 0; i < rounds; ++i) {
    const Run r = run_exchanges(side_s, "P4");
    const double c = plain.rate("P4", side_s);
    const double rate = r.exchanges / r.wall_s;
    const double wire = 1.0 / (r.wire_bytes / r.exchanges * bench::kBitsPerByte / bench::kBaud);
    program.push_back(rate);
    client.push_back(c);
    ratio.push_back(rate / c);
    wire_ratio.push_back(rate / wire);
    cpu_us.push_back(1e6 * r.cpu_s / r.exchanges);
    cpu_share.push_back(100.0 * r.cpu_s / r.wall_s);
    total.exchanges += r.exchanges;
    total.empty += r.empty;
    total.wire_bytes += r.wire_bytes;
  }
  const double bytes = total.wire_bytes / total.exchanges;
  const double wire = bench::kBaud / (bench::kBitsPerByte * bytes);
  std::printf("get_reply(\"P4\") at 115200 baud, %d rounds of %.2f s a side, %.1f bytes on the wire each\n",
              rounds, side_s, bytes);
  bench::print_spread("program, exchanges/s", program, "%.1f");
  bench::print_spread("plain client, exchanges/s", client, "%.1f");
  std::printf("  wire limit, exchanges/s     %.1f\n", wire);
  bench::print_spread("program / plain client", ratio, "%.3f");
  bench::print_spread("program / wire limit", wire_ratio, "%.3f");
  std::vector<double> plain_wire;
  for (const double c : client) plain_wire.push_back(c / wire);
  bench::print_spread("plain client / wire limit", plain_wire, "%.3f");
  bench::print_spread("CPU per exchange, us", cpu_us, "%.1f", " (program's thread)");
  bench::print_spread("CPU share, % of a core", cpu_share, "%.1f");
  if (total.empty) std::printf("  empty replies               %ld\n", total.empty);
  port.close();
  return 0;
}
