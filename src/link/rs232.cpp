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
// order, so a reply that comes later than its wait (or after the exit flag
// ended it) answers the oldest of these, never the command now waiting.
struct OwedSend {
  std::string line;  // as sent: address prefix and command
  double sent_ms = 0;
  double wait_ms = 0;
};
std::deque<OwedSend> g_rs232_owed_sends;
std::string g_rs232_owed_line;  // the last line sent: a reply owed to it is as good as its own
double g_rs232_last_send_ms = 0;
// Bytes of a reply whose line end has not come yet.
std::string g_rs232_partial;
bool g_rs232_headless = false;  // the start of the line now coming was dropped: it is nobody's reply
bool g_rs232_after_cr = false;  // the last byte taken was a CR: an LF right after it belongs to that line end
// How long after its send the last reply came, and the wait of the last send.
double g_rs232_reply_lateness_ms = 0;
double g_rs232_last_wait_ms = 0;
// The drain of owed replies never takes longer, and a reply later than its
// wait by this much is not coming: a lost instrument costs at most this once,
// and leaving still ends well within two seconds.
constexpr double k_owed_drain_cap_ms = 1000;
// How long the replies answered on their first send took (line end after the
// send), the latest few: what an ordinary reply time is on this line.
constexpr std::size_t k_reply_times_kept = 8;
std::deque<double> g_rs232_reply_times;
bool g_rs232_reopening = false;  // a port reset: the line and what it owes stay
bool g_rs232_write_failed = false;
std::string g_rs232_hidden_command;
bool g_rs232_gone_while_leaving = false;  // an exchange got no reply after a close request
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
  std::string text;   // with its one line-end character
  bool whole = true;  // false: its start was dropped
};

// Sends whose reply is later than their wait by the cap are lost.
void forget_lost_sends(double now) {
  while (!g_rs232_owed_sends.empty() &&
         now > g_rs232_owed_sends.front().sent_ms + g_rs232_owed_sends.front().wait_ms + k_owed_drain_cap_ms)
    g_rs232_owed_sends.pop_front();
}

// A line that never ends is no reply: what is kept of it stays bounded.
constexpr std::size_t k_partial_cap = 4096;

// Takes what waits on the port and cuts it into reply lines. A line end is
// CR, LF or CR LF: an LF right after a CR belongs to it however late it comes
// (in the same read, the next, or during the next exchange), so it never ends
// another reply. Every line end settles the oldest owed send. Gives the bytes
// taken, less such LFs.
std::string take_input(std::vector<TakenLine>* lines) {
  const std::string in = rs232_read_input(*g_rs232_comm);
  std::string taken;
  if (in.empty()) return taken;
  const double now = ms_counter();
  for (const char c : in) {
    if (c == '\n' && g_rs232_after_cr) {
      g_rs232_after_cr = false;
      continue;
    }
    g_rs232_after_cr = c == '\r';
    taken += c;
    if (c != '\r' && c != '\n') {
      if (g_rs232_partial.size() >= k_partial_cap) g_rs232_partial.erase(0, 1);
      g_rs232_partial += c;
      continue;
    }
    TakenLine line;
    line.text = g_rs232_partial + c;
    line.whole = !g_rs232_headless;
    g_rs232_partial.clear();
    g_rs232_headless = false;
    forget_lost_sends(now);
    if (!g_rs232_owed_sends.empty()) {
      g_rs232_reply_lateness_ms = now - g_rs232_owed_sends.front().sent_ms;
      g_rs232_owed_sends.pop_front();
    }
    if (lines) lines->push_back(std::move(line));
  }
  return taken;
}

// Drops what waits: it answered earlier sends. The rest of a line begun
// now is dropped with it when it comes.
void drop_waiting_input() {
  take_input(nullptr);
  if (!g_rs232_partial.empty()) g_rs232_headless = true;
  g_rs232_partial.clear();
}

