#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <string>
#include <thread>

#include "platform/environment.h"
#include "platform/serial_port.h"
#include "support/thread_sleeps.h"

namespace {

using qor::platform::SerialPort;

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The other end of a pseudo-terminal, standing in for an instrument.
class PtyPeer {
 public:
  PtyPeer() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master_);
    ::unlockpt(master_);
    slave_ = ::ptsname(master_);
    termios t{};
    ::tcgetattr(master_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
  }
  ~PtyPeer() { ::close(master_); }
  const std::string& device() const { return slave_; }
  void send(const std::string& s) { ASSERT_EQ(::write(master_, s.data(), s.size()), (ssize_t)s.size()); }
  std::string receive(int wait_ms = 500) {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    while (::poll(&p, 1, wait_ms) > 0) {
      char buf[256];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
      wait_ms = 20;
    }
    return out;
  }

 private:
  int master_ = -1;
  std::string slave_;
};

TEST(SerialPort, PortNumberNamesTheDeviceInItsVariable) {
  qor::platform::set_env_var("QOR_COM7", "/dev/some-device");
  EXPECT_EQ(qor::platform::serial_device_for_port(7), "/dev/some-device");
  qor::platform::set_env_var("QOR_COM7", "");
  EXPECT_EQ(qor::platform::serial_device_for_port(0), "");
  // Without a variable: the n-th device of the machine's list, none beyond it.
  const auto all = qor::platform::serial_devices();
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1], all[i]);
  if (!all.empty()) {
    EXPECT_EQ(qor::platform::serial_device_for_port(1), all[0]);
  }
  EXPECT_EQ(qor::platform::serial_device_for_port(static_cast<int>(all.size()) + 1), "");
}

TEST(SerialPort, ExchangesBytesUnchangedAndCountsInput) {
  PtyPeer peer;
  qor::platform::set_env_var("QOR_COM9", peer.device());
  SerialPort port;
  port.set_port_number(9);
  port.set_settings("115200,n,8,1");
  port.set_dtr_enable(true);
  port.set_rts_enable(true);
  ASSERT_TRUE(port.open()) << port.last_error();
  EXPECT_TRUE(port.is_open());

  ASSERT_TRUE(port.write(std::string("VR\n\0x", 5)));
  EXPECT_EQ(peer.receive(), std::string("VR\n\0x", 5));

  EXPECT_EQ(port.input_count(), 0);
  EXPECT_EQ(port.read_input(), "");
  peer.send("i12m150r1002\r");
  ASSERT_TRUE(port.wait_for_input(1000));
  ::usleep(20000);
  EXPECT_EQ(port.input_count(), 13);
  EXPECT_EQ(port.read_input(), "i12m150r1002\r");
  EXPECT_EQ(port.input_count(), 0);

  std::int32_t baud = 0;
  ASSERT_TRUE(port.actual_baud(baud));
  EXPECT_EQ(baud, 115200);
  port.close();
  EXPECT_FALSE(port.is_open());
  EXPECT_FALSE(port.actual_baud(baud));
  EXPECT_FALSE(port.write("x"));
  qor::platform::set_env_var("QOR_COM9", "");
}

TEST(SerialPort, ForcesARateTheSettingsTextDoesNotCarry) {
  PtyPeer peer;
  qor::platform::set_env_var("QOR_COM9", peer.device());
  SerialPort port;
  port.set_port_number(9);
  port.set_settings("9600,n,8,1");
  ASSERT_TRUE(port.open());
  std::int32_t baud = 0;
  ASSERT_TRUE(port.actual_baud(baud));
  EXPECT_EQ(baud, 9600);
  ASSERT_TRUE(port.force_baud(230400));
  ASSERT_TRUE(port.actual_baud(baud));
  EXPECT_EQ(baud, 230400);
  qor::platform::set_env_var("QOR_COM9", "");
}

