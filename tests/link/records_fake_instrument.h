#pragma once
// A scripted instrument on a pseudo-terminal for the record services' tests:
// every command line the link sends is logged and answered by the test's
// reply function (the reply gets a CR appended). The port is opened through
// the platform's serial port (QOR_COM<n> names the terminal) and bound as the
// link's port, so the exchanges run through the real link and readers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/connect.h"
#include "link/families.h"
#include "link/rs232.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "sim/pty_server.h"
#include "support/sim_port.h"

namespace qor::test {

class FakeInstrument {
 public:
  using Handler = std::function<std::string(const std::string& command)>;

  explicit FakeInstrument(int port_number = 9) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    const std::string slave = ptsname(master_);
    // Keep a slave descriptor open so the terminal survives port resets.
    slave_keep_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(slave_keep_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_keep_, TCSANOW, &t);
    platform::set_env_var("QOR_COM" + std::to_string(port_number), slave);
    thread_ = std::thread([this] { serve(); });
    port_.set_port_number(static_cast<std::int16_t>(port_number));
    const std::string err = rs232_open(port_, "115200,n,8,1");
    EXPECT_EQ(err, "");
    rs232_bind(port_, "");
  }
  ~FakeInstrument() {
    stop_ = true;
    thread_.join();
    rs232_close_if_open(port_);
    ::close(slave_keep_);
    ::close(master_);
  }

  // The reply function for commands without a fixed reply (without one: "OK").
  void on(Handler h) {
    std::lock_guard<std::mutex> lock(mu_);
    handler_ = std::move(h);
  }
  // Fixed replies by command; a command without one gets "OK".
  void reply(const std::string& command, const std::string& answer) {
    std::lock_guard<std::mutex> lock(mu_);
    fixed_[command] = answer;
  }
  std::vector<std::string> log() {
    std::lock_guard<std::mutex> lock(mu_);
    return log_;
  }
  void clear_log() {
    std::lock_guard<std::mutex> lock(mu_);
    log_.clear();
  }
  // Commands received that `keep` accepts, in order.
  std::vector<std::string> sent_matching(const std::function<bool(const std::string&)>& keep) {
    std::vector<std::string> out;
    for (const auto& c : log())
      if (keep(c)) out.push_back(c);
    return out;
  }
  platform::SerialPort& port() { return port_; }

 private:
  void serve() {
    std::string buffer;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0) continue;
      char chunk[512];
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) continue;
      buffer.append(chunk, static_cast<std::size_t>(n));
      std::size_t eol;
      while ((eol = buffer.find('\n')) != std::string::npos) {
        const std::string command = buffer.substr(0, eol);
        buffer.erase(0, eol + 1);
        std::string answer;
        {
          std::lock_guard<std::mutex> lock(mu_);
          log_.push_back(command);
          const auto it = fixed_.find(command);
          if (it != fixed_.end())
            answer = it->second;
          else if (handler_)
            answer = handler_(command);
          else
            answer = "OK";
        }
        answer += "\r";
        std::size_t off = 0;
        while (off < answer.size()) {
          const ssize_t w = ::write(master_, answer.data() + off, answer.size() - off);
          if (w <= 0) break;
          off += static_cast<std::size_t>(w);
        }
      }
    }
  }

  int master_ = -1;
  int slave_keep_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  Handler handler_;
  std::map<std::string, std::string> fixed_;
  std::vector<std::string> log_;
  std::thread thread_;
  platform::SerialPort port_;
};

// Opens the link's port on the simulated AXO and identifies it.
inline void connect_simulator(SimPort& server, platform::SerialPort& port) {
  ASSERT_EQ(server.connect(port, "115200,n,8,1"), "");
  std::int32_t family = TM_TYPE_AXO;
  tmi_get_data_ini(family, -1, 0, "", true, false);
  ASSERT_EQ(tmi_get_tm_type(), TM_TYPE_AXO);
}

}  // namespace qor::test
