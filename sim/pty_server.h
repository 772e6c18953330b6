// The simulated instrument on a pseudo-terminal, served on its own thread.
//
//   qor::sim::PtyServer sim;                 // AXO, 115200 baud, pacing on
//   sim.set_pacing(false);                   // fast unit tests
//   ASSERT_TRUE(sim.start());
//   open sim.device_path() as a serial port, talk, then
//   sim.transcript()                         // every command, with its time in ms
//   sim.get("CFA", qor::sim::Memory::nonvolatile)
//
// Everything here may be called from any thread while the server runs; the model
// is guarded by one mutex. with_instrument() gives the model itself under that lock.
//
// Pacing: each reply starts after a short processing time plus the wire time of the
// command, and its characters then leave at the configured baud rate (10 bits each),
// so that throughput is what a real instrument at that rate allows. Each character is
// handed over at its own due time, counted from the command's arrival, never before it;
// a late wake-up does not delay the characters after it. Commits and rotor power changes
// add their own busy time (Instrument::last_busy_ms).
//
// The other side may close and reopen the device (a port reset does); the server keeps
// serving until stop(), pull_cable() or its destruction.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/instrument.h"

namespace qor::sim {

struct ServerOptions {
  bool pacing = true;
  double processing_ms = 2.0;   // time from a command's line end to the first reply character
  double lf_delay_ms = 0;       // a reply's LF after its CR comes this much later (a slow CR LF line)
  std::string link_path;        // when set: a symbolic link to the device made here (replacing an old link)
  std::string transcript_file;  // when set: emptied at start, then every command, "<ms>\t<command>" a line
  // Ignore commands while the line's baud rate (as the other side set it) is not the instrument's.
  bool strict_baud = false;
};

class PtyServer {
 public:
  explicit PtyServer(InstrumentConfig config = {}, ServerOptions options = {});
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Opens the pseudo-terminal and starts serving; false with a message in *error on failure.
  bool start(std::string* error = nullptr);
  // Stops serving and closes the device (the link is removed). Safe to call twice.
  void stop();
  bool running() const { return running_; }
  // The serial side's device path, such as /dev/pts/3; empty before start().
  const std::string& device_path() const { return device_path_; }
  // False from the moment the other side closes the device until it is opened again
  // (the line cannot tell "open" from "never opened yet": both read as true).
  bool connected() const { return connected_; }
  // How many times the other side has closed the device.
  int closes() const { return closes_; }
  // Milliseconds since the other side last closed the device; -1 while it is open or
  // before it was ever closed.
  std::int64_t closed_for_ms() const;

  // Cable pulled: the device is closed at once and the other side sees a hang-up.
  void pull_cable();

  void set_pacing(bool on);
  bool pacing() const;
  int baud() const;

  // The model under the server's lock.
  template <class F>
  auto with_instrument(F&& f) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(instrument_);
  }

  std::vector<TranscriptEntry> transcript() const;
  void clear_transcript();
  // Waits until at least n commands have arrived (counting from the start); false on time-out.
  bool wait_for_commands(std::size_t n, int timeout_ms) const;

  void set_faults(const Faults& faults);
  Faults faults() const;
  std::string get(const std::string& name, Memory memory = Memory::working) const;
  bool set(const std::string& name, const std::string& value, Memory memory = Memory::working);
  void commit();
  void power_up();
  int commit_count() const;

 private:
  void serve();
  // arrived_ns: when the line was read, on the steady clock in ns.
  void handle_line(const std::string& line, std::int64_t arrived_ns);
  bool write_reply(const std::string& bytes);
  bool line_baud_matches() const;
  void close_device();
  double elapsed_ms() const;

  mutable std::mutex mutex_;
  mutable std::condition_variable commands_cv_;
  Instrument instrument_;
  ServerOptions options_;
  std::string device_path_;
  int master_fd_ = -1;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> pull_requested_{false};
  std::atomic<bool> connected_{false};
  std::atomic<bool> pacing_{true};
  std::atomic<int> closes_{0};
  std::atomic<std::int64_t> closed_at_ms_{0};
  std::int64_t start_ns_ = 0;
};

}  // namespace qor::sim
