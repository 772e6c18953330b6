#include "link/rs232.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "link/axo_commands.h"
#include "link/settings_names.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/open_modals.h"
#include "platform/prompts.h"
#include "platform/serial_port.h"
#include "shared/gmb_prompt.h"
#include "shared/runtime.h"
#include "shared/settings.h"
#include "shared/text.h"
#include "shared/timing.h"

namespace qor {
namespace {

bool g_rs232_exit_flag = false;
// A send whose reply has not come yet. The instrument answers its commands in
// order, one reply each, so every line end answers the oldest of these (or a
// later one when the replies before it were lost).
struct OwedSend {
  std::string line;  // as sent: address prefix and command
  double sent_ms = 0;
  double wait_ms = 0;
  std::uint64_t exchange = 0;
};
// Every exchange (a get_reply, a probe, a send and wait of its own) is
// numbered; its sends carry the number.
std::uint64_t g_rs232_exchange = 0;
std::deque<OwedSend> g_rs232_owed_sends;
// Bytes of a reply whose line end has not come yet, and when its first byte came.
std::string g_rs232_partial;
double g_rs232_partial_from_ms = 0;
bool g_rs232_headless = false;        // the start of the line now coming was dropped: it is nobody's reply
bool g_rs232_cut_line_ended = false;  // a line that is nobody's reply has ended since this was cleared
bool g_rs232_after_cr = false;  // the last byte taken was a CR: an LF right after it belongs to that line end
bool g_rs232_crlf_seen = false;  // this line has ended a reply in CR LF: after a CR its LF may be on its way
bool g_rs232_cr_seen = false;  // this line has ended a reply in CR alone: a byte other than LF came after it
bool g_rs232_cr_unbroken = true;  // no port reset since the last byte taken
double g_rs232_last_line_end_ms = 0;
double g_rs232_last_read_ms = 0;
// The last exchange that was answered. Its sends still owed then were queued
// behind the reply it took, so the instrument answers them soon after it or
// never (their replies were lost).
std::uint64_t g_rs232_answered_exchange = 0;
double g_rs232_answered_from_ms = 0;  // when the reply it took began
// A reply that has not come this long after its send (or after its wait,
// when that is longer) is not coming.
constexpr double k_reply_lost_after_ms = 1000;
// A failed pass rests this long before the port is reset.
constexpr int k_pass_rest_ms = 100;
// How long after their sends the replies began that were the only ones owed
// and came within their waits, the latest few: what an ordinary reply time is
// on this line.
constexpr std::size_t k_reply_times_kept = 8;
std::deque<double> g_rs232_reply_times;
bool g_rs232_reopening = false;  // a port reset: the line and what it owes stay
bool g_rs232_write_failed = false;
std::string g_rs232_hidden_command;
bool g_rs232_gone_while_leaving = false;  // an exchange got no reply after a close request
// Leaving, the last exchange gave up though the instrument was heard (bytes
// came, but no reply the link could take): the next one to do so finds it gone.
bool g_rs232_gave_up_while_leaving = false;
std::uint64_t g_rs232_bytes_taken = 0;  // the bytes taken from the port so far, less the LFs of earlier CRs
bool g_rs232_last_reply_gave_up = false;
std::string g_rs232_id_prefix;
bool g_rs232_busy = false;
std::int32_t g_rs232_min_timeout_ms = 810;
std::int32_t g_rs232_wait_count = 0;
std::int32_t g_rs232_relaxed_cpu = 0;
std::int32_t g_rs232_baud = 9600;
platform::SerialPort* g_rs232_comm = nullptr;

constexpr char k_eol = '\n';

std::string closed_port_reply() { return "!" + rs232_port_name_safe() + " Not Open!"; }

// "Unable to open COMn" and, on the same line, why (no such device, permission, in use).
std::string unable_to_open(platform::SerialPort& port) {
  return "Unable to open " + rs232_port_name(port) + " (" + port.last_error() + ")";
}

std::string with_error_code(const std::string& message, int code) {
  return message + "\r\nError Code:" + std::to_string(code);
}

// One pause between polls: the thread sleeps until input or a window event
// comes or the deadline passes, and the events run. The relaxed setting first
// rests its milliseconds (events still run), so it polls no more often.
void pause_between_polls(double deadline, double now) {
  double left = deadline - now;
  if (g_rs232_relaxed_cpu > 0) {
    do_events_sleep(g_rs232_relaxed_cpu);
    left = deadline - ms_counter();
  }
  if (left > 0 && g_rs232_comm) g_rs232_comm->wait_for_input_or_events(static_cast<int>(std::ceil(left)));
}

// Leading decimal number of a settings text and the position after it (1-based).
std::int32_t leading_rate(const std::string& settings, std::int16_t& next) {
  std::int32_t sign = 1;
  const std::int32_t v = parse_long(settings, next, sign);
  return v;
}

bool gone() { return g_rs232_gone_while_leaving && platform::leave_requested(); }

// A reply line taken from the port.
struct TakenLine {
  std::string text;    // with its one line-end character
  bool whole = true;   // false: its start was dropped
  double from_ms = 0;  // when its first byte was taken
};
double g_rs232_taken_from_ms = 0;  // the first byte of the last reply take_reply gave

double lost_at(const OwedSend& s) { return s.sent_ms + std::max(s.wait_ms, k_reply_lost_after_ms); }

// Sends whose reply has not come by now are lost.
void forget_lost_sends(double now) {
  while (!g_rs232_owed_sends.empty() && now > lost_at(g_rs232_owed_sends.front()))
    g_rs232_owed_sends.pop_front();
}

void note_reply_time(double ms) {
  g_rs232_reply_times.push_back(ms);
  if (g_rs232_reply_times.size() > k_reply_times_kept) g_rs232_reply_times.pop_front();
}

// How long a reply took to begin after the send it answered, as far as the
// line shows it: the last reply's from the oldest send it may answer (an
// overestimate when that send's reply was lost).
double g_rs232_last_latency_ms = 0;

// When the replies queued behind the last one have come, or will not: on a
// line whose ordinary reply time is known, within it after that reply's end
// (twice the longest of the line's last replies that were the only ones owed,
// with room for the system's own delays). On a line that has not shown one
// (its replies all come later than their waits), the last reply's latency
// after the latest send, and the least wait more.
double queued_replies_done_at() {
  if (!g_rs232_reply_times.empty()) {
    const double longest = *std::max_element(g_rs232_reply_times.begin(), g_rs232_reply_times.end());
    return g_rs232_last_line_end_ms + 2 * longest + 10;
  }
  double latest = g_rs232_last_line_end_ms;
  if (!g_rs232_owed_sends.empty())
    latest = std::max(latest, g_rs232_owed_sends.back().sent_ms + g_rs232_last_latency_ms);
  return latest + g_rs232_min_timeout_ms;
}

// A line that never ends is no reply: what is kept of it stays bounded.
constexpr std::size_t k_partial_cap = 4096;

// A line end that came after the read before (at `since`): it answers the
// oldest owed send, skipping those lost by then. A reply that was the only
// one owed shows how long an ordinary reply takes to begin.
void end_line(double since, double now) {
  forget_lost_sends(since);
  g_rs232_last_line_end_ms = now;
  if (g_rs232_owed_sends.empty()) return;
  const double began = g_rs232_partial_from_ms - g_rs232_owed_sends.front().sent_ms;
  if (!g_rs232_headless && began >= 0) {
    g_rs232_last_latency_ms = began;
    // one later than the rest after its pass's wait is no ordinary reply
    if (g_rs232_owed_sends.size() == 1 && began <= g_rs232_owed_sends.front().wait_ms + k_pass_rest_ms)
      note_reply_time(began);
  }
  g_rs232_owed_sends.pop_front();
}

// Takes what waits on the port and cuts it into reply lines. A line end is
// CR, LF or CR LF: an LF right after a CR belongs to it however late it comes
// (in the same read, the next, or during the next exchange), so it never ends
// another reply. Gives the bytes taken, less such LFs.
std::string take_input(std::vector<TakenLine>* lines) {
  const std::string in = rs232_read_input(*g_rs232_comm);
  const double now = ms_counter();
  // what this read takes came after the read before
  const double since = g_rs232_last_read_ms;
  g_rs232_last_read_ms = now;
  std::string taken;
  if (in.empty()) return taken;
  for (const char c : in) {
    if (c == '\n' && g_rs232_after_cr) {
      // the reply before ends here: what is queued behind it comes after this
      g_rs232_after_cr = false;
      g_rs232_crlf_seen = true;
      g_rs232_last_line_end_ms = now;
      continue;
    }
    // (unless a reset came between them: the LF may have come while the port was closed)
    if (g_rs232_after_cr && c != '\n' && g_rs232_cr_unbroken) g_rs232_cr_seen = true;
    g_rs232_after_cr = c == '\r';
    g_rs232_cr_unbroken = true;
    taken += c;
    ++g_rs232_bytes_taken;
    if (c != '\r' && c != '\n') {
      if (g_rs232_partial.empty()) g_rs232_partial_from_ms = now;
      if (g_rs232_partial.size() >= k_partial_cap) g_rs232_partial.erase(0, 1);
      g_rs232_partial += c;
      continue;
    }
    if (g_rs232_partial.empty()) g_rs232_partial_from_ms = now;
    TakenLine line;
    line.text = g_rs232_partial + c;
    line.from_ms = g_rs232_partial_from_ms;
    // on a CR LF line, an LF alone is the end of a line whose start and CR were lost
    line.whole = !g_rs232_headless && !(c == '\n' && g_rs232_crlf_seen && g_rs232_partial.empty());
    end_line(since, now);
    if (!line.whole) g_rs232_cut_line_ended = true;
    g_rs232_partial.clear();
    g_rs232_headless = false;
    if (lines) lines->push_back(std::move(line));
  }
  return taken;
}

// Drops what waits: nothing owed is still to come when this is called, so it
// is nobody's reply. The rest of a line begun now is dropped with it when it
// comes.
void drop_waiting_input() {
  take_input(nullptr);
  if (!g_rs232_partial.empty()) g_rs232_headless = true;
  g_rs232_partial.clear();
}

// Takes the last whole reply line that has come, if any. Every line of an
// exchange answers one of its own sends, in order: a later one began after
// the earlier ones ended, so it is whole where the first may be the end of a
// reply whose start came while the port was closed.
bool take_reply(std::string& reply) {
  std::vector<TakenLine> lines;
  take_input(&lines);
  for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
    if (l->whole) {
      reply = std::move(l->text);
      g_rs232_taken_from_ms = l->from_ms;
      return true;
    }
  }
  return false;
}

bool owed_to_another(const std::string& line) {
  return std::any_of(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(),
                     [&](const OwedSend& s) { return s.line != line; });
}

// A reply may still be on its way: a line has begun, or after a CR its LF
// may come (the line ends its replies in CR LF, or has not shown yet that it
// does not).
bool line_busy() {
  return !g_rs232_partial.empty() || (g_rs232_after_cr && (g_rs232_crlf_seen || !g_rs232_cr_seen));
}

// When what is owed to other lines is known not to come: the sends of the
// last answered exchange were queued behind its reply, so once the line has
// been quiet for an ordinary reply time after it they were lost. Anything
// else is waited for until it is lost.
double owed_settled_at() {
  const bool queued =
      std::all_of(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(), [](const OwedSend& s) {
        return s.exchange == g_rs232_answered_exchange && s.sent_ms < g_rs232_answered_from_ms;
      });
  if (queued && !line_busy()) return queued_replies_done_at();
  double at = 0;
  for (const OwedSend& s : g_rs232_owed_sends) at = std::max(at, lost_at(s));
  return at;
}

// Before a command goes out, every reply still owed to another command has
// come or is known not to come, so that none can be taken for this one's.
// Sends of this same command may stay owed: a reply to any of them is a true
// answer. Leaving, an ended link waits on nothing.
void settle_owed_replies(const std::string& line) {
  if (!g_rs232_comm) return;
  for (;;) {
    take_input(nullptr);
    const double now = ms_counter();
    forget_lost_sends(now);
    if (!owed_to_another(line) || g_rs232_exit_flag || gone()) return;
    const double until = owed_settled_at();
    if (now >= until) {
      g_rs232_owed_sends.clear();
      // a line still coming then answers nothing owed: it is nobody's
      if (!g_rs232_partial.empty()) g_rs232_headless = true;
      return;
    }
    g_rs232_comm->wait_for_input_or_events(static_cast<int>(std::ceil(until - now)));
    if (!rs232_is_open(*g_rs232_comm)) return;
  }
}

// Writes prefix, command and LF; the send is owed a reply from now on.
void send_line(const std::string& command, double wait_ms) {
  if (!g_rs232_comm) return;
  const std::string line = g_rs232_id_prefix + command;
  if (!g_rs232_comm->write(line + k_eol)) g_rs232_write_failed = true;
  g_rs232_owed_sends.push_back({line, ms_counter(), wait_ms, g_rs232_exchange});
}

void note_answered() {
  g_rs232_answered_exchange = g_rs232_exchange;
  g_rs232_answered_from_ms = g_rs232_taken_from_ms;
}

// Waits until a whole reply line comes or the deadline passes; the leaving
// flag ends the wait, and so does the end of a cut line when asked to.
bool wait_for_reply(double deadline, std::string& reply, bool until_cut) {
  g_rs232_cut_line_ended = false;
  for (std::int64_t pass = 1;; ++pass) {
    if (pass % 10000 == 0) do_events_sleep(0);
    // the reply cannot be in the moment the command has gone: the first pass
    // goes straight to the wait, which ends at once on input
    if (pass > 1 && take_reply(reply)) return true;
    if (g_rs232_exit_flag || (until_cut && g_rs232_cut_line_ended)) return false;
    const double now = ms_counter();
    if (now >= deadline) return false;
    pause_between_polls(deadline, now);
  }
}

// One send and its wait: the reply with its line end, else what has come of
// it. until_cut: the wait ends when a cut line ends (the instrument is there
// and answering).
std::string send_and_wait_once(const std::string& command, double timeout_ms, bool until_cut = false) {
  if (!g_rs232_comm || !rs232_is_open(*g_rs232_comm)) return closed_port_reply();
  const double wait = timeout_ms >= g_rs232_min_timeout_ms ? timeout_ms : g_rs232_min_timeout_ms;
  send_line(command, wait);
  std::string reply;
  if (!wait_for_reply(ms_counter() + wait, reply, until_cut)) return g_rs232_partial;
  note_answered();
  std::string text = reply;
  text.pop_back();
  if (rs232_is_address_change(command, text)) rs232_set_id(command.substr(2, 1));
  return reply;
}

// Waits for the replies queued behind this one (queued_replies_done_at, and
// for a line begun by then to end); when one comes it takes the place of
// reply. False when the leaving flag ended the wait first.
bool take_next_reply(std::string& reply) {
  std::string next;
  while (!g_rs232_owed_sends.empty()) {
    if (take_reply(next)) {
      reply = std::move(next);
      return true;
    }
    if (g_rs232_exit_flag) return false;
    const double now = ms_counter();
    // a line begun is a reply on its way, however long its pieces take
    const double end = line_busy() ? lost_at(g_rs232_owed_sends.back()) : queued_replies_done_at();
    if (now >= end) break;
    pause_between_polls(end, now);
  }
  return true;
}

// A fresh line (a port opened, not reset): nothing is owed on it and its
// reply times are still to be seen.
void start_line() {
  g_rs232_owed_sends.clear();
  g_rs232_partial.clear();
  g_rs232_headless = false;
  g_rs232_after_cr = false;
  g_rs232_crlf_seen = false;
  g_rs232_cr_seen = false;
  g_rs232_reply_times.clear();
  g_rs232_answered_exchange = 0;
  g_rs232_last_read_ms = ms_counter();
  g_rs232_last_line_end_ms = g_rs232_last_read_ms;
}

// The text as the user may see it: a hidden command word replaced.
std::string shown(std::string text) {
  if (g_rs232_hidden_command.empty()) return text;
  return str_replace(text, g_rs232_hidden_command, "(not shown)");
}

}  // namespace

