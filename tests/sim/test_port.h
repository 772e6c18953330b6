// A serial port opened with plain POSIX calls, as a test's view of the simulator's device.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace qor::sim {

using Clock = std::chrono::steady_clock;

class Port {
 public:
  explicit Port(const std::string& path, speed_t speed = B115200) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return;
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    ::tcsetattr(fd_, TCSANOW, &tio);
  }
  ~Port() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool is_open() const { return fd_ >= 0; }
  void set_speed(speed_t speed) {
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    ::tcsetattr(fd_, TCSANOW, &tio);
  }
  bool send(const std::string& command) { return write_raw(command + "\n"); }
  bool write_raw(const std::string& bytes) {
    return ::write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }
  // Everything up to and including the first CR (and an LF right after it), or what came before the time-out.
  std::string receive(int timeout_ms, bool* hangup = nullptr) {
    std::string got;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < deadline) {
      pollfd pfd{fd_, POLLIN, 0};
      int r = ::poll(&pfd, 1, 5);
      if (r > 0 && (pfd.revents & POLLIN)) {
        char buf[256];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<std::size_t>(n));
        if (n <= 0 && hangup) *hangup = true;
        if (n <= 0) break;
      } else if (r > 0 && (pfd.revents & (POLLHUP | POLLERR))) {
        if (hangup) *hangup = true;
        break;
      }
      auto cr = got.find('\r');
      if (cr != std::string::npos && (cr + 1 < got.size() || !crlf_)) break;
    }
    return got;
  }
  std::string exchange(const std::string& command, int timeout_ms = 500) {
    send(command);
    return receive(timeout_ms);
  }
  void expect_crlf(bool on) { crlf_ = on; }

 private:
  int fd_ = -1;
  bool crlf_ = false;
};

}  // namespace qor::sim