TEST(SerialPort, WaitingForInputRestsAndEndsWhenInputComes) {
  PtyPeer peer;
  qor::platform::set_env_var("QOR_COM9", peer.device());
  SerialPort port;
  port.set_port_number(9);
  ASSERT_TRUE(port.open());
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(port.wait_for_input(30));
  const auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(25));
  clock_t c0 = clock();
  for (int i = 0; i < 20; ++i) port.wait_for_input(1);
  // 20 waits of a millisecond rest the processor rather than spinning.
  EXPECT_LT(static_cast<double>(clock() - c0) / CLOCKS_PER_SEC, 0.015);
  qor::platform::set_env_var("QOR_COM9", "");
}

TEST(SerialPort, WaitOnTheEventLoopEndsAtInputAnEventOrTheTime) {
  PtyPeer peer;
  qor::platform::set_env_var("QOR_COM9", peer.device());
  SerialPort port;
  port.set_port_number(9);
  ASSERT_TRUE(port.open());

  QCoreApplication::processEvents();  // what opening the port left to run

  // Nothing comes: the thread sleeps through, rather than waking every millisecond.
  const long slept = qor::test::thread_sleeps();
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(port.wait_for_input_or_events(60));
  EXPECT_GE(ms_since(t0), 59.5);
  EXPECT_LE(qor::test::thread_sleeps() - slept, 5);

  // A timer's event runs inside the wait and ends it.
  bool fired = false;
  QTimer::singleShot(5, [&] { fired = true; });
  t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(port.wait_for_input_or_events(5000));
  EXPECT_TRUE(fired);
  EXPECT_LT(ms_since(t0), 5000);

  // Input ends it and is there to read.
  std::thread instrument([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    peer.send("OK\r");
  });
  bool input = false;
  for (int i = 0; i < 5 && !input; ++i) input = port.wait_for_input_or_events(5000);
  instrument.join();
  EXPECT_TRUE(input);
  std::string got = port.read_input();
  while (got.find('\r') == std::string::npos && port.wait_for_input_or_events(1000)) got += port.read_input();
  EXPECT_EQ(got, "OK\r");
  qor::platform::set_env_var("QOR_COM9", "");
}

TEST(SerialPort, OpenFailsForAPortWithoutDeviceOrInUseAndSaysWhy) {
  qor::platform::set_env_var("QOR_COM31", "/dev/no-such-serial-device");
  SerialPort port;
  port.set_port_number(31);
  EXPECT_FALSE(port.open());
  EXPECT_FALSE(port.is_open());
  EXPECT_EQ(port.last_error(),
            "no such device /dev/no-such-serial-device: set QOR_COM31 to the serial device of COM31");
  qor::platform::set_env_var("QOR_COM31", "");

  PtyPeer peer;
  qor::platform::set_env_var("QOR_COM30", peer.device());
  SerialPort first;
  first.set_port_number(30);
  ASSERT_TRUE(first.open());
  SerialPort second;
  second.set_port_number(30);
  EXPECT_FALSE(second.open());
  EXPECT_EQ(second.last_error(), "in use by another program: " + peer.device());
  qor::platform::set_env_var("QOR_COM30", "");
}

TEST(SerialPort, OpenFailureReasons) {
  using qor::platform::serial_open_failure;
  EXPECT_EQ(serial_open_failure(4, "", ENOENT), "no such device: set QOR_COM4 to the serial device of COM4");
  EXPECT_EQ(serial_open_failure(2, "/dev/ttyS9", ENOENT),
            "no such device /dev/ttyS9: set QOR_COM2 to the serial device of COM2");
  // the owner's group, as the device file gives it (this file belongs to the process's group)
  char path[] = "/tmp/qor-serial-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::string text = serial_open_failure(1, path, EACCES);
  EXPECT_EQ(text.rfind("permission denied on " + std::string(path) + ": it belongs to the group ", 0), 0u)
      << text;
  EXPECT_NE(text.find("add your user to that group"), std::string::npos);
  ::unlink(path);
  EXPECT_EQ(serial_open_failure(1, "/dev/ttyUSB0", EBUSY), "in use by another program: /dev/ttyUSB0");
}

}  // namespace
