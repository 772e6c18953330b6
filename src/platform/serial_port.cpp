#include "platform/serial_port.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QSerialPort>
#include <QSerialPortInfo>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "platform/text_qt.h"

namespace qor::platform {
namespace {

struct LineSettings {
  std::int32_t baud = 9600;
  QSerialPort::Parity parity = QSerialPort::NoParity;
  QSerialPort::DataBits data = QSerialPort::Data8;
  QSerialPort::StopBits stop = QSerialPort::OneStop;
};

// "rate,parity,data,stop"; fields that are missing or unreadable keep 9600,n,8,1.
LineSettings parse_settings(const std::string& text) {
  LineSettings s;
  std::vector<std::string> f;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    f.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  auto trimmed = [](std::string t) {
    t.erase(0, t.find_first_not_of(' '));
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
  };
  if (!f.empty()) {
    const std::string r = trimmed(f[0]);
    std::int32_t v = 0;
    if (std::from_chars(r.data(), r.data() + r.size(), v).ec == std::errc() && v > 0) s.baud = v;
  }
  if (f.size() > 1) {
    const std::string p = trimmed(f[1]);
    const char c = p.empty() ? 'n' : static_cast<char>(p[0] | 0x20);
    s.parity = c == 'e'   ? QSerialPort::EvenParity
               : c == 'o' ? QSerialPort::OddParity
               : c == 'm' ? QSerialPort::MarkParity
               : c == 's' ? QSerialPort::SpaceParity
                          : QSerialPort::NoParity;
  }
  if (f.size() > 2) {
    const std::string d = trimmed(f[2]);
    s.data = d == "5"   ? QSerialPort::Data5
             : d == "6" ? QSerialPort::Data6
             : d == "7" ? QSerialPort::Data7
                        : QSerialPort::Data8;
  }
  if (f.size() > 3) {
    const std::string t = trimmed(f[3]);
    s.stop = t == "2"     ? QSerialPort::TwoStop
             : t == "1.5" ? QSerialPort::OneAndHalfStop
                          : QSerialPort::OneStop;
  }
  return s;
}

std::int32_t speed_to_baud(speed_t sp) {
  switch (sp) {
    case B50:
      return 50;
    case B75:
      return 75;
    case B110:
      return 110;
    case B134:
      return 134;
    case B150:
      return 150;
    case B200:
      return 200;
    case B300:
      return 300;
    case B600:
      return 600;
    case B1200:
      return 1200;
    case B1800:
      return 1800;
    case B2400:
      return 2400;
    case B4800:
      return 4800;
    case B9600:
      return 9600;
    case B19200:
      return 19200;
    case B38400:
      return 38400;
    case B57600:
      return 57600;
    case B115200:
      return 115200;
    case B230400:
      return 230400;
    case B460800:
      return 460800;
    case B500000:
      return 500000;
    case B576000:
      return 576000;
    case B921600:
      return 921600;
    case B1000000:
      return 1000000;
    default:
      return 0;
  }
}

// The ports open now. An end at once closes them, so that no lock file of
// this process outlives it; the list itself is never destroyed, as a static
// port may close after every other static is gone.
std::vector<SerialPort*>& open_ports() {
  static auto* ports = new std::vector<SerialPort*>();
  return *ports;
}

void close_open_ports() {
  const std::vector<SerialPort*> ports = open_ports();  // each close takes itself off
  for (SerialPort* port : ports) port->close();
}

void note_open(SerialPort* port) {
  static bool hooked = false;
  if (!hooked) add_end_hook(close_open_ports);
  hooked = true;
  open_ports().push_back(port);
}

void note_closed(SerialPort* port) {
  std::vector<SerialPort*>& ports = open_ports();
  ports.erase(std::remove(ports.begin(), ports.end(), port), ports.end());
}

}  // namespace

std::vector<std::string> serial_devices() {
  std::vector<std::string> out;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    out.push_back(from_qstring(info.systemLocation()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string serial_device_for_port(int n, const std::vector<std::string>& devices) {
  if (n < 1) return {};
  const std::string mapped = env_var("QOR_COM" + std::to_string(n));
  if (!mapped.empty()) return mapped;
  if (static_cast<std::size_t>(n) > devices.size()) return {};
  return devices[static_cast<std::size_t>(n) - 1];
}

std::string serial_device_for_port(int n) {
  if (n < 1) return {};
  const std::string mapped = env_var("QOR_COM" + std::to_string(n));
  return mapped.empty() ? serial_device_for_port(n, serial_devices()) : mapped;
}

std::string serial_open_failure(int n, const std::string& device, int error_number) {
  const std::string var = "QOR_COM" + std::to_string(n);
  const std::string hint = "set " + var + " to the serial device of COM" + std::to_string(n);
  if (device.empty()) return "no such device: " + hint;
  switch (error_number) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return "no such device " + device + ": " + hint;
    case ENOTTY:
    case EISDIR:
      return device + " is not a serial device: " + hint;
    case EACCES:
    case EPERM: {
      std::string text = "permission denied on " + device;
      struct stat st {};
      if (::stat(device.c_str(), &st) != 0) return text;
      // joining the group helps only when the group may read and write the device
      if ((st.st_mode & S_IRGRP) != 0 && (st.st_mode & S_IWGRP) != 0) {
        const struct group* g = ::getgrgid(st.st_gid);
        const std::string name = g ? g->gr_name : std::to_string(st.st_gid);
        return text + ": it belongs to the group " + name + "; add your user to that group and log in again";
      }
      const struct passwd* p = ::getpwuid(st.st_uid);
      const std::string owner = p ? p->pw_name : std::to_string(st.st_uid);
      return text + ": only its owner " + owner + " may read and write it";
    }
    case EBUSY:
    case EAGAIN:
      return "in use by another program: " + device;
    default:
      return std::strerror(error_number) + std::string(": ") + device;
  }
}

SerialPort::SerialPort() : port_(std::make_unique<QSerialPort>()) {}

SerialPort::~SerialPort() { close(); }

bool SerialPort::open() {
  close();
  last_error_.clear();
  if (keep_devices_ && !kept_devices_) kept_devices_ = serial_devices();
  const std::string device = kept_devices_ ? serial_device_for_port(port_number_, *kept_devices_)
                                           : serial_device_for_port(port_number_);
  if (device.empty()) {
    last_error_ = serial_open_failure(port_number_, device, ENOENT);
    return false;
  }
  const LineSettings s = parse_settings(settings_);
  port_->setPortName(to_qstring(device));
  port_->setBaudRate(s.baud);
  port_->setParity(s.parity);
  port_->setDataBits(s.data);
  port_->setStopBits(s.stop);
  port_->setFlowControl(QSerialPort::NoFlowControl);
  if (!port_->open(QIODevice::ReadWrite)) {
    // The control's own error does not say why; opening the device directly does.
    const QSerialPort::SerialPortError qt_error = port_->error();
    errno = 0;
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    int why = errno;
    if (fd >= 0) {
      // it opens: a file that is no terminal, else the control found it locked by another program
      const bool terminal = ::isatty(fd) != 0;
      ::close(fd);
      why = !terminal ? ENOTTY : qt_error == QSerialPort::DeviceNotFoundError ? ENOENT : EBUSY;
    }
    last_error_ = serial_open_failure(port_number_, device, why);
    port_->clearError();
    return false;
  }
  // A pseudo-terminal has no modem lines; failing to set them is harmless.
  port_->setDataTerminalReady(dtr_);
  port_->setRequestToSend(rts_);
  port_->clearError();
  note_open(this);
  return true;
}

// Closing releases the device's lock file.
void SerialPort::close() {
  if (port_ && port_->isOpen()) port_->close();
  note_closed(this);
}

bool SerialPort::is_open() const { return port_ && port_->isOpen(); }

// The bytes go straight to the device (the descriptor is non-blocking); what
// it cannot take at once, and everything while the port object still holds
// earlier bytes, goes through the port object, whose write notifier
// completes it from the event loop without blocking here.
bool SerialPort::write(const std::string& bytes) {
  if (!is_open()) return false;
  std::size_t done = 0;
  if (port_->bytesToWrite() == 0) {
    const ssize_t n = ::write(static_cast<int>(port_->handle()), bytes.data(), bytes.size());
    if (n > 0) {
      done = static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    }
  }
  if (done == bytes.size()) return true;
  const qint64 rest = static_cast<qint64>(bytes.size() - done);
  return port_->write(bytes.data() + done, rest) == rest;
}

// What the port object's own notifier already took in, then the device read
// directly (the descriptor is non-blocking); its wait calls are avoided
// because every time-out there raises an error signal. Taken-in bytes that
// end a line are a whole reply, and the device is not read after them: what
// comes next waits there, readable, for the next call. A line split between
// the two comes out whole, so that dropping stale input drops all of it. The
// device is read again only when one read filled the buffer.
std::string SerialPort::read_input() {
  if (!is_open()) return {};
  std::string out;
  if (port_->bytesAvailable() > 0) {
    const QByteArray b = port_->readAll();
    out.assign(b.constData(), static_cast<std::size_t>(b.size()));
    if (!out.empty() && (out.back() == '\r' || out.back() == '\n')) return out;
  }
  const int fd = static_cast<int>(port_->handle());
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (static_cast<std::size_t>(n) < sizeof buf) break;
  }
  return out;
}

void SerialPort::keep_device_list(bool on) {
  keep_devices_ = on;
  if (!on) kept_devices_.reset();
}

int SerialPort::input_count() {
  if (!is_open()) return 0;
  int waiting = 0;
  if (::ioctl(static_cast<int>(port_->handle()), FIONREAD, &waiting) != 0) waiting = 0;
  return static_cast<int>(port_->bytesAvailable()) + waiting;
}

bool SerialPort::wait_for_input(int ms) {
  if (!is_open()) return false;
  if (port_->bytesAvailable() > 0) return true;
  pollfd p{static_cast<int>(port_->handle()), POLLIN, 0};
  if (::poll(&p, 1, std::max(ms, 0)) > 0 && (p.revents & POLLIN)) return true;
  // A device that hung up reports it at once and on every call: rest anyway.
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) ::usleep(static_cast<useconds_t>(std::max(ms, 0)) * 1000);
  return false;
}

bool SerialPort::wait_for_input_or_events(int ms) {
  if (!is_open()) return false;
  if (port_->bytesAvailable() > 0) return true;
  // Within a frame of the caller's own event pump, the device alone is waited
  // on: a reply on its way wakes a plain wait at a fraction of the event
  // loop's cost. Bytes still to be written need the loop's notifier.
  const int plain = std::min(ms, ms_events_can_wait());
  if (plain > 0 && port_->bytesToWrite() == 0) {
    if (wait_for_input(plain)) return true;
    ms -= plain;
    if (ms <= 0 || !is_open()) return false;
  }
  // The port object's own read notifier wakes the wait and takes the input in.
  if (!wait_for_events(ms)) return wait_for_input(ms);
  return is_open() && port_->bytesAvailable() > 0;
}

bool SerialPort::actual_baud(std::int32_t& baud) {
  baud = 0;
  last_errno_ = 0;
  if (!is_open()) return false;
  termios t{};
  if (::tcgetattr(static_cast<int>(port_->handle()), &t) != 0) {
    last_errno_ = errno;
    return false;
  }
  baud = speed_to_baud(cfgetospeed(&t));
  // Rates without a standard code are set through the driver's custom-rate call.
  if (baud == 0) baud = port_->baudRate();
  return true;
}

bool SerialPort::force_baud(std::int32_t baud) {
  last_errno_ = 0;
  if (!is_open()) return false;
  if (!port_->setBaudRate(baud)) {
    last_errno_ = static_cast<int>(port_->error());
    port_->clearError();
    return false;
  }
  return true;
}

}  // namespace qor::platform
