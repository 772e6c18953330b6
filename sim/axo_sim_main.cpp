// axo-sim: the simulated instrument on a pseudo-terminal (see --help).
#include <signal.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "sim/pty_server.h"
#include "sim/sim_options.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  qor::sim::SimOptions options;
  std::string error;
  if (!qor::sim::parse_sim_options(args, options, &error)) {
    std::cerr << "axo-sim: " << error << "\n" << qor::sim::sim_usage();
    return 2;
  }
  if (options.help) {
    std::cout << qor::sim::sim_usage();
    return 0;
  }

  // The signals are taken synchronously below, so the server thread never sees them.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  qor::sim::PtyServer server(options.instrument, options.server);
  server.set_faults(options.faults);
  if (!server.start(&error)) {
    std::cerr << "axo-sim: " << error << "\n";
    return 1;
  }
  std::cout << server.device_path() << std::endl;

  using Clock = std::chrono::steady_clock;
  bool was_connected = false;
  Clock::time_point closed_at{};
  for (;;) {
    timespec tick{0, 100 * 1000 * 1000};
    if (sigtimedwait(&ending, nullptr, &tick) > 0) break;
    if (!server.running()) break;  // cable pulled
    bool connected = server.connected();
    if (connected) {
      was_connected = true;
    } else if (was_connected) {
      was_connected = false;
      closed_at = Clock::now();
    }
    if (!connected && closed_at != Clock::time_point{} && options.linger_s >= 0 &&
        Clock::now() - closed_at > std::chrono::duration<double>(options.linger_s))
      break;
    if (connected) closed_at = Clock::time_point{};
  }
  server.stop();
  return 0;
}
