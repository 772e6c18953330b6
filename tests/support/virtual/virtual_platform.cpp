// The platform's clock and serial port on virtual time (support/virtual/virtual_line.h).
// Linked into a test program before the platform library, these definitions
// take the place of src/platform/clock.cpp and serial_port.cpp whole.
#include <QSerialPort>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <sstream>

#include "platform/clock.h"
#include "platform/serial_port.h"
#include "support/virtual/virtual_line.h"

namespace qor::test::vline {
namespace {

// Makes raw line bytes readable in the log: CR and LF get names, other control bytes and those
// from 0x7F up become two hex digits, so 0x15 shows as <15>. The cast to unsigned matters where
// char is signed, since a byte such as 0x80 would otherwise be negative and index outside the hex
// table.
std::string shown(const std::string& bytes) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>";
    } else if (u < 0x20 || u >= 0x7f) {
      out += std::string("<") + hex[u >> 4] + hex[u & 15] + ">";
    } else {
      out += c;
    }
  }
  return out;
}

std::string at_text(double t) {
  std::ostringstream s;
  s.precision(1);
  s << std::fixed << t;
  return s.str();
}

}  // namespace

Line& line() {
  static Line l;
  return l;
}

// With address 'A', "AID" gives "A" and "AXY" gives "<AXY>". The echo keeps the address, so the
// same command sent to two instruments gets two different replies. With address 0, "ID" has no
// special meaning and comes back as "<ID>".
std::optional<std::string> model_answer(char address, const std::string& line) {
  std::string command = line;
  if (address != 0) {
    if (line.empty() || line[0] != address) return std::nullopt;
    command = line.substr(1);
    if (command == "ID") return std::string(1, address);
  }
  if (command == "VR") return std::string(k_version_text);
  return "<" + line + ">";
}

// This is where the clock may go back. Events still queued are dropped without being run, and each
// instrument starts out free at time 0, so with the default start its first reply waits for its
// own delay alone.
void Line::reset(std::vector<Talker> talkers, double start_ms) {
  talkers_.clear();
  for (Talker& t : talkers) talkers_.push_back(TalkerState{std::move(t), 0});
  wire_busy_.clear();
  now_ms_ = start_ms;
  open_ = false;
  unplugged = false;
  baud = 115200;
  input_.clear();
  pending_command_.clear();
  on_wire_.clear();
  events_.clear();
  events_run_ = 0;
  commands_.clear();
  log_.clear();
}

void Line::reset(Responder responder, Planner planner, double start_ms) {
  reset(std::vector<Talker>{Talker{0, std::move(responder), std::move(planner)}}, start_ms);
}

void Line::note(const std::string& text) { log_.push_back(at_text(now_ms_) + " " + text); }

// Moves bytes due by t, inclusive, to the input or counts them as lost. It leaves the clock alone,
// which is why the log line uses the arrival time of the bytes. Equal times keep their insertion
// order in the multimap, so an LF booked after its CR stays behind it.
void Line::deliver_until(double t) {
  while (!on_wire_.empty() && on_wire_.begin()->first <= t) {
    const auto it = on_wire_.begin();
    const OnWire& w = it->second;
    Command& c = commands_[w.command];
    if (open_) {
      input_ += w.bytes;
      if (w.of_line) c.copies[w.copy].at_open_port += w.bytes.size();
    } else {
      c.lost_while_closed += w.bytes.size();
      if (w.of_line) c.copies[w.copy].lost_while_closed += w.bytes.size();
      log_.push_back(at_text(it->first) + " lost while closed: " + shown(w.bytes));
    }
    on_wire_.erase(it);
  }
}

// At each event the bytes due by then are delivered first and the clock is set before the action
// runs, so the action sees its own time. From 1000 to 1010 with an event at 1003, bytes up to 1003
// arrive, the event runs, then the rest arrive. An overdue event runs at the present time.
void Line::advance_to(double t, bool run_events) {
  if (t < now_ms_) t = now_ms_;
  // events change what is on the line, so the clock stops at each one due
  while (run_events && !events_.empty() && events_.begin()->first <= t) {
    const double e = std::max(now_ms_, events_.begin()->first);
    deliver_until(e);
    now_ms_ = e;
    run_due_events();
  }
  deliver_until(t);
  now_ms_ = t;
}