Rs232HiddenCommand::Rs232HiddenCommand(std::string word) { g_rs232_hidden_command = std::move(word); }
Rs232HiddenCommand::~Rs232HiddenCommand() { g_rs232_hidden_command.clear(); }

bool rs232_is_open(platform::SerialPort& port) { return port.is_open(); }

void rs232_close(platform::SerialPort& port) { port.close(); }

void rs232_close_if_open(platform::SerialPort& port) {
  if (rs232_is_open(port)) rs232_close(port);
}

std::string rs232_port_name(platform::SerialPort& port) { return "COM" + rs232_port_number_text(port); }

std::string rs232_port_number_text(platform::SerialPort& port) { return std::to_string(port.port_number()); }

void rs232_set_port_number(platform::SerialPort& port, std::int16_t number) { port.set_port_number(number); }

std::string rs232_read_input(platform::SerialPort& port) { return port.read_input(); }

void rs232_write_output(platform::SerialPort& port, const std::string& text) { port.write(text); }

std::string rs232_get_settings(platform::SerialPort& port) { return port.settings(); }

void rs232_set_settings(platform::SerialPort& port, const std::string& settings) {
  std::int16_t next = 1;
  std::int32_t rate = leading_rate(settings, next);
  if (rate > 115200) rate = 9600;
  std::string text = std::to_string(rate);
  const std::size_t after = next >= 1 ? static_cast<std::size_t>(next - 1) : 0;
  if (after < settings.size() && settings.size() - after >= 2) {
    text += settings.substr(after);
  } else {
    text += ",n,8,1";
  }
  if (rate > 0) g_rs232_min_timeout_ms = static_cast<std::int32_t>(round_half_even(7680000.0 / rate + 10));
  port.set_settings(text);
  g_rs232_baud = rate;
}

