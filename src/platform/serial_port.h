#pragma once
// The serial port the link talks through: port number, settings text
// ("115200,n,8,1"), open and close, output, input and the count waiting,
// DTR and RTS, and the rate the device really runs at.
//
// Port number n (1 to 32) names a device: the one in the environment
// variable QOR_COM<n> when set, else the n-th serial port of this machine in
// the order of the device names.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSerialPort;

namespace qor::platform {

// Empty when port number n names no device.
std::string serial_device_for_port(int n);
// The same with the machine's serial ports already read (serial_devices).
std::string serial_device_for_port(int n, const std::vector<std::string>& devices);
// The machine's serial ports, sorted by device name.
std::vector<std::string> serial_devices();

// Why port n's device cannot be opened, from the system's error number:
// "no such device" (with the QOR_COM<n> hint; also when n names no device),
// "is not a serial device" (a file that is no terminal, with the hint),
// "permission denied" (with the group to join when the group may read and
// write the device, else that only its owner may), "in use by another
// program" (the device is locked or busy), else the system's text.
std::string serial_open_failure(int n, const std::string& device, int error_number);

class SerialPort {
 public:
  SerialPort();
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  std::int16_t port_number() const { return port_number_; }
  // Takes effect at the next open.
  void set_port_number(std::int16_t n) { port_number_ = n; }

  // Rate, parity letter (n, e, o, m, s), data bits, stop bits.
  const std::string& settings() const { return settings_; }
  void set_settings(const std::string& text) { settings_ = text; }

  void set_rts_enable(bool on) { rts_ = on; }
  void set_dtr_enable(bool on) { dtr_ = on; }
  void set_handshaking_none() {}  // the only handshaking this port offers
  void set_null_discard(bool on) { null_discard_ = on; }
  void set_parity_replace(const std::string& c) { parity_replace_ = c; }

  // While on, opens name the device from one reading of the machine's serial
  // ports, taken at the first open that needs it, rather than asking the
  // system at every open (a scan of all port numbers); off forgets it.
  void keep_device_list(bool on);

  // False when the device cannot be opened (the control's open failure);
  // the reason (serial_open_failure) is in last_error(). An open port holds
  // the device's lock file (LCK..<device> in the system's lock folder) until
  // it closes; the end hooks close every port still open, so an end at once
  // leaves none behind.
  bool open();
  void close();
  bool is_open() const;
  const std::string& last_error() const { return last_error_; }

  // Writes the bytes unchanged; false when the write failed.
  bool write(const std::string& bytes);
  // What has been received, empties the input; a line comes out whole as
  // far as it has come. Bytes after a line end may be left, in order, for
  // the next call.
  std::string read_input();
  int input_count();
  // Waits until input is waiting or ms milliseconds have passed, without
  // running the event loop; true when input is waiting.
  bool wait_for_input(int ms);
  // One sleep of the user-interface thread until input comes, a window or
  // timer event is due, or ms milliseconds have passed; the events run
  // meanwhile. True when input is waiting. Off that thread as wait_for_input.
  bool wait_for_input_or_events(int ms);

  // The rate in the device's line settings; false when the port is closed
  // or the settings cannot be read.
  bool actual_baud(std::int32_t& baud);
  // Forces the device's rate; false when it cannot be set.
  bool force_baud(std::int32_t baud);
  // The system's last error number, after a failed actual_baud or force_baud.
  int last_error_number() const { return last_errno_; }

 private:
  std::unique_ptr<QSerialPort> port_;
  std::int16_t port_number_ = 1;
  std::string settings_ = "9600,n,8,1";
  bool rts_ = false;
  bool dtr_ = false;
  bool null_discard_ = false;
  std::string parity_replace_ = "?";
  std::string last_error_;
  int last_errno_ = 0;
  bool keep_devices_ = false;
  std::optional<std::vector<std::string>> kept_devices_;
};

}  // namespace qor::platform
