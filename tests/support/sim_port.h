#pragma once
// The in-process simulator on a pseudo-terminal with a COM port number
// pointed at it, for every test that talks to a simulated instrument:
//
//   test::SimPort sim(4, config);             // serving; QOR_COM4 names it
//   ASSERT_EQ(sim.connect(port), "");         // the link's port bound and open
//   sim.transcript() ...                      // it is the server itself
//   sim.commands(), sim.count_sent("VR")      // what it was sent
//
// The family, rate and address come with the instrument's configuration,
// the faults and the serving with the options. Going away stops the server
// and clears QOR_COM<n>.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/rs232.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "sim/pty_server.h"

namespace qor::test {

struct SimOptions {
  sim::Faults faults;
  bool pacing = false;
  double processing_ms = 2.0;  // from a command's line end to the first reply character
  double lf_delay_ms = 0;      // a CR LF reply's LF this much after its CR
  bool strict_baud = false;    // commands ignored while the line runs at another rate
  std::string link_path;       // serve through a symbolic link made here, named by QOR_COM<n> at once
  bool start = true;           // false: serving begins at serve()
};

inline sim::InstrumentConfig sim_config(sim::Family family, char address = 'A', int baud = 0) {
  sim::InstrumentConfig c;
  c.family = family;
  c.address = address;
  c.baud = baud;
  return c;
}

// A family's name as a test's name may spell it, letters and digits only: "K95+" is "K95P".
inline std::string family_test_name(sim::Family family) {
  std::string n = sim::family_name(family);
  for (char& c : n)
    if (c == '+') c = 'P';
  return n;
}

class SimPort : public sim::PtyServer {
 public:
  explicit SimPort(int com, sim::InstrumentConfig config = {}, SimOptions options = {})
      : sim::PtyServer(config, server_options(options)), com_(com), config_(config), options_(options) {
    if (!options_.link_path.empty()) point_port_at(options_.link_path);
    if (options_.start) serve();
  }
  // A port number a newer simulator has taken over keeps pointing at that one.
  ~SimPort() {
    stop();
    const std::string name = "QOR_COM" + std::to_string(com_);
    if (!pointed_.empty() && platform::env_var(name) == pointed_) platform::set_env_var(name, "");
  }
  SimPort(const SimPort&) = delete;
  SimPort& operator=(const SimPort&) = delete;

  // Starts serving and points the port number at the device; false (and a
  // test failure) when the server cannot start.
  bool serve() {
    std::string error;
    if (!start(&error)) {
      ADD_FAILURE() << "simulator on COM" << com_ << ": " << error;
      return false;
    }
    set_faults(options_.faults);
    if (options_.link_path.empty()) point_port_at(device_path());
    return true;
  }
  int com() const { return com_; }

  // The commands received so far, in order, as the link sent them.
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    for (const auto& t : transcript()) out.push_back(t.command);
    return out;
  }
  // The same without the instrument's bus address before each (a family without one has none).
  std::vector<std::string> commands_unaddressed() const {
    std::vector<std::string> out = commands();
    if (!sim::family_uses_address(config_.family)) return out;
    for (std::string& c : out) {
      if (c.size() > 1 && c[0] == config_.address) c.erase(0, 1);
    }
    return out;
  }
  // How often the command (without the bus address) was received.
  std::size_t count_sent(const std::string& command) const {
    const auto c = commands_unaddressed();
    return static_cast<std::size_t>(std::count(c.begin(), c.end(), command));
  }

  // Opens the link's port on the simulator: its number set, bound to the
  // instrument's address (none for a family without one), opened at the
  // settings (empty: the family's rate), the exit flag cleared. Empty text or
  // the reason the port did not open.
  std::string connect(platform::SerialPort& port, const std::string& settings = "") {
    port.set_port_number(static_cast<std::int16_t>(com_));
    rs232_bind(port,
               sim::family_uses_address(config_.family) ? std::string(1, config_.address) : std::string());
    const int baud = config_.baud != 0 ? config_.baud : sim::family_baud(config_.family);
    const std::string error = rs232_open(port, settings.empty() ? std::to_string(baud) : settings);
    rs232_set_exit_flag(false);
    return error;
  }

 private:
  static sim::ServerOptions server_options(const SimOptions& options) {
    sim::ServerOptions o;
    o.pacing = options.pacing;
    o.processing_ms = options.processing_ms;
    o.lf_delay_ms = options.lf_delay_ms;
    o.strict_baud = options.strict_baud;
    o.link_path = options.link_path;
    return o;
  }
  void point_port_at(const std::string& path) {
    pointed_ = path;
    platform::set_env_var("QOR_COM" + std::to_string(com_), path);
  }

  int com_;
  sim::InstrumentConfig config_;
  SimOptions options_;
  std::string pointed_;
};

}  // namespace qor::test
