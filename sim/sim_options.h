// Command-line options of axo-sim; they mirror InstrumentConfig, Faults and ServerOptions.
#pragma once

#include <string>
#include <vector>

#include "sim/instrument.h"
#include "sim/pty_server.h"

namespace qor::sim {

struct SimOptions {
  InstrumentConfig instrument;
  ServerOptions server;
  Faults faults;
  double linger_s = 10.0;  // after the other side closes, serve this long for a reopen; negative: forever
  bool help = false;
};

// Parses argv[1..]; false with a message in *error for an unknown option or a bad value.
bool parse_sim_options(const std::vector<std::string>& args, SimOptions& out, std::string* error);
// Adds one fault: "silent", "silent-after=N", "drop=F", "garble=F", "error=CMD", "mute=CMD",
// "crlf", "close-after=N".
bool parse_fault(const std::string& fault_text, SimOptions& out, std::string* error);
// The --help text.
std::string sim_usage();

}  // namespace qor::sim