std::string rs232_open_at_baud(platform::SerialPort& port, std::int32_t baud, bool* raised) {
  if (raised) *raised = false;
  if (baud < 200000) {
    const std::string current = port.settings();
    const std::size_t comma = current.find(',');
    rs232_set_settings(port,
                       std::to_string(baud) + (comma == std::string::npos ? "" : current.substr(comma)));
  }
  if (!port.open()) {
    if (raised) *raised = true;
    return unable_to_open(port);
  }
  if (!port.is_open()) return with_error_code("Operation valid iff port is open", 8018);
  std::int32_t actual = 0;
  if (!port.actual_baud(actual)) {
    return with_error_code("Could not read state of the port:" + std::to_string(port.last_error_number()),
                           8021);
  }
  if (actual != baud && !port.force_baud(baud)) {
    return with_error_code(
        "Could not set baud rate of " + std::to_string(baud) + ":" + std::to_string(port.last_error_number()),
        8015);
  }
  g_rs232_baud = baud;
  g_rs232_write_failed = false;
  if (!g_rs232_reopening) start_line();
  return {};
}

std::string rs232_open(platform::SerialPort& port, const std::string& settings) {
  std::int16_t next = 1;
  const std::int32_t rate = leading_rate(settings, next);
  rs232_set_settings(port, settings);
  bool raised = false;
  const std::string err = rs232_open_at_baud(port, rate, &raised);
  if (raised) return unable_to_open(port);
  return err;
}

