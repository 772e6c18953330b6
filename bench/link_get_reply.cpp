// Exchanges per second of get_reply("P4") against the simulated instrument
// paced at 115200 baud, as a fraction of what the wire allows for the bytes
// of each exchange, and the processor time the program's thread spends per
// exchange; then the share of one core the program takes while it waits for
// replies that come late.
//
//   bench_link_get_reply [exchanges]
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "link/rs232.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "platform/settings_store.h"
#include "sim/pty_server.h"

namespace {

double now_s() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The calling thread only: the simulator serves on a thread of its own.
double thread_cpu_s() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Run {
  int exchanges = 0;
  int empty = 0;
  double wall_s = 0;
  double cpu_s = 0;
  double wire_bytes = 0;  // command and reply, address and line ends included
};

Run run_exchanges(int n, const std::string& command, double timeout_ms) {
  Run r;
  const double cpu0 = thread_cpu_s();
  const double t0 = now_s();
  for (int i = 0; i < n; ++i) {
    const std::string reply = qor::get_reply(command, timeout_ms);
    if (reply.empty()) ++r.empty;
    r.wire_bytes +=
        static_cast<double>(qor::rs232_get_id_prefix().size() + command.size() + 1 + reply.size() + 1);
    ++r.exchanges;
  }
  r.wall_s = now_s() - t0;
  r.cpu_s = thread_cpu_s() - cpu0;
  return r;
}

// The same exchanges from a plain blocking client on the device: what the
// simulator's own pacing allows, for comparison.
double plain_client_rate(const std::string& device, int n) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
  if (fd < 0) return 0;
  termios t{};
  ::tcgetattr(fd, &t);
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B115200);
  ::cfsetospeed(&t, B115200);
  ::tcsetattr(fd, TCSANOW, &t);
  const double t0 = now_s();
  char buf[256];
  for (int i = 0; i < n; ++i) {
    if (::write(fd, "AP4\n", 4) != 4) break;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) break;
      const ssize_t got = ::read(fd, buf, sizeof buf);
      if (got <= 0 || buf[got - 1] == '\r') break;
    }
  }
  const double rate = n / (now_s() - t0);
  ::close(fd);
  return rate;
}

std::unique_ptr<qor::sim::PtyServer> start_sim(double processing_ms) {
  qor::sim::ServerOptions o;
  o.pacing = true;
  o.processing_ms = processing_ms;
  auto sim = std::make_unique<qor::sim::PtyServer>(qor::sim::InstrumentConfig{}, o);
  std::string error;
  if (!sim->start(&error)) {
    std::fprintf(stderr, "simulator: %s\n", error.c_str());
    std::exit(1);
  }
  return sim;
}

bool connect(qor::platform::SerialPort& port, const qor::sim::PtyServer& sim) {
  port.close();
  qor::platform::set_env_var("QOR_COM1", sim.device_path());
  port.set_port_number(1);
  qor::rs232_bind(port, "A");
  const std::string err = qor::rs232_open(port, "115200");
  if (!err.empty()) std::fprintf(stderr, "open: %s\n", err.c_str());
  return err.empty();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  qor::platform::set_settings_backend(qor::platform::make_memory_settings_backend());
  const int n = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
  constexpr double baud = 115200;
  constexpr double bits_per_byte = 10;  // start, 8 data, stop

  qor::platform::SerialPort port;
  {
    // Wire-limited: the simulated instrument answers as soon as the command is in.
    auto sim = start_sim(0.0);
    if (!connect(port, *sim)) return 1;
    run_exchanges(50, "P4", qor::RS232_MIN_TIMEOUT);  // warm up
    const Run r = run_exchanges(n, "P4", qor::RS232_MIN_TIMEOUT);
    const double per_exchange_wire_s = r.wire_bytes / r.exchanges * bits_per_byte / baud;
    const double rate = r.exchanges / r.wall_s;
    const double wire_rate = 1.0 / per_exchange_wire_s;
    std::printf("get_reply(\"P4\") at 115200 baud, %d exchanges, %.1f bytes on the wire each\n", r.exchanges,
                r.wire_bytes / r.exchanges);
    std::printf("  exchanges per second     %10.1f\n", rate);
    std::printf("  wire limit per second    %10.1f\n", wire_rate);
    std::printf("  fraction of wire limit   %10.1f %%\n", 100.0 * rate / wire_rate);
    std::printf("  CPU per exchange         %10.1f us (program's thread)\n", 1e6 * r.cpu_s / r.exchanges);
    std::printf("  CPU share while waiting  %10.1f %% of one core\n", 100.0 * r.cpu_s / r.wall_s);
    if (r.empty) std::printf("  empty replies            %10d\n", r.empty);
    port.close();
    const double plain = plain_client_rate(sim->device_path(), n);
    std::printf("  plain blocking client    %10.1f per second (%.1f %% of the wire limit)\n", plain,
                100.0 * plain / wire_rate);
  }
  {
    // Late replies: each one starts 300 ms after its command.
    auto sim = start_sim(300.0);
    if (!connect(port, *sim)) return 1;
    const int late_n = 10;
    const Run r = run_exchanges(late_n, "P4", 1000);
    std::printf("get_reply(\"P4\") with replies 300 ms late, %d exchanges\n", r.exchanges);
    std::printf("  wall time per exchange   %10.1f ms\n", 1e3 * r.wall_s / r.exchanges);
    std::printf("  CPU per exchange         %10.2f ms (program's thread)\n", 1e3 * r.cpu_s / r.exchanges);
    std::printf("  CPU share while waiting  %10.2f %% of one core\n", 100.0 * r.cpu_s / r.wall_s);
    if (r.empty) std::printf("  empty replies            %10d\n", r.empty);
  }
  port.close();
  return 0;
}
