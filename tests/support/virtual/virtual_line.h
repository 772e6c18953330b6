#pragma once
// A serial line and the instruments on it, on virtual time, for the tests of
// the link's reply rules. Linked in place of the platform's clock and serial
// port (tests/support/virtual/virtual_platform.cpp), it makes every sleep and
// wait of the program move a virtual millisecond clock instead of waiting, so
// a schedule of a few seconds runs in microseconds and replays exactly.
//
// An instrument promises only this: it answers the commands it receives in
// order, one reply each or none. Nothing about time is promised:
// - it handles one command at a time: a reply's first byte comes
//   plan.delay_ms after the later of the command's arrival and the previous
//   reply's last byte, never sooner than plan.floor_ms after the command (a
//   fixed latency on the way, as through a bridge), and however late;
// - the reply goes out in pieces with gaps between them (no more pieces
//   than it has characters, so its first byte comes first), ends in CR, and
//   with plan.lf_after_ms >= 0 an LF follows that long after the CR;
// - a reply may be lost, go out without its line end, carry a stray byte
//   just before it, or go out twice (plan).
// Several instruments may share the line, each at its own bus address with
// its own timing. They share one wire: a reply does not begin while another
// instrument's reply is on it (from its first byte to its last, late LF and
// gaps included), so their bytes never interleave.
// Bytes that arrive while the port is closed are lost, as on a real port;
// bytes that arrive while it is open wait in its input until read.
//
// Commands go out at the moment they are written (their own wire time is
// left out). The responder says what an instrument answers (nullopt: it does
// not); the planner how the reply goes out.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qor::test::vline {

struct Plan {
  double delay_ms = 2;             // the instrument free to the reply's first byte: its time to answer
  double floor_ms = 0;             // command arrived to the first byte at the soonest (a latency on the way)
  bool lost = false;               // the reply never reaches the line
  std::vector<double> gaps_ms;     // the reply in gaps_ms.size() + 1 pieces, a gap after each but the last
  double lf_after_ms = -1;         // CR LF with the LF this long after the CR; negative: CR alone
  bool unended = false;            // the reply's bytes go out without a line end
  double duplicate_after_ms = -1;  // the whole line again this long after its last byte; negative: once
  std::optional<char> stray;       // a byte (a control character) just before the reply's first
};

// The answer of an instrument of the model at a bus address (0: one without
// an address, answering every line) to one command line (address included,
// LF removed), without its line end: "VR" gets the one version text of the
// model (the same at every address), "ID" the instrument's own address, and
// every other command "<" + line + ">", a reply no other line has; nullopt
// for a line to another address.
inline constexpr const char* k_version_text = "V 4.07";
std::optional<std::string> model_answer(char address, const std::string& line);

// The instrument's answer to one command line (bus address included, LF
// removed), without its line end; nullopt: no reply.
using Responder = std::function<std::optional<std::string>(const std::string& line, double now_ms)>;
// How the reply to the index-th command on the line (0 first) goes out.
using Planner = std::function<Plan(std::size_t index, const std::string& line)>;

// An instrument on the line: it receives the lines that begin with its
// address (every line when the address is 0).
struct Talker {
  char address = 0;
  Responder responder;
  Planner planner;
};

// One copy of a reply line on the wire (a duplicated line has two).
struct Copy {
  double first_ms = 0;                // its first byte on the line
  double end_ms = 0;                  // its line end (CR) on the line, or its last byte when unended
  std::size_t size = 0;               // its bytes up to and with the CR (a late LF aside)
  std::size_t at_open_port = 0;       // of them, those that came while the port was open
  std::size_t lost_while_closed = 0;  // and those that came while it was closed
  // Its line end came and every byte of it reached the open port.
  bool whole_at_open_port(bool unended) const { return !unended && size > 0 && at_open_port == size; }
};

struct Command {
  double at_ms = 0;
  std::string line;
  char talker = 0;        // the address of the instrument that received it (0: none, or one without)
  bool received = false;  // an instrument received it
  std::optional<std::string> answer;  // what the instrument answered, delivered or not
  Plan plan;                          // how its reply went out
  bool delivered = false;             // its line end was put on the line (the port may have been closed)
  double first_ms = 0;                // its first byte, its CR and its last byte, on the line
  double cr_ms = 0;
  double last_ms = 0;
  std::size_t lost_while_closed = 0;  // bytes of it that came while the port was closed
  std::vector<Copy> copies;           // each copy of the reply line, the reply itself first
  // Its line (a copy of it) came whole to the open port by time t.
  bool answered_by(double t) const {
    for (const Copy& c : copies)
      if (c.whole_at_open_port(plan.unended) && c.end_ms <= t) return true;
    return false;
  }
};

class Line {
 public:
  // Starts afresh at a virtual time of start_ms with these instruments:
  // nothing on the line, no events, the port closed.
  void reset(std::vector<Talker> talkers, double start_ms = 1000);
  // One instrument that receives every line (its responder says which it answers).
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
  struct TalkerState {
    Talker talker;
    double free_ms = 0;  // the last byte of its last reply
  };
  struct OnWire {
    std::string bytes;
    std::size_t command = 0;  // the index of the command they answer
    std::size_t copy = 0;     // which copy of its line
    bool of_line = true;      // up to the line end (a late LF is not)
  };
  void deliver_until(double t);
  void receive(Command& c, std::size_t index);
  // The earliest time from t on when the wire is free for length ms, booked.
  double book_wire(double t, double length);
  std::vector<TalkerState> talkers_;
  std::vector<std::pair<double, double>> wire_busy_;  // from, to: one talker's reply on the wire
  double now_ms_ = 0;
  bool open_ = false;
  std::string input_;
  std::string pending_command_;
  std::multimap<double, OnWire> on_wire_;  // bytes and when they reach the port
  std::multimap<double, std::function<void()>> events_;
  std::size_t events_run_ = 0;
  std::vector<Command> commands_;
  std::vector<std::string> log_;
};

// The one line the virtual platform serves.
Line& line();

}  // namespace qor::test::vline
