#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "platform/serial_port.h"
#include "support/serial_lock.h"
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

  // The same rules over a list read before (a scan's).
  const std::vector<std::string> list{"/dev/ttyS0", "/dev/ttyUSB0"};
  qor::platform::set_env_var("QOR_COM2", "/dev/mapped");
  EXPECT_EQ(qor::platform::serial_device_for_port(1, list), "/dev/ttyS0");
  EXPECT_EQ(qor::platform::serial_device_for_port(2, list), "/dev/mapped");
  EXPECT_EQ(qor::platform::serial_device_for_port(3, list), "");
  EXPECT_EQ(qor::platform::serial_device_for_port(0, list), "");
  qor::platform::set_env_var("QOR_COM2", "");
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

// An open port holds the device's lock file; the end hooks, which an end at
// once runs before the process exits, close every port still open and so
// remove it. A port closed before is left as it is, and each opens again.
TEST(SerialPort, EndHooksCloseOpenPortsAndRemoveTheirLockFiles) {
  PtyPeer first_peer;
  PtyPeer second_peer;
  qor::platform::set_env_var("QOR_COM9", first_peer.device());
  qor::platform::set_env_var("QOR_COM10", second_peer.device());
  SerialPort first;
  first.set_port_number(9);
  SerialPort second;
  second.set_port_number(10);
  SerialPort closed_before;
  closed_before.set_port_number(10);
  ASSERT_TRUE(closed_before.open());
  closed_before.close();
  ASSERT_TRUE(first.open());
  ASSERT_TRUE(second.open());
  ASSERT_FALSE(qor::test::serial_lock_files(first_peer.device()).empty());
  ASSERT_FALSE(qor::test::serial_lock_files(second_peer.device()).empty());
  qor::platform::run_end_hooks();
  EXPECT_FALSE(first.is_open());
  EXPECT_FALSE(second.is_open());
  EXPECT_EQ(qor::test::serial_lock_files(first_peer.device()), std::vector<std::string>{});
  EXPECT_EQ(qor::test::serial_lock_files(second_peer.device()), std::vector<std::string>{});
  EXPECT_TRUE(first.open());
  EXPECT_TRUE(closed_before.open());
  closed_before.close();
  first.close();
  qor::platform::set_env_var("QOR_COM9", "");
  qor::platform::set_env_var("QOR_COM10", "");
}

// A port opened on a pseudo-terminal's far end, as port 9.
class SerialPortOnPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    qor::platform::set_env_var("QOR_COM9", peer.device());
    port.set_port_number(9);
    ASSERT_TRUE(port.open());
  }
  void TearDown() override { qor::platform::set_env_var("QOR_COM9", ""); }

  PtyPeer peer;
  SerialPort port;
};

TEST_F(SerialPortOnPeer, WaitingForInputRestsAndEndsWhenInputComes) {
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(port.wait_for_input(30));
  const auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(25));
  clock_t c0 = clock();
  for (int i = 0; i < 20; ++i) port.wait_for_input(1);
  // 20 waits of a millisecond rest the processor rather than spinning.
  EXPECT_LT(static_cast<double>(clock() - c0) / CLOCKS_PER_SEC, 0.015);
}

TEST_F(SerialPortOnPeer, WaitOnTheEventLoopEndsAtInputAnEventOrTheTime) {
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
}