std::int32_t rs232_get_actual_baud(platform::SerialPort& port, std::string* error) {
  if (error) error->clear();
  if (!port.is_open()) {
    if (error) *error = with_error_code("Operation valid iff port is open", 8018);
    return 0;
  }
  std::int32_t baud = 0;
  if (!port.actual_baud(baud)) {
    if (error) *error = with_error_code("Could not read state of the port", 8021);
    return 0;
  }
  return baud;
}

void rs232_bind(platform::SerialPort& port, const std::string& id) {
  g_rs232_comm = &port;
  rs232_set_id(id);
}

platform::SerialPort* rs232_port() { return g_rs232_comm; }

void rs232_set_id(const std::string& id) {
  if (id.empty()) {
    g_rs232_id_prefix.clear();
    return;
  }
  const char c = id[0];
  const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*';
  g_rs232_id_prefix = ok ? std::string(1, c) : std::string("A");
}

std::string rs232_get_id_prefix() { return g_rs232_id_prefix; }

void rs232_send(const std::string& command) {
  ++g_rs232_exchange;
  send_line(command, g_rs232_min_timeout_ms);
}

bool rs232_poll_input(std::string& buffer) {
  if (!g_rs232_comm) return false;
  const std::string in = take_input(nullptr);
  if (in.empty()) return false;
  buffer += in;
  return true;
}

