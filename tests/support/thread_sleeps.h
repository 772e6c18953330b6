#pragma once
// How often the calling thread has gone to sleep (its voluntary context
// switches, from /proc): lets a test tell a wait that sleeps through from one
// that wakes every millisecond, without timing anything.
#include <fstream>
#include <string>

namespace qor::test {

inline long thread_sleeps() {
  std::ifstream in("/proc/thread-self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  }
  return 0;
}

}  // namespace qor::test
