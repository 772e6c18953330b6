// axo-sim: the simulated instrument on a pseudo-terminal (see --help).
#include <signal.h>
#include <time.h>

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
  // Bad options exit with 2 and a failed start with 1, so a calling script can tell them apart.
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
  // Threads inherit the mask of their creator, so this must come before the server starts.
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  qor::sim::PtyServer server(options.instrument, options.server);
  server.set_faults(options.faults);
  if (!server.start(&error)) {
    std::cerr << "axo-sim: " << error << "\n";
    return 1;
  }
  // The flush matters when stdout is a pipe: a waiting parent gets the path before the loop
  // begins.
  std::cout << server.device_path() << std::endl;

  for (;;) {
    timespec tick{0, 100 * 1000 * 1000};
    // A timeout returns -1, so the checks below run about every 100 ms.
    if (sigtimedwait(&ending, nullptr, &tick) > 0) break;
    if (!server.running()) break;  // cable pulled
    auto closed_ms = server.closed_for_ms();
    // A negative linger_s disables this exit; with 2, the loop ends once closed_ms reaches 2000.
    if (options.linger_s >= 0 && closed_ms >= 0 && closed_ms >= options.linger_s * 1000) break;
  }
  server.stop();
  return 0;
}