// Takes the first whole reply line that has come, if any.
bool take_reply(std::string& reply) {
  std::vector<TakenLine> lines;
  take_input(&lines);
  for (TakenLine& l : lines) {
    if (l.whole) {
      reply = std::move(l.text);
      return true;
    }
  }
  return false;
}

// The longest an ordinary reply takes on this line, with room for the
// system's own delays and a port just reopened; negative while no reply has
// shown it.
double ordinary_reply_ms() {
  if (g_rs232_reply_times.empty()) return -1;
  const double longest = *std::max_element(g_rs232_reply_times.begin(), g_rs232_reply_times.end());
  return 2 * longest + 10;
}

void note_reply_time(double ms) {
  g_rs232_reply_times.push_back(ms);
  if (g_rs232_reply_times.size() > k_reply_times_kept) g_rs232_reply_times.pop_front();
}

// A reply settles its exchange: when it came within an ordinary reply time of
// the last send, that resend was answered and the sends before it were lost,
// so nothing of the exchange is owed any more. A reply later than that may
// be an earlier send's, and the resend's is still to come.
void settle_exchange(const std::string& line, bool resent) {
  const double after_last_send = ms_counter() - g_rs232_last_send_ms;
  if (!resent) {
    if (after_last_send <= g_rs232_last_wait_ms) note_reply_time(after_last_send);
    return;
  }
  const double ordinary = ordinary_reply_ms();
  if (ordinary < 0 || after_last_send > std::min(ordinary, g_rs232_last_wait_ms)) return;
  std::erase_if(g_rs232_owed_sends, [&](const OwedSend& s) { return s.line == line; });
  g_rs232_reply_lateness_ms = after_last_send;
}

// Drops the replies still owed to earlier sends before a new exchange: reads
// until each has come, or the line was quiet for as long as one of them may
// take (the last reply's lateness or the wait, whichever is longer, and one
// reply time more: the instrument answers queued commands one after another),
// or the cap passes. What is still owed then was lost.
void discard_owed_replies() {
  if (!g_rs232_comm) return;
  forget_lost_sends(ms_counter());
  if (g_rs232_owed_sends.empty()) return;
  const double each = std::max(g_rs232_last_wait_ms, g_rs232_reply_lateness_ms) + g_rs232_min_timeout_ms;
  const double end =
      ms_counter() + std::min(k_owed_drain_cap_ms, each * static_cast<double>(g_rs232_owed_sends.size()));
  double quiet_until = std::min(end, ms_counter() + each);
  while (!g_rs232_owed_sends.empty() && ms_counter() < quiet_until) {
    if (take_input(nullptr).empty()) {
      g_rs232_comm->wait_for_input(static_cast<int>(std::ceil(quiet_until - ms_counter())));
    } else {
      quiet_until = std::min(end, ms_counter() + each);
    }
  }
  g_rs232_owed_sends.clear();
}