bool rs232_ends_with_eol(const std::string& text) {
  return !text.empty() && (text.back() == '\r' || text.back() == '\n');
}

bool rs232_is_address_change(const std::string& command, const std::string& reply) {
  return command.size() == 3 && command.compare(0, 2, AXO_ID) == 0 && reply == AXO_OK;
}

std::string rs232_send_and_wait(const std::string& command, double timeout_ms) {
  if (!g_rs232_comm || !rs232_is_open(*g_rs232_comm)) return closed_port_reply();
  if (gone()) return {};
  const std::string line = g_rs232_id_prefix + command;
  ++g_rs232_exchange;
  // what is owed to another command could otherwise be taken for this one's
  if (owed_to_another(line)) {
    settle_owed_replies(line);
    drop_waiting_input();
  }
  return send_and_wait_once(command, timeout_ms);
}

std::string rs232_probe_exchange(const std::string& command, double first_ms, double second_ms) {
  if (!g_rs232_comm || !rs232_is_open(*g_rs232_comm)) return closed_port_reply();
  const std::string line = g_rs232_id_prefix + command;
  ++g_rs232_exchange;
  // what waits answered earlier sends; the rest of a line begun is dropped with it
  drop_waiting_input();
  forget_lost_sends(ms_counter());
  const bool others_owed = owed_to_another(line);
  const std::string first = send_and_wait_once(command, first_ms);
  const std::string second = send_and_wait_once(command, second_ms);
  if (!others_owed || !(rs232_ends_with_eol(first) || rs232_ends_with_eol(second))) return second;
  // A reply in these waits may be a late one to another line (an earlier bus
  // address): the find counts only when this line answers once the line is
  // quiet, within its own wait.
  settle_owed_replies(line);
  g_rs232_owed_sends.clear();
  drop_waiting_input();
  return send_and_wait_once(command, second_ms);
}

