#pragma once
// The simulated instrument on a pseudo-terminal as the link's port, identified
// once, for the configuration file tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/families.h"
#include "link/identify.h"
#include "link/rs232.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "sim/pty_server.h"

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
    platform::set_env_var("QOR_COM6", "");
    rs232_set_exit_flag(false);
  }
  static sim::ServerOptions options() {
    sim::ServerOptions o;
    o.pacing = false;
    return o;
  }
  // Starts the instrument on COM6 and identifies it.
  void start(sim::InstrumentConfig config = {}) {
    if (sim) port.close();
    sim = std::make_unique<sim::PtyServer>(config, options());
    ASSERT_TRUE(sim->start());
    platform::set_env_var("QOR_COM6", sim->device_path());
    port.set_port_number(6);
    std::int32_t family = static_cast<std::int32_t>(config.family);
    addressed = tmi_family_uses_address(family);
    rs232_bind(port, addressed ? std::string(1, config.address) : std::string());
    ASSERT_EQ(rs232_open(port, "115200"), "");
    rs232_set_exit_flag(false);
    tmi_get_data_ini(family, -1, 0, "", true, false);
    sim->clear_transcript();
  }
  // Commands received since the last clear, without the bus address (every
  // command of an addressed family carries one).
  std::vector<std::string> commands(bool strip_address = true) {
    std::vector<std::string> out;
    for (const auto& t : sim->transcript()) {
      std::string c = t.command;
      if (strip_address && addressed && c.size() > 1) c.erase(0, 1);
      out.push_back(c);
    }
    return out;
  }
  std::unique_ptr<sim::PtyServer> sim;
  platform::SerialPort port;
  bool addressed = false;
};

}  // namespace qor::test