// Waits on a device that keeps sending go without the event loop only within
// a frame of the caller's own event pump: a timer due meanwhile runs while the
// bytes still come, not when they stop.
TEST_F(SerialPortOnPeer, SteadyInputLeavesTheWindowsEventsNoLongerThanAFrame) {
  std::atomic<bool> stop{false};
  std::thread instrument([&] {
    for (int i = 0; i < 400 && !stop; ++i) {
      peer.send("0");
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  qor::platform::pump_events();
  const auto t0 = std::chrono::steady_clock::now();
  double fired_ms = -1;
  QTimer::singleShot(2, [&] { fired_ms = ms_since(t0); });
  std::size_t bytes = 0;
  while (fired_ms < 0 && ms_since(t0) < 2000) {
    if (port.wait_for_input_or_events(50)) bytes += port.read_input().size();
  }
  const double streamed_ms = ms_since(t0);
  stop = true;
  instrument.join();
  EXPECT_GE(fired_ms, 0);
  EXPECT_LT(fired_ms, 80) << bytes << " bytes taken in meanwhile";
  EXPECT_LT(streamed_ms, 300) << "the timer waited for the stream to end";
  EXPECT_GT(bytes, 0u);
}

// A reply comes in pieces, some taken in by the port object's own notifier
// while the event loop runs and some still waiting on the device: every byte
// comes out once and in order, and a line split between the two in one read
// (the link drops stale input with one read before it sends).
TEST_F(SerialPortOnPeer, InputInPiecesComesOutWholeAndInOrder) {
  QCoreApplication::processEvents();

  struct Case {
    const char* taken_in;
    const char* waiting;
    const char* first_read;
  };
  for (const Case& c : {Case{"12,", "-34\r", "12,-34\r"}, Case{"OK\r", "i12", "OK\r"}}) {
    SCOPED_TRACE(c.taken_in);
    peer.send(c.taken_in);
    // a frame after the last pump, the wait goes into the event loop, whose notifier takes the bytes in
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    bool taken = false;
    for (int i = 0; i < 50 && !taken; ++i) taken = port.wait_for_input_or_events(100);
    ASSERT_TRUE(taken);
    peer.send(c.waiting);
    const int all = static_cast<int>(std::strlen(c.taken_in) + std::strlen(c.waiting));
    for (int i = 0; i < 100 && port.input_count() < all; ++i) ::usleep(1000);
    ASSERT_EQ(port.input_count(), all);
    const std::string first = port.read_input();
    EXPECT_EQ(first, c.first_read);
    EXPECT_EQ(first + port.read_input(), std::string(c.taken_in) + c.waiting);
    EXPECT_EQ(port.input_count(), 0);
  }

  // over time, as the link reads a reply up to its line end
  std::thread instrument([&] {
    for (const char* piece : {"i12", "m150", "r1002", "\r"}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      peer.send(piece);
    }
  });
  std::string got;
  for (int i = 0; i < 200 && got.find('\r') == std::string::npos; ++i) {
    port.wait_for_input_or_events(100);
    got += port.read_input();
  }
  instrument.join();
  EXPECT_EQ(got, "i12m150r1002\r");
}

// A file made for one case of the table, with the mode it needs; removed after.
class ModeFile {
 public:
  explicit ModeFile(mode_t mode) {
    std::string path = (std::filesystem::temp_directory_path() / "qor-serial-XXXXXX").string();
    const int fd = ::mkstemp(path.data());
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
    path_ = path;
    ::chmod(path.c_str(), mode);
  }
  ~ModeFile() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Why a port cannot be opened, as the port chooser shows it. error 0: the
// port itself is opened on the device; else the reason for that system error.
TEST(SerialPort, OpenFailureSaysWhy) {
  PtyPeer peer;
  qor::platform::set_env_var("QOR_COM30", peer.device());
  SerialPort holder;  // keeps the pseudo-terminal in use
  holder.set_port_number(30);
  ASSERT_TRUE(holder.open());
  const ModeFile regular(0644);
  const ModeFile owner_only(0600);
  const ModeFile group_device(0660);
  const struct passwd* user = ::getpwuid(::geteuid());
  const struct group* group = ::getgrgid(::getegid());
  ASSERT_TRUE(user && group);
  const std::string hint = ": set QOR_COM29 to the serial device of COM29";
  struct Case {
    const char* what;
    std::string device;
    int error;
    std::string reason;
  };
  const Case cases[] = {
      {"no device for the port", "", ENOENT, "no such device" + hint},
      {"no such device", "/dev/no-such-serial-device", 0, "no such device /dev/no-such-serial-device" + hint},
      {"a regular file", regular.path(), 0, regular.path() + " is not a serial device" + hint},
      {"a device only its owner may use", owner_only.path(), EACCES,
       "permission denied on " + owner_only.path() + ": only its owner " + user->pw_name +
           " may read and write it"},
      {"a group device without the group's membership", group_device.path(), EACCES,
       "permission denied on " + group_device.path() + ": it belongs to the group " + group->gr_name +
           "; add your user to that group and log in again"},
      {"a device in use", peer.device(), 0, "in use by another program: " + peer.device()},
      {"a busy device", "/dev/ttyUSB0", EBUSY, "in use by another program: /dev/ttyUSB0"},
  };
  for (const Case& c : cases) {
    if (c.error != 0) {
      EXPECT_EQ(qor::platform::serial_open_failure(29, c.device, c.error), c.reason) << c.what;
      continue;
    }
    qor::platform::set_env_var("QOR_COM29", c.device);
    SerialPort port;
    port.set_port_number(29);
    EXPECT_FALSE(port.open()) << c.what;
    EXPECT_FALSE(port.is_open()) << c.what;
    EXPECT_EQ(port.last_error(), c.reason) << c.what;
  }
  qor::platform::set_env_var("QOR_COM29", "");
  qor::platform::set_env_var("QOR_COM30", "");
}

}  // namespace