std::string rs232_send_and_wait_line(const std::string& command, double timeout_ms) {
  std::string reply = rs232_send_and_wait(command, timeout_ms);
  if (rs232_ends_with_eol(reply)) reply.pop_back();
  return reply;
}

std::string get_reply(const std::string& command, double timeout_ms) {
  // Busy means this call comes from an event handler run by the pumping of
  // the exchange below it on the stack, which cannot go on before this call
  // returns: waiting for it would never end, so the exchange is not made.
  g_rs232_last_reply_gave_up = true;
  if (g_rs232_busy) return {};
  g_rs232_busy = true;
  std::string saved_title;
  platform::WindowRef window;
  // Clears the busy flag and puts the title back on every way out, an end at
  // once included.
  struct Leave {
    std::string& title;
    platform::WindowRef& window;
    ~Leave() {
      if (!title.empty() && window.alive()) window.set_title(title);
      g_rs232_busy = false;
    }
  } leave{saved_title, window};
  if (!platform::leave_requested()) {
    g_rs232_gone_while_leaving = false;
    g_rs232_gave_up_while_leaving = false;
  }
  if (gone()) return {};
  if (!g_rs232_comm || !rs232_is_open(*g_rs232_comm)) return closed_port_reply();
  if (g_rs232_exit_flag) return {};
  const std::string line = g_rs232_id_prefix + command;
  settle_owed_replies(line);
  ++g_rs232_exchange;
  // the end of a line a reset cut would have come by now: the next line is whole
  if (g_rs232_owed_sends.empty() && g_rs232_partial.empty()) g_rs232_headless = false;
  // what waits now came for an earlier exchange
  drop_waiting_input();
  std::int32_t passes = 0;
  std::string buffer;
  bool have_window = false;
  // The reply: every line of this exchange answers one of its own sends.
  // After a port reset the first line may be an earlier send's whose start
  // came while the port was closed; a send still owed then was queued behind
  // it and is answered soon after: that line is whole.
  auto answered = [&](std::string reply, bool after_reset) -> std::string {
    // leaving before the reply could be told from a cut one: nothing is taken
    if (after_reset && !take_next_reply(reply)) return {};
    reply.pop_back();
    if (rs232_is_address_change(command, reply)) rs232_set_id(command.substr(2, 1));
    note_answered();
    g_rs232_last_reply_gave_up = false;
    g_rs232_gave_up_while_leaving = false;
    return reply;
  };
  std::int32_t asked_again = -1;
  std::int32_t silent_passes = 0;  // the passes in a row that heard nothing at all
  while (!g_rs232_exit_flag) {
    const std::uint64_t heard_before = g_rs232_bytes_taken;
    // After a reset the end of a line it cut may come: the instrument is
    // there, and the command is sent again at once, once a pass.
    std::string reply = send_and_wait_once(command, timeout_ms, passes > 0 && asked_again < passes);
    if (rs232_ends_with_eol(reply)) return answered(reply, passes > 0);
    if (passes > 0 && asked_again < passes && g_rs232_cut_line_ended) {
      asked_again = passes;
      continue;
    }
    // the leaving flag ends the exchange at once, without a failed pass
    if (g_rs232_exit_flag) break;
    buffer = reply;
    ++passes;
    silent_passes = g_rs232_bytes_taken == heard_before ? silent_passes + 1 : 0;
    // Leaving, an exchange that got no reply in the passes up to the dialog,
    // or whose port failed, gives up without asking. The instrument is gone
    // when its port failed, its last two passes heard nothing at all, or the
    // exchange before gave up too: no more retries for the rest.
    const bool port_failed = g_rs232_write_failed || !rs232_is_open(*g_rs232_comm);
    if (platform::leave_requested() && (passes >= 3 || port_failed)) {
      if (port_failed || silent_passes >= 2 || g_rs232_gave_up_while_leaving) {
        g_rs232_gone_while_leaving = true;
        break;
      }
      // it was heard: a reply on its way comes within the pass's rest
      platform::sleep_ms(k_pass_rest_ms);
      if (take_reply(reply)) return answered(reply, passes > 1);
      g_rs232_gave_up_while_leaving = true;
      break;
    }
    if (!have_window) {
      window = platform::WindowRef::active();
      have_window = window.alive();
    }
    if (window.alive()) {
      if (saved_title.empty()) saved_title = trim(left(window.title(), 128));
      if (!saved_title.empty()) {
        window.set_title(shown("No replie to \"" + command + "\"  Recieved \"" + buffer + "\""));
        platform::flash_active_window();
      }
    }
    if (passes % 3 == 0 && rs232_comm_failure_dialog(command, buffer, passes, timeout_ms, "") == 2) break;
    platform::sleep_ms(k_pass_rest_ms);
    // a reply that came after the pass's wait is that pass's: nothing is sent again
    if (take_reply(reply)) return answered(reply, passes > 1);
    rs232_reset_port();
    ++g_rs232_wait_count;
    do_events_sleep(g_rs232_relaxed_cpu);
  }
  return {};
}