// A fresh line (a port opened, not reset): nothing is owed on it and its
// reply times are still to be seen.
void start_line() {
  g_rs232_owed_sends.clear();
  g_rs232_owed_line.clear();
  g_rs232_partial.clear();
  g_rs232_headless = false;
  g_rs232_after_cr = false;
  g_rs232_reply_times.clear();
  g_rs232_reply_lateness_ms = 0;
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
  if (!g_rs232_comm) return;
  g_rs232_owed_line = g_rs232_id_prefix + command;
  if (!g_rs232_comm->write(g_rs232_owed_line + k_eol)) g_rs232_write_failed = true;
  g_rs232_last_send_ms = ms_counter();
  g_rs232_owed_sends.push_back({g_rs232_owed_line, g_rs232_last_send_ms, g_rs232_last_wait_ms});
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
  // What waits now answered another command; a resend of the same command
  // may take the reply owed to the one before (the probes ask twice for that).
  // The wait for owed replies is get_reply's: a probe that gets none moves on.
  if (g_rs232_owed_line != line) drop_waiting_input();
  const double wait = timeout_ms >= g_rs232_min_timeout_ms ? timeout_ms : g_rs232_min_timeout_ms;
  g_rs232_last_wait_ms = wait;
  rs232_send(command);
  const double deadline = ms_counter() + wait;
  std::string reply;
  bool complete = false;
  for (std::int64_t pass = 1;; ++pass) {
    if (pass % 10000 == 0) do_events_sleep(0);
    // the reply cannot be in the moment the command has gone: the first pass
    // goes straight to the wait, which ends at once on input
    if (pass > 1 && take_reply(reply)) {
      complete = true;
      break;
    }
    if (g_rs232_exit_flag) break;
    const double now = ms_counter();
    if (now >= deadline) break;
    pause_between_polls(deadline, now);
  }
  // without its line end: what has come of the reply, if anything
  if (!complete) return g_rs232_partial;
  std::string text = reply;
  text.pop_back();
  if (rs232_is_address_change(command, text)) rs232_set_id(command.substr(2, 1));
  return reply;
}

std::string rs232_probe_exchange(const std::string& command, double first_ms, double second_ms) {
  const std::string line = g_rs232_id_prefix + command;
  forget_lost_sends(ms_counter());
  const bool others_owed = std::any_of(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(),
                                       [&](const OwedSend& s) { return s.line != line; });
  const std::string first = rs232_send_and_wait(command, first_ms);
  const std::string second = rs232_send_and_wait(command, second_ms);
  // An instrument that answers later than the waits answers one send in any
  // two waits (its replies come farther apart), so while a send to another
  // line is owed, a second reply without a first is most likely that send's.
  if (others_owed && !rs232_ends_with_eol(first) && rs232_ends_with_eol(second)) return {};
  return second;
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
  if (!platform::leave_requested()) g_rs232_gone_while_leaving = false;
  if (gone()) return {};
  if (!g_rs232_comm || !rs232_is_open(*g_rs232_comm)) return closed_port_reply();
  discard_owed_replies();
  // what waits now came for an earlier exchange
  drop_waiting_input();
  const std::string line = g_rs232_id_prefix + command;
  std::int32_t passes = 0;
  std::int32_t sends = 0;
  bool have_window = false;
  std::string buffer;
  while (!g_rs232_exit_flag) {
    // a reply that came after the last pass's wait is that pass's: nothing is sent again
    std::string reply;
    const bool waiting = passes > 0 && take_reply(reply);
    if (!waiting) {
      reply = rs232_send_and_wait(command, timeout_ms);
      ++sends;
    }
    if (rs232_ends_with_eol(reply)) {
      reply.pop_back();
      settle_exchange(line, sends > 1);
      // rs232_send_and_wait takes a new address from its own reply
      if (waiting && rs232_is_address_change(command, reply)) rs232_set_id(command.substr(2, 1));
      g_rs232_last_reply_gave_up = false;
      return reply;
    }
    buffer = reply;
    ++passes;
    // Leaving, an instrument that answered none of the passes up to the
    // dialog, or whose port failed, is gone: no more retries, no dialog.
    if (platform::leave_requested() &&
        (passes >= 3 || g_rs232_write_failed || !rs232_is_open(*g_rs232_comm))) {
      g_rs232_gone_while_leaving = true;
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
    platform::sleep_ms(100);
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
  // A port a failed reopen left closed has no rate to read: reopen at the last rate set.
  std::int32_t rate = rs232_is_open(port) ? rs232_get_actual_baud(port) : 0;
  if (rate <= 0) rate = g_rs232_baud;
  rs232_close(port);
  platform::sleep_ms(100);
  g_rs232_reopening = true;
  rs232_open(port, std::to_string(rate));
  g_rs232_reopening = false;
  // what had come of a reply is cut off; the resend's reply starts afresh
  g_rs232_partial.clear();
  g_rs232_headless = false;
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