double Line::next_due() const {
  double next = std::numeric_limits<double>::max();
  if (!on_wire_.empty()) next = std::min(next, on_wire_.begin()->first);
  if (!events_.empty()) next = std::min(next, events_.begin()->first);
  return next;
}

void Line::at(double t, std::function<void()> action) { events_.emplace(t, std::move(action)); }

void Line::run_due_events() {
  while (!events_.empty() && events_.begin()->first <= now_ms_) {
    // The action is taken out of the queue before it runs, because it may itself add events or
    // reset the line. One it adds for now or earlier runs in this same loop.
    auto action = std::move(events_.begin()->second);
    events_.erase(events_.begin());
    ++events_run_;
    action();
  }
}

// Delivering before the flag changes charges bytes due up to this instant to the closed port.
// close() does the same the other way round: bytes due by then count as having reached the open
// port, even if nobody read them.
void Line::open() {
  deliver_until(now_ms_);
  open_ = true;
  input_.clear();
  note("open");
}

void Line::close() {
  deliver_until(now_ms_);
  if (!input_.empty()) note("unread at close: " + shown(input_));
  open_ = false;
  input_.clear();
  note("close");
}

double Line::book_wire(double t, double length) {
  // what has left the wire can no longer be in the way
  std::erase_if(wire_busy_, [this](const std::pair<double, double>& b) { return b.second < now_ms_; });
  for (bool moved = true; moved;) {
    moved = false;
    // bytes at one instant go out in the order they were booked: sharing the
    // other's first instant would put this reply's last byte after it
    for (const auto& [from, to] : wire_busy_) {
      if (from <= t + length && t < to) {
        t = to;
        moved = true;
      }
    }
  }
  wire_busy_.emplace_back(t, t + length);
  return t;
}

// Works out the whole reply at once and queues its bytes for later delivery. The command is not
// yet in commands_; index is the place write() will give it, and the queued bytes refer to it by
// that number.
void Line::receive(Command& c, std::size_t index) {
  TalkerState* talker = nullptr;
  for (TalkerState& s : talkers_) {
    // The first match in list order takes the line, so an instrument with address 0 hides those
    // listed after it.
    if (s.talker.address == 0 || (!c.line.empty() && c.line[0] == s.talker.address)) {
      talker = &s;
      break;
    }
  }
  if (!talker) return;
  c.received = true;
  c.talker = talker->talker.address;
  c.answer = talker->talker.responder ? talker->talker.responder(c.line, now_ms_) : std::nullopt;
  if (!c.answer) return;
  const Plan p = talker->talker.planner ? talker->talker.planner(index, c.line) : Plan{};
  c.plan = p;
  // one command at a time: its time to answer starts when the one before has gone out
  const double ready = std::max(now_ms_, talker->free_ms);
  if (p.lost) {
    // A lost reply books no wire time and adds no delay, so the instrument can start on the next
    // command at once.
    talker->free_ms = ready;
    return;
  }
  const std::string& text = *c.answer;
  // never more pieces than characters: an empty first piece would delay the reply's start
  const std::size_t pieces = std::min(p.gaps_ms.size() + 1, std::max<std::size_t>(text.size(), 1));
  std::vector<std::pair<double, std::string>> parts;  // ms after the first byte, bytes
  double offset = 0;
  std::size_t size = 0;
  for (std::size_t i = 0; i < pieces; ++i) {
    // Splits the text as evenly as whole characters allow: "V 4.07" in four pieces goes out as
    // "V", " 4", "." and "07" with the CR.
    const std::size_t from = text.size() * i / pieces;
    const std::size_t to = text.size() * (i + 1) / pieces;
    std::string part = text.substr(from, to - from);
    if (i == 0 && p.stray) part.insert(part.begin(), *p.stray);
    if (i + 1 == pieces && !p.unended) part += '\r';
    size += part.size();
    if (!part.empty()) parts.emplace_back(offset, std::move(part));
    if (i + 1 < pieces) offset += p.gaps_ms[i];
  }
  const bool lf = !p.unended && p.lf_after_ms >= 0;
  const double length = offset + (lf ? p.lf_after_ms : 0);
  // it holds the wire from its first byte to its last, gaps and late LF included
  const double start = book_wire(std::max(ready + p.delay_ms, now_ms_ + p.floor_ms), length);
  for (auto& [when, part] : parts) on_wire_.emplace(start + when, OnWire{std::move(part), index, 0, true});
  if (lf) on_wire_.emplace(start + length, OnWire{"\n", index, 0, false});
  c.first_ms = start;
  c.cr_ms = start + offset;
  c.last_ms = start + length;
  c.delivered = !p.unended;
  c.copies.push_back(Copy{start, c.cr_ms, size, 0, 0});
  talker->free_ms = c.last_ms;
  // The repeat arrives at a single instant, without the gaps or the stray byte, and its LF comes
  // together with its CR. The instrument stays busy until it is out.
  if (p.duplicate_after_ms >= 0 && !p.unended) {
    const double again = book_wire(c.last_ms + p.duplicate_after_ms, 0);
    on_wire_.emplace(again, OnWire{text + '\r', index, 1, true});
    if (lf) on_wire_.emplace(again, OnWire{"\n", index, 1, false});
    c.copies.push_back(Copy{again, again, text.size() + 1, 0, 0});
    c.last_ms = again;
    talker->free_ms = again;
  }
}