std::string get_reply2(const std::string& command, double timeout_ms) {
  return get_reply(command, timeout_ms);
}

void rs232_reset_port() {
  if (!g_rs232_comm || gone()) return;
  platform::SerialPort& port = *g_rs232_comm;
  // closing loses what waits unread: what has come is taken first
  if (rs232_is_open(port)) take_input(nullptr);
  // A port a failed reopen left closed has no rate to read: reopen at the last rate set.
  std::int32_t rate = rs232_is_open(port) ? rs232_get_actual_baud(port) : 0;
  if (rate <= 0) rate = g_rs232_baud;
  rs232_close(port);
  platform::sleep_ms(100);
  g_rs232_reopening = true;
  rs232_open(port, std::to_string(rate));
  g_rs232_reopening = false;
  g_rs232_cr_unbroken = false;
  // what had come of a reply is cut off: its rest, when it comes, is nobody's reply
  if (!g_rs232_partial.empty()) g_rs232_headless = true;
  g_rs232_partial.clear();
}

std::int32_t rs232_comm_failure_dialog(const std::string& command, const std::string& received,
                                       std::int32_t retries, double timeout_ms,
                                       const std::string& expecting) {
  // a close request that came during quick failed exchanges, whose waits may
  // all have ended before the window's events were due, is seen before asking
  platform::pump_events();
  // leaving, nothing is asked: Skip, the way out that sends nothing
  if (gone() || (g_rs232_exit_flag && platform::leave_requested())) return 2;
  std::string text = "Communications Failure on " + rs232_port_name_safe() + "\r\n";
  text += "   Sent    :\"" + g_rs232_id_prefix + command + "\"\r\n";
  text += "   Got     :\"" + received + "\"\r\n";
  text += "   Retries :" + std::to_string(retries) + "\r\n";
  text += "   Timeout :" + general_text(timeout_ms) + " ms\r\n";
  text += std::string("   ExitFlag:") + (g_rs232_exit_flag ? "True" : "False") + "\r\n";
  if (!expecting.empty()) {
    const bool vowel = std::string("aeiou").find(expecting[0]) != std::string::npos;
    text += std::string("   Expecting ") + (vowel ? "an" : "a") + " " + expecting + ".\r\n";
  }
  const std::int32_t pressed = gmb_ask_plain(shown(text), "Abort|Retry|Skip");
  if (pressed == 0) platform::end_program_now(0);
  // ended by a close request: Skip, the way out that sends nothing
  if (pressed < 0 && platform::leave_requested()) return 2;
  return pressed;
}

