#pragma once
// A serial line and its instrument on virtual time, for the tests of the
// link's reply rules. Linked in place of the platform's clock and serial port
// (tests/support/virtual/virtual_platform.cpp), it makes every sleep and wait
// of the program move a virtual millisecond clock instead of waiting, so a
// schedule of a few seconds runs in microseconds and replays exactly.
//
// The instrument answers the commands it receives in order, one reply each:
// - a command's reply starts plan.delay_ms after the command arrives, or,
//   when an earlier reply has not gone out whole by then, plan.queued_ms after
//   that reply's last byte (it catches up after a slow reply), but never
//   sooner than plan.floor_ms after the command (a fixed latency on the way);
// - the reply goes out in pieces with gaps between them (no more pieces
//   than it has characters, so its first byte comes first), ends in CR, and
//   with plan.lf_after_ms >= 0 an LF follows that long after the CR;
// - a lost reply (plan.lost) never reaches the line; nor does a reply whose
//   last byte would come more than a second after its command.
// Bytes that arrive while the port is closed are lost, as on a real port;
// bytes that arrive while it is open wait in its input until read.
//
// Commands go out at the moment they are written (their own wire time is
// left out). The responder says what the instrument answers (nullopt: it does
// not, as for another bus address); the planner how the reply goes out.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qor::test::vline {

struct Plan {
  double delay_ms = 2;          // command arrived to the reply's first byte, instrument idle
  double queued_ms = 2;         // end of the reply before to this one's first byte, when queued
  double floor_ms = 0;          // command arrived to the first byte at the soonest, queued or not
  bool lost = false;            // the reply never reaches the line
  std::vector<double> gaps_ms;  // the reply in gaps_ms.size() + 1 pieces, a gap after each but the last
  double lf_after_ms = -1;      // CR LF with the LF this long after the CR; negative: CR alone
};

// The instrument's answer to one command line (bus address included, LF
// removed), without its line end; nullopt: no reply.
using Responder = std::function<std::optional<std::string>(const std::string& line, double now_ms)>;
// How the reply to the index-th command (0 first) goes out.
using Planner = std::function<Plan(std::size_t index, const std::string& line)>;

struct Command {
  double at_ms = 0;
  std::string line;
  std::optional<std::string> answer;  // what the instrument answered, delivered or not
  bool delivered = false;             // its CR reached the line (the port may have been closed)
  double first_ms = 0;                // its first byte, and its CR, on the line
  double cr_ms = 0;
  std::size_t lost_while_closed = 0;  // bytes of it that came while the port was closed
};

class Line {
 public:
  // Starts afresh at a virtual time of start_ms: nothing on the line, no
  // events, the port closed.
  void reset(Responder responder, Planner planner, double start_ms = 1000);

  double now() const { return now_ms_; }
  // Moves the clock on to t (never back), delivering what falls due; events
  // due by then run when run_events is set.
  void advance_to(double t, bool run_events);
  // The next time something happens on the line (a delivery or an event)
  // after now; a large number when nothing will.
  double next_due() const;

  // An action at a virtual time, run by the first wait or pump that reaches
  // it (a close request, a change of the instrument's plans).
  void at(double t, std::function<void()> action);
  void run_due_events();
  // How many events have run since the reset.
  std::size_t events_run() const { return events_run_; }

  // The port's side.
  void open();
  void close();
  bool is_open() const { return open_; }
  void write(const std::string& bytes);
  std::string read();
  bool input_waiting() const { return !input_.empty(); }
  std::int32_t baud = 115200;
  // A port that cannot be opened (the cable pulled, the adapter gone).
  bool unplugged = false;

  const std::vector<Command>& commands() const { return commands_; }
  // The log of what happened, one line each, for a failing schedule's report.
  const std::vector<std::string>& log() const { return log_; }
  void note(const std::string& text);

 private:
  void deliver_until(double t);
  Responder responder_;
  Planner planner_;
  double now_ms_ = 0;
  bool open_ = false;
  std::string input_;
  std::string pending_command_;
  double transmitter_free_ms_ = 0;
  struct OnWire {
    std::string bytes;
    std::size_t command = 0;  // the index of the command they answer
  };
  std::multimap<double, OnWire> on_wire_;  // bytes and when they reach the port
  std::multimap<double, std::function<void()>> events_;
  std::size_t events_run_ = 0;
  std::vector<Command> commands_;
  std::vector<std::string> log_;
};

// The one line the virtual platform serves.
Line& line();

}  // namespace qor::test::vline