// Text without an LF is kept for the next call, so "AV" and then "R\n" make one command "AVR".
// Several lines in one write arrive at the same time and are answered in turn.
void Line::write(const std::string& bytes) {
  deliver_until(now_ms_);
  pending_command_ += bytes;
  std::size_t lf;
  while ((lf = pending_command_.find('\n')) != std::string::npos) {
    Command c;
    c.at_ms = now_ms_;
    c.line = pending_command_.substr(0, lf);
    pending_command_.erase(0, lf + 1);
    // A responder or planner must not write to the line itself, or two commands would get the same
    // index.
    const std::size_t index = commands_.size();
    receive(c, index);
    std::string what = "(no answer)";
    if (c.answer) {
      what = "\"" + shown(*c.answer) + "\"";
      if (c.plan.lost) {
        what += " lost";
      } else {
        if (c.plan.stray) what += " after " + shown(std::string(1, *c.plan.stray));
        what += " at " + at_text(c.first_ms) + ".." + at_text(c.cr_ms);
        if (c.plan.unended) what += " without a line end";
        // With a second copy last_ms holds the time of the repeat, so the LF is logged for single
        // replies only.
        if (c.cr_ms < c.last_ms && c.copies.size() == 1) what += ", LF " + at_text(c.last_ms);
        if (c.copies.size() > 1) what += ", again at " + at_text(c.copies[1].end_ms);
      }
    }
    const std::string to = c.talker != 0 ? std::string(" to ") + c.talker : "";
    log_.push_back(at_text(now_ms_) + " command " + std::to_string(index) + to + " \"" + c.line + "\" -> " +
                   what);
    commands_.push_back(std::move(c));
  }
}

std::string Line::read() {
  deliver_until(now_ms_);
  std::string out;
  out.swap(input_);
  if (!out.empty()) note("read \"" + shown(out) + "\"");
  return out;
}

}  // namespace qor::test::vline