std::int32_t rs232_get_baud() { return g_rs232_baud; }

std::int32_t rs232_get_wait_count() { return g_rs232_wait_count; }

std::int32_t rs232_get_min_timeout_ms() { return g_rs232_min_timeout_ms; }

std::string rs232_port_name_safe() { return g_rs232_comm ? rs232_port_name(*g_rs232_comm) : "COMError"; }

bool rs232_get_relaxed_cpu() { return g_rs232_relaxed_cpu != 0; }

void rs232_toggle_relaxed_cpu() {
  g_rs232_relaxed_cpu = g_rs232_relaxed_cpu ? 0 : 1;
  save_bool(link_settings::APP_SHARED, link_settings::SEC_SETTINGS, link_settings::KEY_RELAXED_CPU,
            g_rs232_relaxed_cpu != 0);
}

void rs232_load_relaxed_cpu() {
  g_rs232_relaxed_cpu =
      get_bool(link_settings::APP_SHARED, link_settings::SEC_SETTINGS, link_settings::KEY_RELAXED_CPU, false)
          ? 1
          : 0;
}

bool rs232_get_exit_flag() { return g_rs232_exit_flag; }

void rs232_set_exit_flag(bool on) { g_rs232_exit_flag = on; }

bool rs232_is_busy() { return g_rs232_busy; }

bool rs232_last_reply_gave_up() { return g_rs232_last_reply_gave_up; }

bool rs232_instrument_gone() { return gone(); }

bool rs232_link_ended() { return g_rs232_exit_flag || gone(); }

}  // namespace qor
