#pragma once
// The simulated instrument on a pseudo-terminal as the link's port, identified
// once, for the configuration file tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/connect.h"
#include "link/families.h"
#include "link/rs232.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "sim/pty_server.h"
#include "support/sim_port.h"

namespace qor::test {

inline sim::InstrumentConfig family_config(sim::Family family, const std::string& vr = "") {
  sim::InstrumentConfig c;
  c.family = family;
  c.vr = vr;
  return c;
}

inline sim::Faults error_faults(const std::vector<std::string>& commands) {
  sim::Faults f;
  f.error_commands = commands;
  return f;
}

inline sim::Faults silent_after_faults(int n) {
  sim::Faults f;
  f.silent_after = n;
  return f;
}

class ConfigSimTest : public ::testing::Test {
 protected:
  void TearDown() override {
    port.close();
    rs232_set_exit_flag(false);
  }
  // Starts the instrument on COM6 and identifies it.
  void start(sim::InstrumentConfig config = {}, SimOptions options = {}) {
    if (sim) port.close();
    sim = std::make_unique<SimPort>(6, config, options);
    std::int32_t family = static_cast<std::int32_t>(config.family);
    ASSERT_EQ(sim->connect(port, "115200"), "");
    tmi_get_data_ini(family, -1, 0, "", true, false);
    sim->clear_transcript();
  }
  // Commands received since the last clear, without the bus address (every
  // command of an addressed family carries one).
  std::vector<std::string> commands(bool strip_address = true) {
    return strip_address ? sim->commands_unaddressed() : sim->commands();
  }
  std::unique_ptr<SimPort> sim;
  platform::SerialPort port;
};

}  // namespace qor::test