namespace qor::platform {
namespace {

using test::vline::line;

std::function<std::uint32_t()>& source() {
  static std::function<std::uint32_t()> s;
  return s;
}

std::function<void(int)>& sleeper() {
  static std::function<void(int)> s;
  return s;
}

// A yield still moves the clock, so that a loop that polls without sleeping ends.
constexpr double k_yield_ms = 0.05;

// Waits up to ms for input on the line, the clock stopping when it comes;
// with run_events an event that runs ends the wait too, as a window event
// ends the platform's sleep.
bool wait_on_line(int ms, bool run_events) {
  test::vline::Line& l = line();
  const double end = l.now() + std::max(ms, 0);
  for (;;) {
    if (l.input_waiting()) return true;
    const double next = std::min(end, l.next_due());
    const std::size_t ran = l.events_run();
    l.advance_to(next, run_events);
    if (l.input_waiting()) return true;
    if (l.now() >= end || l.events_run() != ran) return false;
  }
}

}  // namespace

std::uint32_t raw_ms() {
  if (source()) return source()();
  // The step through 64 bits makes the counter wrap at 2^32, where converting a larger double
  // straight to 32 bits would be undefined.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(line().now())));
}

void set_raw_ms_source(std::function<std::uint32_t()> s) { source() = std::move(s); }

void set_sleep_source(std::function<void(int)> s) { sleeper() = std::move(s); }

// Events that fall due during a sleep stay queued until a pump or a pumping wait. An installed
// sleeper replaces the clock movement altogether.
void sleep_ms(int ms) {
  if (sleeper()) {
    sleeper()(ms);
    return;
  }
  line().advance_to(line().now() + (ms > 0 ? ms : k_yield_ms), false);
}

void pump_events() { line().run_due_events(); }

int ms_events_can_wait() { return 0; }

// Runs the full time even when events ran on the way, and wait_for_events(0) still runs what is
// due, whereas wait_pumping(0) does nothing.
bool wait_for_events(int ms) {
  line().advance_to(line().now() + std::max(ms, 0), true);
  return true;
}

void wait_pumping(int ms) {
  if (ms > 0) line().advance_to(line().now() + ms, true);
}

void request_timer_resolution_1ms() {}

std::vector<std::string> serial_devices() { return {"virtual"}; }

std::string serial_device_for_port(int n, const std::vector<std::string>&) {
  return serial_device_for_port(n);
}

std::string serial_device_for_port(int n) { return "virtual:COM" + std::to_string(n); }

std::string serial_open_failure(int, const std::string& device, int) { return "no such device " + device; }

namespace {
// Whether a port is open is decided by its address being in this set. All ports share the one
// line, so closing a port that is not in the set must leave the line alone.
std::set<const SerialPort*>& open_ports() {
  static std::set<const SerialPort*> ports;
  return ports;
}
}  // namespace

SerialPort::SerialPort() = default;

SerialPort::~SerialPort() { close(); }

// The rate is the leading number of the settings text, so "9600,n,8,1" gives 9600 and an empty
// text 0. A failed open leaves the port closed.
bool SerialPort::open() {
  close();
  last_error_.clear();
  if (line().unplugged) {
    last_error_ = serial_open_failure(port_number_, serial_device_for_port(port_number_), 0);
    return false;
  }
  open_ports().insert(this);
  // the rate of the settings text until one is forced
  line().baud = static_cast<std::int32_t>(std::strtol(settings_.c_str(), nullptr, 10));
  line().open();
  return true;
}

void SerialPort::close() {
  if (open_ports().erase(this) > 0) line().close();
}

bool SerialPort::is_open() const { return open_ports().count(this) > 0; }

// Pulling the cable makes writes fail but does not close the port: replies already on their way
// can still be read.
bool SerialPort::write(const std::string& bytes) {
  if (!is_open() || line().unplugged) return false;
  line().write(bytes);
  return true;
}

std::string SerialPort::read_input() { return is_open() ? line().read() : std::string(); }

void SerialPort::keep_device_list(bool on) { keep_devices_ = on; }

// Tells only whether there is input, not how many bytes. It delivers nothing itself, so a reply
// due at this very instant shows up after a read or a clock movement.
int SerialPort::input_count() { return is_open() && line().input_waiting() ? 1 : 0; }

bool SerialPort::wait_for_input(int ms) {
  if (!is_open()) return false;
  return wait_on_line(ms, false);
}

bool SerialPort::wait_for_input_or_events(int ms) {
  if (!is_open()) return false;
  return wait_on_line(ms, true);
}

bool SerialPort::actual_baud(std::int32_t& baud) {
  baud = is_open() ? line().baud : 0;
  return is_open();
}

// The rate is only recorded; delivery times do not depend on it.
bool SerialPort::force_baud(std::int32_t baud) {
  if (!is_open()) return false;
  line().baud = baud;
  return true;
}

}  // namespace qor::platform
