#include "link/rs232.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "link/axo_commands.h"
#include "link/settings_names.h"
#include "link/tmi_commands.h"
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
// A send whose reply has not come. The instrument answers the commands it
// receives in order, one reply each or none, but promises nothing about
// when: a line answers one of these, and once a later send's reply has come
// no earlier send is answered any more.
struct OwedSend {
  std::string line;     // as sent: address prefix and command
  std::string address;  // the prefix it was sent with
  double sent_ms = 0;   // for a late reply's latency
  // A barrier's: the reply it is known to get ("VR": the version text; "ID"
  // on a bus: the address letter). Empty for any other send.
  std::string known;
  // A line came for it out of step: it is answered or lost, but only a
  // barrier's reply proves which (a line sent twice would move the rest).
  bool heard = false;
  // A barrier's known reply came when it equalled the line before, and was
  // dropped as a possible copy of that line.
  bool copied = false;
};
std::deque<OwedSend> g_rs232_owed_sends;
// Commands of an address other than the one asked counted as lost by age
// (its letter was not heard in time): when that address's letter to an "ID"
// sent before them still comes, it is alive and they may still be answered.
std::vector<OwedSend> g_rs232_presumed_lost;
// Order is in doubt (a failed pass, a port reset, a cut, garbled or unowed
// line, an exchange left with sends owed): before the next command a barrier
// goes out, and every line before its known reply is dropped.
bool g_rs232_doubt = false;
// The barrier's reply: the version text of the last "VR" answered in step,
// and the text of the last such "VR", which a new text must match.
std::string g_rs232_version_text;
std::string g_rs232_version_candidate;
// The line of the last barrier sent, and the known reply of the last one answered.
std::string g_rs232_barrier_line;
std::string g_rs232_last_barrier_known;
// The known replies of own barriers that a later barrier's reply counted
// answered or lost, each with how many may still come (a line sent twice
// moves the replies after it along): a command's reply equal to one is none.
std::map<std::string, int> g_rs232_passed_barriers;
// (under the instrument's promise none comes: the count bounds what a reply
// equal to one costs, a barrier and a send more each)
constexpr int k_passed_barriers_kept = 2;
// The last barrier's known reply came while an earlier command was owed: it may be either's.
bool g_rs232_barrier_unsure = false;
// Whole lines taken for this address's barriers' known replies so far.
std::uint64_t g_rs232_own_barrier_replies = 0;
// Addresses that a whole line has answered since the port was opened: an
// instrument is there, and its letter comes however late.
std::set<std::string> g_rs232_answered_addresses;
// The text of the last line taken.
std::string g_rs232_last_text;
// Commands that were answered later than their wait: the wait their next sends get.
std::map<std::string, double> g_rs232_slow_waits;
// The latencies of the last replies that came with only their own send owed
// (ms): when every one is late (a bridge, a slow instrument), a command not
// answered before waits for the least of them.
std::deque<double> g_rs232_recent_latencies;
constexpr std::size_t k_recent_latencies = 4;
// Lines whose last send got nothing in its wait and rest: the wait their next
// sends get until one is answered (a lost reply is no slow command).
std::map<std::string, double> g_rs232_lengthened_waits;
// Bytes of a reply whose line end has not come yet.
std::string g_rs232_partial;
bool g_rs232_headless = false;  // the start of the line now coming was dropped: it is nobody's reply
bool g_rs232_after_cr = false;  // the last byte taken was a CR: an LF right after it belongs to that line end
bool g_rs232_crlf_seen = false;   // this line has ended a reply in CR LF: a lone LF then ends a cut line
bool g_rs232_cr_unbroken = true;  // no port reset since the last byte taken
bool g_rs232_reset_since_line = false;  // a port reset since the last line ended
// A failed pass rests this long before the port is reset.
constexpr int k_pass_rest_ms = 100;
// A late reply's latency sets its command's wait: this much more than it took, and at most the cap.
constexpr double k_slow_wait_margin = 1.5;
constexpr double k_slow_wait_cap_ms = 1500;
// Leaving, an instrument that sends nothing this long from the first send
// after the close request, or from the last byte it sent, while a barrier is
// out counts as gone; an exchange whose barriers are never answered ends at
// the most this long after its first send (gone only if silent by then).
constexpr double k_gone_after_ms = 2000;
constexpr double k_gone_at_most_ms = 10000;
// Bytes heard keep it live too (a reply in pieces, a busy transmitter), but
// bytes that end no line only this long after its last whole line.
constexpr double k_heard_unended_ms = 2500;
// ... and only once this many of its sends in a row since its last line got
// nothing, for three lost replies in a row are no pulled cable (a wait for
// another address, or one listened to, may have used up the silence).
constexpr std::ptrdiff_t k_gone_unanswered_sends = 4;
// Leaving, a live instrument's exchange gives up after this many failed sends of its command.
constexpr std::int32_t k_leaving_sends = 4;
// The probe: how long another address's sends may still be answered once the
// instrument has been found at this one, from the first of them and from the
// line's last byte.
constexpr double k_other_address_ms = 1600;
// Without a known version text (before the first "VR"), order is settled by
// this much quiet after the last byte and the last send.
constexpr double k_quiet_settles_ms = 1000;
bool g_rs232_reopening = false;  // a port reset: the line and what it owes stay
bool g_rs232_write_failed = false;
std::string g_rs232_hidden_command;
bool g_rs232_gone_while_leaving = false;  // an exchange got no reply after a close request
// The first send made since the close request (ms; -1 before): leaving
// exchanges follow one another at once, so the instrument's silence counts
// from its last byte or from then, whichever is later, not from each one's
// own first send (one that gave up would reset it).
double g_rs232_leaving_from_ms = -1;
std::uint64_t g_rs232_bytes_taken = 0;  // the bytes taken from the port so far, less the LFs of earlier CRs
double g_rs232_last_byte_ms = 0;
double g_rs232_last_line_ms = 0;  // the last line end, or the late LF of one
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
  std::string text;          // with its one line-end character
  bool whole = true;         // false: its start was dropped or cut off by a port reset
  bool garbled = false;      // it holds a byte that no reply holds
  bool after_reset = false;  // the first to end since a port reset
  double end_ms = 0;
};

// A control character other than the line ends and the tab (the RUVO's "SP"
// items are tab-separated), DEL or 0xFF: a stray byte of a noisy line or a
// collision, which no reply of the instrument holds.
bool stray_byte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\r' && c != '\n' && c != '\t') || u == 0x7F || u == 0xFF;
}

// A line that never ends is no reply: what is kept of it stays bounded.
constexpr std::size_t k_partial_cap = 4096;

// Takes what waits on the port and cuts it into reply lines. A line end is
// CR, LF or CR LF: an LF right after a CR belongs to it however late it comes
// (in the same read, the next, or during the next exchange), so it never ends
// another reply. Gives the bytes taken, less such LFs.
std::string take_input(std::vector<TakenLine>* lines) {
  const std::string in = rs232_read_input(*g_rs232_comm);
  const double now = ms_counter();
  std::string taken;
  if (in.empty()) return taken;
  g_rs232_last_byte_ms = now;
  for (const char c : in) {
    if (c == '\n' && g_rs232_after_cr) {
      g_rs232_after_cr = false;
      // (unless a reset came between them: the CR's line may have been cut)
      if (g_rs232_cr_unbroken) g_rs232_crlf_seen = true;
      // (a busy transmitter's late LF: the instrument is still sending)
      g_rs232_last_line_ms = now;
      continue;
    }
    g_rs232_after_cr = c == '\r';
    g_rs232_cr_unbroken = true;
    taken += c;
    ++g_rs232_bytes_taken;
    if (c != '\r' && c != '\n') {
      if (g_rs232_partial.size() >= k_partial_cap) g_rs232_partial.erase(0, 1);
      g_rs232_partial += c;
      continue;
    }
    TakenLine line;
    line.text = g_rs232_partial + c;
    line.end_ms = now;
    // on a CR LF line, an LF alone is the end of a line whose start and CR were lost
    line.whole = !g_rs232_headless && !(c == '\n' && g_rs232_crlf_seen && g_rs232_partial.empty());
    line.garbled = std::any_of(g_rs232_partial.begin(), g_rs232_partial.end(), stray_byte);
    // the first line after a reset may be the end of one whose start came while the port was closed
    line.after_reset = g_rs232_reset_since_line;
    g_rs232_reset_since_line = false;
    // (a cut or garbled line too: an instrument that ends lines is there)
    g_rs232_last_line_ms = now;
    g_rs232_partial.clear();
    g_rs232_headless = false;
    if (lines) lines->push_back(std::move(line));
  }
  return taken;
}

// A pass ends answered, in step again (a barrier's reply came), in doubt (a
// line came that may not be the reply), with nothing by its deadline, or by the leaving flag.
enum class Pass { answered, in_step, doubt, failed, ended };

bool is_barrier(const OwedSend& s) { return !s.known.empty(); }

bool own(const OwedSend& s) { return s.address == g_rs232_id_prefix; }

std::ptrdiff_t owed_own() { return std::count_if(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(), own); }

// A send of the version query: its reply may be the version text, or another once it changed.
bool asks_version(const OwedSend& s) { return !is_barrier(s) && s.line == s.address + TMI_VR; }

bool is_version(const std::string& text) {
  return !g_rs232_version_text.empty() && text == g_rs232_version_text;
}

// Whether a line with this text can answer the send: a barrier only with
// its known reply; this address's other sends with any text but the version
// text, which answers only "VR"; another address's only with a reply known
// by its content (its letter, or the version text to its probe's "VR").
bool can_give(const OwedSend& s, const std::string& text) {
  if (is_barrier(s)) return s.known == text;
  if (asks_version(s)) return own(s) || is_version(text);
  return own(s) && !is_version(text);
}

// A send of an address other than this one whose reply may be the version
// text (another's "VR", barrier or any command; the exchange's own "VR" or
// version barrier): while one is owed, the version text proves nothing about
// that address's order.
bool others_may_give_version(const std::string& address) {
  return std::any_of(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(), [&](const OwedSend& s) {
    if (s.address == address) return false;
    const bool version_barrier = is_barrier(s) && s.known == g_rs232_version_text;
    return own(s) ? version_barrier || asks_version(s) : !is_barrier(s) || version_barrier;
  });
}

// A send of this address whose reply can be any line: while one is owed, no
// command goes out, for a line could be either's.
bool owes_open_reply() {
  return std::any_of(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(),
                     [](const OwedSend& s) { return own(s) && !is_barrier(s); });
}

// A bus address (a letter, not "*" nor none): it answers "ID" with its letter.
bool on_bus() { return !g_rs232_id_prefix.empty() && g_rs232_id_prefix != "*"; }

// A barrier of this address is owed.
bool owes_own_barrier() {
  return std::any_of(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(),
                     [](const OwedSend& s) { return own(s) && is_barrier(s); });
}

// This address's sends made since the last line ended: none answered yet.
std::ptrdiff_t unanswered_since_line() {
  return std::count_if(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(),
                       [](const OwedSend& s) { return own(s) && s.sent_ms >= g_rs232_last_line_ms; });
}

// On a bus, another address's command whose reply can be any line: only its
// own letter tells when it has answered.
bool mixed_bus() {
  if (!on_bus()) return false;
  return std::any_of(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(),
                     [](const OwedSend& s) { return !own(s) && !is_barrier(s) && !asks_version(s); });
}

// Commands may go out: no doubt, and no send owed whose reply could be taken for theirs.
bool in_step() { return !g_rs232_doubt && !owes_open_reply() && !mixed_bus(); }

Pass confirm_address(double wait_ms);

// Sends of the line still owed.
std::ptrdiff_t owed_of(const std::string& line) {
  return std::count_if(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(),
                       [&](const OwedSend& o) { return o.line == line; });
}

// The wait that fits a latency seen (ms): half as long again and 10 ms, up to the cap.
double wait_fitting(double latency_ms) {
  return std::min(k_slow_wait_cap_ms, latency_ms * k_slow_wait_margin + 10);
}

// A reply to an owed send of a command: its later sends wait long enough for
// it. With no other send of it owed the reply is its own, and the wait fits
// it, shorter or longer than before; with several it may answer a later one
// (the earlier replies lost), and the longest it may have taken leaves the
// wait no shorter.
void note_latency(const OwedSend& s, double end_ms) {
  const double took = end_ms - s.sent_ms;
  const double wait = wait_fitting(took);
  double& kept = g_rs232_slow_waits[s.line];
  kept = owed_of(s.line) == 1 ? wait : std::max(kept, wait);
  if (owed_own() == 1) {
    g_rs232_recent_latencies.push_back(took);
    if (g_rs232_recent_latencies.size() > k_recent_latencies) g_rs232_recent_latencies.pop_front();
  }
}

// The wait a send of the line gets: the caller's (or the least), or longer
// when its command was answered late before, or, for a command not answered
// before, when the last replies were all late.
double wait_for(const std::string& line, double timeout_ms) {
  double wait = timeout_ms >= g_rs232_min_timeout_ms ? timeout_ms : g_rs232_min_timeout_ms;
  const auto slow = g_rs232_slow_waits.find(line);
  if (slow != g_rs232_slow_waits.end()) {
    wait = std::max(wait, slow->second);
  } else if (g_rs232_recent_latencies.size() == k_recent_latencies) {
    const double least = *std::min_element(g_rs232_recent_latencies.begin(), g_rs232_recent_latencies.end());
    wait = std::max(wait, wait_fitting(least));
  }
  const auto lengthened = g_rs232_lengthened_waits.find(line);
  if (lengthened != g_rs232_lengthened_waits.end()) wait = std::max(wait, lengthened->second);
  return wait;
}

// No reply in the wait and the rest: the line's next send waits twice as long, up to the cap.
void lengthen_wait(const std::string& line, double timeout_ms) {
  g_rs232_lengthened_waits[line] = std::min(k_slow_wait_cap_ms, 2 * wait_for(line, timeout_ms));
}

// unsure: a line that an owed barrier's known reply and an earlier send may both have given
enum class Seen { reply, barrier, unsure, dropped };

// Whether a copy of the line before, taken for this barrier's reply, could
// leave a reply to be taken for another command's. Not when it is the version
// text, no command of this address is owed before the barrier and one (not
// "VR") after it: then it puts nothing in step (a slow "VR" answers two
// barriers in a row alike).
bool copy_may_mislead(const std::deque<OwedSend>::const_iterator& barrier) {
  if (barrier->known != g_rs232_version_text) return true;
  const auto command = [](const OwedSend& s) { return own(s) && !is_barrier(s); };
  return std::any_of(g_rs232_owed_sends.cbegin(), barrier, command) ||
         std::none_of(barrier, g_rs232_owed_sends.cend(),
                      [&](const OwedSend& s) { return command(s) && !asks_version(s); });
}

// A barrier whose known reply was dropped as a possible copy of the line
// before, still owed when its wait ends: the dropped line was its reply, for
// the instrument sends no line twice. It leaves the owed sends with the
// barriers before it, or a later barrier of its kind would take the next
// one's reply for its own ever after. A command owed before it stays owed,
// heard, until the next barrier's reply shows it answered or lost (were the
// line a copy after all, the command's own reply may still come).
bool settle_copied_barrier() {
  const auto copied = std::find_if(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(),
                                   [](const OwedSend& s) { return own(s) && s.copied; });
  if (copied == g_rs232_owed_sends.end()) return false;
  const auto end = std::next(copied);
  for (auto s = g_rs232_owed_sends.begin(); s != end; ++s)
    if (own(*s) && !is_barrier(*s)) s->heard = true;
  g_rs232_owed_sends.erase(std::remove_if(g_rs232_owed_sends.begin(), end,
                                          [](const OwedSend& s) { return own(s) && is_barrier(s); }),
                           end);
  return true;
}

// An address answered its "ID" (another's, or this one's after an exchange
// with another): its commands counted as lost that were sent after that "ID"
// are owed again (the later ones first: they came before anything it owes
// now), and those sent before it are done.
void owed_again_after(const OwedSend& barrier) {
  for (auto p = g_rs232_presumed_lost.rbegin(); p != g_rs232_presumed_lost.rend(); ++p) {
    if (p->address != barrier.address || p->sent_ms < barrier.sent_ms) continue;
    g_rs232_owed_sends.push_front(*p);
    g_rs232_doubt = true;
  }
  std::erase_if(g_rs232_presumed_lost, [&](const OwedSend& p) { return p.address == barrier.address; });
}

// What one line is, by the order of the sends it may answer and its content;
// `line` is the command line of the exchange waiting for it. The instrument
// answers in order, so a line answers the first owed send that can give it
// or a later one: that send, and every send of its address before it, are
// answered or lost by now. Sends between it and the one really answered stay
// owed, which costs a wait at most and never a wrong reply.
Seen judge(const TakenLine& l, const std::string& line, std::string& reply) {
  std::string text = l.text;
  text.pop_back();
  // A line whose start was lost, or that holds a stray byte, answered a send
  // but is no value; so may the first after a reset, unless it is a whole
  // version text, which no reply's end is.
  const bool damaged = !l.whole || l.garbled || (l.after_reset && !is_version(text));
  // (what is left of any reply: it answers at the soonest the first send
  // owed, unless another address may have sent it)
  const bool others_owed = std::any_of(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(),
                                       [](const OwedSend& s) { return !own(s); });
  const auto found =
      std::find_if(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(), [&](const OwedSend& s) {
        if (s.heard) return false;
        return damaged ? own(s) && !others_owed : can_give(s, text);
      });
  // a line that answers no send: a copy, or a stray
  if (found == g_rs232_owed_sends.end()) {
    // (still the line before the next: a copy of it is no reply either)
    if (!damaged) g_rs232_last_text = text;
    g_rs232_doubt = true;
    return Seen::dropped;
  }
  // the version text is a barrier's only when no other address may still give it
  if (!damaged && is_barrier(*found) && found->known == g_rs232_version_text &&
      others_may_give_version(found->address)) {
    g_rs232_doubt = true;
    return Seen::dropped;
  }
  // (while another address's command is owed, any line may be its reply;
  // while one of this address's counted lost may still come, its own)
  const bool own_may_come = std::any_of(g_rs232_presumed_lost.begin(), g_rs232_presumed_lost.end(), own);
  const bool mine = !damaged && !g_rs232_doubt && !is_barrier(*found) && found->line == line &&
                    !mixed_bus() && !own_may_come;
  // A copy of the reply of the barrier that put the line in step is no other
  // command's reply (on a clean line no barrier goes, and this never applies).
  const bool barrier_copy = !text.empty() && text == g_rs232_last_barrier_known &&
                            line != g_rs232_id_prefix + AXO_ID && line != g_rs232_id_prefix + TMI_VR;
  if (mine && barrier_copy) {
    g_rs232_doubt = true;
    return Seen::dropped;
  }
  // ("ID" and "VR" read the barriers' replies themselves)
  const bool own_known = (line == g_rs232_id_prefix + AXO_ID && text == g_rs232_id_prefix) ||
                         (line == g_rs232_id_prefix + TMI_VR && text == g_rs232_version_text);
  if (mine && !own_known) {
    const auto passed = g_rs232_passed_barriers.find(text);
    if (passed != g_rs232_passed_barriers.end()) {
      if (--passed->second == 0) g_rs232_passed_barriers.erase(passed);
      // (the replies are a line behind: a barrier like the last, answered by
      // the reply of the one before it, would not show it)
      g_rs232_barrier_unsure = true;
      g_rs232_doubt = true;
      return Seen::dropped;
    }
  }
  // Out of step, a line for one of this address's commands: its latency is
  // seen, and it stays owed until a barrier's reply ends the doubt.
  if (!mine && own(*found) && !is_barrier(*found)) {
    // (a barrier's known reply may be the barrier's, not the command's)
    const bool barrier_may_give =
        std::any_of(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(),
                    [&](const OwedSend& s) { return own(s) && is_barrier(s) && s.known == text; });
    if (!barrier_may_give) note_latency(*found, l.end_ms);
    found->heard = true;
    // (the line before the next barrier's reply: a copy of it is no reply)
    g_rs232_last_text = text;
    g_rs232_doubt = true;
    if (!barrier_may_give) return Seen::dropped;
    g_rs232_barrier_unsure = true;
    return Seen::unsure;
  }
  // On a bus, a barrier's reply equal to the line before it may be that line
  // sent twice; if so, the barrier's own reply still comes in its wait, and
  // when none does the line was its reply after all.
  if (on_bus() && !damaged && is_barrier(*found) && text == g_rs232_last_text && copy_may_mislead(found)) {
    found->copied = true;
    g_rs232_last_text.clear();
    g_rs232_doubt = true;
    return Seen::dropped;
  }
  const OwedSend answered = *found;
  const auto upto = found - g_rs232_owed_sends.begin();
  if (!damaged) g_rs232_answered_addresses.insert(answered.address);
  note_latency(answered, l.end_ms);
  // (answered in its wait, or in the lengthened one: when no other send of it
  // is owed, the reply is its own)
  if (!damaged && owed_of(answered.line) == 1) g_rs232_lengthened_waits.erase(answered.line);
  std::deque<OwedSend> rest;
  for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(g_rs232_owed_sends.size()); ++i) {
    const OwedSend& s = g_rs232_owed_sends[static_cast<std::size_t>(i)];
    if (i > upto || s.address != answered.address) {
      rest.push_back(s);
    } else if (i < upto && !damaged && is_barrier(answered) && own(s) && is_barrier(s)) {
      int& n = g_rs232_passed_barriers[s.known];
      n = std::min(n + 1, k_passed_barriers_kept);
    }
  }
  g_rs232_owed_sends.swap(rest);
  if (damaged) g_rs232_doubt = true;
  // its known reply came: what was in doubt before it is answered or lost
  if (!damaged && is_barrier(answered) && own(answered)) {
    g_rs232_doubt = false;
    g_rs232_last_barrier_known = answered.known;
    ++g_rs232_own_barrier_replies;
  }
  if (!damaged && is_barrier(answered)) owed_again_after(answered);
  if (!damaged) {
    g_rs232_last_text = text;
  }
  // The exchange's command is this barrier's own ("ID", "VR") and is owed
  // after it: the line is its reply whichever of the two it answers. Which,
  // only the next barrier tells, so the command stays owed (its reply, the
  // same text, may still come).
  if (!mine && !damaged && is_barrier(answered) && own(answered) && answered.line == line) {
    const auto command =
        std::find_if(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(),
                     [&](const OwedSend& s) { return s.line == line && !is_barrier(s) && !s.heard; });
    if (command != g_rs232_owed_sends.end()) {
      g_rs232_doubt = true;
      reply = l.text;
      return Seen::reply;
    }
  }
  if (!mine) return is_barrier(answered) ? Seen::barrier : Seen::dropped;
  reply = l.text;
  return Seen::reply;
}

// Judges every line that has come; the first reply (or barrier end) is kept,
// every later line is judged too. The barrier, when wanted, ends the wait.
bool take_lines(const std::string& line, std::string& reply, bool want_barrier, bool& barrier_done) {
  std::vector<TakenLine> lines;
  take_input(&lines);
  bool answered = false;
  bool barrier = false;
  for (const TakenLine& l : lines) {
    std::string r;
    const Seen seen = judge(l, line, r);
    if (seen == Seen::reply && !answered && !want_barrier) {
      reply = std::move(r);
      answered = true;
    }
    // (the barrier's reply may have come: waiting longer for it proves nothing)
    barrier = barrier || seen == Seen::barrier || seen == Seen::unsure;
  }
  barrier_done = barrier;
  return answered;
}

// Drops what waits: it answers earlier sends, or nothing (a line then is a doubt).
void judge_waiting(const std::string& line) {
  std::string ignored;
  bool done = false;
  take_lines(line, ignored, true, done);
}

bool line_busy() { return !g_rs232_partial.empty(); }

// When the instrument was last heard (ms): its last byte, but bytes that end
// no line only until k_heard_unended_ms after its last whole line (a line end
// is a byte: the last byte is never before the last line).
double last_heard_ms() { return std::min(g_rs232_last_byte_ms, g_rs232_last_line_ms + k_heard_unended_ms); }

// Writes prefix, command and LF; the send is owed a reply from now on.
void send_line(const std::string& command, const std::string& known = {}) {
  if (!g_rs232_comm) return;
  const std::string line = g_rs232_id_prefix + command;
  if (!g_rs232_comm->write(line + k_eol)) g_rs232_write_failed = true;
  g_rs232_owed_sends.push_back({line, g_rs232_id_prefix, ms_counter(), known});
}

// Waits until the deadline, judging each line: a reply for the exchange's
// line, or the end of the doubt when a barrier is out. The leaving flag
// ends the wait at once.
Pass wait_judging(const std::string& line, double deadline, std::string& reply, bool barrier,
                  bool end_on_doubt = true) {
  for (std::int64_t poll = 1;; ++poll) {
    if (poll % 10000 == 0) do_events_sleep(0);
    bool barrier_seen = false;
    if (take_lines(line, reply, barrier, barrier_seen)) return Pass::answered;
    if (barrier && in_step()) return Pass::in_step;
    // the barrier's reply came, and then a line that answers nothing
    if (barrier_seen && g_rs232_doubt) return Pass::doubt;
    if (!barrier && end_on_doubt && g_rs232_doubt) return Pass::doubt;
    if (g_rs232_exit_flag) return Pass::ended;
    const double now = ms_counter();
    if (now >= deadline) {
      if (barrier && settle_copied_barrier() && in_step()) return Pass::in_step;
      return Pass::failed;
    }
    pause_between_polls(deadline, now);
  }
}

// The barrier: a read whose reply is known and no other owed send gives.
// Without a known version text yet, order is settled by quiet instead.
Pass barrier_pass(const std::string& line, double wait_ms, bool exact = false) {
  std::string ignored;
  // (an exact wait is leaving's: where the instrument counts as gone bounds it)
  if (mixed_bus())
    return confirm_address(exact ? wait_ms : std::max(wait_ms, wait_for(g_rs232_id_prefix + AXO_ID, -1)));
  if (g_rs232_version_text.empty()) {
    const double give_up_at = ms_counter() + k_quiet_settles_ms + wait_ms;
    for (;;) {
      judge_waiting(line);
      if (g_rs232_exit_flag) return Pass::ended;
      const double now = ms_counter();
      double quiet_from = g_rs232_last_byte_ms;
      for (const OwedSend& s : g_rs232_owed_sends) quiet_from = std::max(quiet_from, s.sent_ms);
      if (!line_busy() && now >= quiet_from + k_quiet_settles_ms) {
        g_rs232_owed_sends.clear();
        g_rs232_doubt = false;
        // (what a reset cut would have ended by now)
        g_rs232_reset_since_line = false;
        g_rs232_headless = false;
        return Pass::in_step;
      }
      if (now >= give_up_at) return Pass::failed;
      pause_between_polls(std::min(std::max(quiet_from + k_quiet_settles_ms, now + 1), give_up_at), now);
    }
  }
  // On a bus the barrier takes turns between the version text and the
  // address letter, so that a copy of the last barrier's reply never ends
  // this one (a kind whose earlier barrier is still owed, and the other is
  // not, waits its turn).
  const bool letter = on_bus();
  auto owes_kind = [](const std::string& known) {
    return std::any_of(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(), [&](const OwedSend& s) {
      return own(s) && (s.known == known || (known == g_rs232_version_text && asks_version(s)));
    });
  };
  bool by_letter = g_rs232_barrier_line == g_rs232_id_prefix + TMI_VR;
  if (owes_kind(by_letter ? g_rs232_id_prefix : g_rs232_version_text) &&
      !owes_kind(by_letter ? g_rs232_version_text : g_rs232_id_prefix))
    by_letter = !by_letter;
  // a kind seen to be slower to answer than the other is not taken: a
  // barrier sent every pass would queue behind it ever further
  const double letter_wait = wait_for(g_rs232_id_prefix + AXO_ID, -1);
  const double version_wait = wait_for(g_rs232_id_prefix + TMI_VR, -1);
  // (after an unsure reply the other kind goes at once, whose reply the
  // command owed cannot be taken for)
  if (letter_wait != version_wait && !g_rs232_barrier_unsure) by_letter = letter_wait < version_wait;
  g_rs232_barrier_unsure = false;
  // another address may still send the version text: only the letter is this address's own
  if (letter && others_may_give_version(g_rs232_id_prefix)) by_letter = true;
  const std::string command = letter && by_letter ? AXO_ID : TMI_VR;
  send_line(command, command == AXO_ID ? g_rs232_id_prefix : g_rs232_version_text);
  g_rs232_barrier_line = g_rs232_id_prefix + command;
  const double wait = exact ? wait_ms : std::max(wait_ms, wait_for(g_rs232_id_prefix + command, -1));
  return wait_judging(line, ms_counter() + wait, ignored, true);
}

// In step with later barriers still owed (a slow barrier's reply came after
// the next went): the instrument answers them before any command sent now,
// so their replies are waited for first, until the line is quiet for a least
// wait and a rest (they stay owed: a late one is known by its content).
// False when the wait ended in doubt or by the leaving flag.
bool drain_barriers(const std::string& line) {
  double heard = g_rs232_last_line_ms;
  double quiet_until = ms_counter() + g_rs232_min_timeout_ms + k_pass_rest_ms;
  while (owes_own_barrier()) {
    judge_waiting(line);
    if (g_rs232_exit_flag || !in_step()) return false;
    const double now = ms_counter();
    if (g_rs232_last_line_ms > heard) {
      heard = g_rs232_last_line_ms;
      quiet_until = now + g_rs232_min_timeout_ms + k_pass_rest_ms;
    }
    if (now >= quiet_until) break;
    pause_between_polls(quiet_until, now);
  }
  return true;
}

// A "VR" answered in step. The first on a line is the barrier's reply; a
// new text takes its place only when two in a row agree on it (a rotor
// board's version can change it), so a stray line taken once for a "VR"
// never becomes the barrier's reply.
void learn_version(const std::string& text) {
  if (g_rs232_version_text.empty() || text == g_rs232_version_candidate) g_rs232_version_text = text;
  g_rs232_version_candidate = text;
}

// What an answered command's reply (its line end removed) teaches the link:
// the version text, or the address it moved to.
void learn_from_reply(const std::string& command, const std::string& text) {
  if (command == TMI_VR) learn_version(text);
  if (rs232_is_address_change(command, text)) rs232_set_id(command.substr(2, 1));
}

// A fresh line (a port opened, not reset): nothing is owed on it.
void start_line() {
  g_rs232_owed_sends.clear();
  g_rs232_presumed_lost.clear();
  g_rs232_answered_addresses.clear();
  // another instrument may answer here now: its version and its slow commands are still to be seen
  g_rs232_version_text.clear();
  g_rs232_version_candidate.clear();
  g_rs232_slow_waits.clear();
  g_rs232_recent_latencies.clear();
  g_rs232_lengthened_waits.clear();
  g_rs232_last_text.clear();
  g_rs232_last_barrier_known.clear();
  g_rs232_passed_barriers.clear();
  g_rs232_doubt = false;
  g_rs232_partial.clear();
  g_rs232_headless = false;
  g_rs232_after_cr = false;
  g_rs232_crlf_seen = false;
  g_rs232_cr_unbroken = true;
  g_rs232_reset_since_line = false;
  g_rs232_last_byte_ms = ms_counter();
  g_rs232_last_line_ms = g_rs232_last_byte_ms;
  g_rs232_barrier_line.clear();
  g_rs232_barrier_unsure = false;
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

void rs232_send(const std::string& command) { send_line(command); }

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

namespace {

// One send and its wait, once the line is in step: the reply with its line
// end, else what has come of it (the send stays owed, and the next exchange
// starts with a barrier). A barrier that ends in no reply leaves nothing sent.
std::string send_and_wait_in_step(const std::string& command, double timeout_ms) {
  const std::string line = g_rs232_id_prefix + command;
  judge_waiting(line);
  if (!in_step()) {
    if (barrier_pass(line, g_rs232_min_timeout_ms) != Pass::in_step) return {};
  }
  if (!drain_barriers(line)) return {};
  send_line(command);
  std::string reply;
  if (wait_judging(line, ms_counter() + wait_for(line, timeout_ms), reply, false) != Pass::answered) {
    g_rs232_doubt = true;
    return g_rs232_partial;
  }
  learn_from_reply(command, reply.substr(0, reply.size() - 1));
  return reply;
}

// A plain send and wait for the probe, with no barrier: a line counts when
// only this line's sends are owed.
std::string probe_send(const std::string& command, double timeout_ms) {
  const std::string line = g_rs232_id_prefix + command;
  send_line(command);
  std::string reply;
  if (wait_judging(line, ms_counter() + wait_for(line, timeout_ms), reply, false, false) == Pass::answered)
    return reply;
  return g_rs232_partial;
}

// Order on a bus where another address may still answer (the probe found
// a reply while earlier addresses' sends were owed, or an exchange with
// another address left sends owed). Each of those addresses is asked its
// "ID", which it answers with its own letter after whatever it still owes,
// and so is this one: this address is in step once its letter comes within
// the wait. Another address's sends count as lost once its letter came. An
// address a line has answered on this port is an instrument, whose letter
// comes however late: only the letter settles it, or 10 s after the first
// of its commands (a letter of its still owed from before may be long
// lost). One never heard (the probe's empty addresses), and any while
// leaving (where that wait would use up the silence that tells a gone
// instrument), settles too once k_other_address_ms have passed since the
// first of them and nothing has come for that long. Leaving, this address
// is asked its "ID" again meanwhile: a live instrument's letters keep the
// line from being quiet, so the other's late reply can still come first,
// and a silent one lets the quiet run out as before.
Pass confirm_address(double wait_ms) {
  const std::string self = g_rs232_id_prefix;
  std::vector<std::string> others;
  double others_from = ms_counter();
  // (their first command, else their first send: an "ID" of theirs owed from before may be long lost)
  double commands_from = std::numeric_limits<double>::infinity();
  auto note_other = [&](const OwedSend& s) {
    if (s.address == self || s.address.empty()) return;
    if (std::find(others.begin(), others.end(), s.address) == others.end()) others.push_back(s.address);
    others_from = std::min(others_from, s.sent_ms);
    if (!is_barrier(s)) commands_from = std::min(commands_from, s.sent_ms);
  };
  for (const OwedSend& s : g_rs232_owed_sends) note_other(s);
  if (std::isinf(commands_from)) commands_from = others_from;
  auto asks_letter = [](const std::string& address) {
    return [&address](const OwedSend& s) { return s.address == address && s.known == address; };
  };
  for (const std::string& other : others) {
    // its letter is asked for already
    if (std::any_of(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(), asks_letter(other))) continue;
    g_rs232_id_prefix = other;
    send_line(AXO_ID, other);
  }
  g_rs232_id_prefix = self;
  send_line(AXO_ID, self);
  const double own_deadline = ms_counter() + wait_ms;
  auto owes = [](const std::string& address) {
    return std::any_of(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(),
                       [&](const OwedSend& s) { return s.address == address; });
  };
  const bool others_answer =
      !platform::leave_requested() && std::any_of(others.begin(), others.end(), [](const std::string& a) {
        return g_rs232_answered_addresses.count(a) != 0;
      });
  // (counted from the line's last byte too: the other address may still be
  // working through what it owes)
  auto others_deadline = [&] {
    const double settled_at = others_answer
                                  ? commands_from + k_gone_at_most_ms
                                  : std::min(std::max(others_from, last_heard_ms()) + k_other_address_ms,
                                             others_from + k_gone_at_most_ms);
    return std::max(settled_at, own_deadline);
  };
  // Found once none of its sends is owed, or once its letter came and only
  // its "ID"s are owed: the letter answered one of them, and the others'
  // letters are still to come (a slow instrument answers each after the
  // wait, in the next one's) or never will (one dropped: cut by a reset, or
  // equal to the line before); either way each letter would be taken for
  // the "ID" before it for ever.
  const std::uint64_t letters_before = g_rs232_own_barrier_replies;
  auto only_letters_owed = [&] {
    return std::all_of(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(),
                       [&](const OwedSend& s) { return s.address != self || s.known == self; });
  };
  bool found = false;
  // Leaving: one "ID" of this address out at a time (a slow instrument would
  // queue them), the next a least wait and a rest after its letter, or,
  // with none, after twice the gap before.
  double beat_at = -1;    // when the next goes (-1: not due yet)
  double beat_sent = -1;  // when the last went (-1: none)
  double beat_gap = wait_ms + k_pass_rest_ms;
  std::uint64_t beat_letters = letters_before;
  for (;;) {
    judge_waiting(self + AXO_ID);
    found = found || !owes(self) || (g_rs232_own_barrier_replies > letters_before && only_letters_owed());
    const bool others_settled = std::none_of(others.begin(), others.end(), owes);
    const double now = ms_counter();
    if (g_rs232_exit_flag) return Pass::ended;
    if (!found && now >= own_deadline) return Pass::failed;
    if (found && (others_settled || now >= others_deadline())) break;
    if (found && platform::leave_requested()) {
      const bool beat_answered = beat_sent < 0 || g_rs232_own_barrier_replies > beat_letters;
      if (beat_answered && beat_at < 0) {
        beat_at = now + g_rs232_min_timeout_ms + k_pass_rest_ms;
        beat_gap = wait_ms + k_pass_rest_ms;
      }
      if (!beat_answered && beat_at < 0 && now >= beat_sent + beat_gap) {
        beat_at = now;
        beat_gap *= 2;
      }
      if (beat_at >= 0 && now >= beat_at) {
        beat_letters = g_rs232_own_barrier_replies;
        send_line(AXO_ID, self);
        beat_sent = ms_counter();
        beat_at = -1;
        continue;
      }
      pause_between_polls(std::min(others_deadline(), beat_at >= 0 ? beat_at : beat_sent + beat_gap), now);
      continue;
    }
    pause_between_polls(found ? others_deadline() : own_deadline, now);
  }
  // Another address that did not answer by now may still send its letter;
  // its other sends count as lost (a version text equal to this address's
  // would otherwise be taken for its "VR" reply for ever). This address's
  // "ID"s still owed stay owed: a late letter of theirs is no reply to the
  // next command.
  auto others_command = [&](const OwedSend& s) { return s.address != self && !is_barrier(s); };
  std::copy_if(g_rs232_owed_sends.begin(), g_rs232_owed_sends.end(),
               std::back_inserter(g_rs232_presumed_lost), others_command);
  std::erase_if(g_rs232_owed_sends, others_command);
  g_rs232_doubt = false;
  return Pass::in_step;
}

}  // namespace

std::string rs232_send_and_wait(const std::string& command, double timeout_ms) {
  if (!g_rs232_comm || !rs232_is_open(*g_rs232_comm)) return closed_port_reply();
  if (gone()) return {};
  return send_and_wait_in_step(command, timeout_ms);
}

std::string rs232_probe_exchange(const std::string& command, double first_ms, double second_ms) {
  if (!g_rs232_comm || !rs232_is_open(*g_rs232_comm)) return closed_port_reply();
  const std::string line = g_rs232_id_prefix + command;
  judge_waiting(line);
  const bool others_owed = g_rs232_doubt || !g_rs232_owed_sends.empty();
  const std::uint64_t heard_before = g_rs232_bytes_taken;
  // the first send's reply is not judged: the second's is
  probe_send(command, first_ms);
  std::string second = probe_send(command, second_ms);
  auto learn = [&](bool in_step) {
    if (rs232_ends_with_eol(second) && in_step && command == TMI_VR)
      learn_version(second.substr(0, second.size() - 1));
  };
  // Only the two sends were owed: a whole reply taken in step answers one of
  // them, so it is the version text even when the other is still owed.
  const bool taken_in_step = !g_rs232_doubt;
  if (!g_rs232_owed_sends.empty()) g_rs232_doubt = true;
  if (!others_owed) {
    learn(taken_in_step);
    return second;
  }
  // Nothing came: nothing to confirm, and a scan where nothing answers costs only its waits.
  if (g_rs232_bytes_taken == heard_before) return second;
  // a line in these waits may be another address's late reply
  if ((on_bus() ? confirm_address(std::max(second_ms, 1.0 * g_rs232_min_timeout_ms))
                : barrier_pass(line, second_ms)) != Pass::in_step)
    return {};
  second = probe_send(command, second_ms);
  // (other addresses' version queries may still be answered: their text tells them)
  if (owes_open_reply()) g_rs232_doubt = true;
  learn(!g_rs232_doubt);
  return second;
}

std::string rs232_send_and_wait_line(const std::string& command, double timeout_ms) {
  std::string reply = rs232_send_and_wait(command, timeout_ms);
  if (rs232_ends_with_eol(reply)) reply.pop_back();
  return reply;
}

namespace {

Rs232ExchangeWatcher g_rs232_exchange_watcher;

std::string make_exchange(const std::string& command, double timeout_ms) {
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
    g_rs232_leaving_from_ms = -1;
  }
  if (gone()) return {};
  if (!g_rs232_comm || !rs232_is_open(*g_rs232_comm)) return closed_port_reply();
  if (g_rs232_exit_flag) return {};
  const std::string line = g_rs232_id_prefix + command;
  // what waits now came for an earlier exchange
  judge_waiting(line);
  auto answered = [&](std::string reply) -> std::string {
    reply.pop_back();
    learn_from_reply(command, reply);
    g_rs232_last_reply_gave_up = false;
    return reply;
  };
  const double first_send_ms = ms_counter();
  if (platform::leave_requested() && g_rs232_leaving_from_ms < 0) g_rs232_leaving_from_ms = first_send_ms;
  std::int32_t passes = 0;
  std::int32_t command_passes = 0;  // leaving: the command's own passes that failed
  std::string buffer;
  bool have_window = false;
  // leaving: a barrier pass began, kept across the passes (an unsure reply
  // sends the exchange round again while the instrument still answers)
  bool barrier_went = false;
  while (!g_rs232_exit_flag) {
    std::string reply;
    Pass pass;
    const bool barrier = !in_step();
    const bool closed = !rs232_is_open(*g_rs232_comm);
    if (closed) {
      // a reset that could not reopen the port: the pass gets the closed-port reply
      pass = Pass::failed;
    } else if (barrier && platform::leave_requested() && g_rs232_version_text.empty()) {
      // Leaving before any version text was read, no barrier can be known:
      // an instrument that has sent nothing since the exchange began gets the
      // command again, and after three passes is gone; one that has sent
      // something is waited for to be quiet.
      if (g_rs232_last_byte_ms <= first_send_ms) {
        if (passes >= 3) {
          g_rs232_gone_while_leaving = true;
          break;
        }
        g_rs232_owed_sends.clear();
        g_rs232_doubt = false;
        continue;
      }
      pass = barrier_pass(line, g_rs232_min_timeout_ms);
      if (pass == Pass::in_step) continue;
    } else if (barrier && platform::leave_requested()) {
      // Leaving, barriers one after another at the least wait, until one is
      // answered or the instrument has been silent long enough since the
      // leaving began or since the last byte it sent (a lost reply or three
      // are no pulled cable; a slow instrument's replies move the end on, and
      // bytes that never end a line only for a while), or answers no barrier
      // for longest: then it is gone.
      auto gone_at = [&] {
        const double silent_from = std::max(g_rs232_leaving_from_ms, last_heard_ms());
        return std::min(silent_from + k_gone_after_ms, first_send_ms + k_gone_at_most_ms);
      };
      double line_seen_ms = g_rs232_last_line_ms;
      int silent_barriers = 0;  // since the last line
      // A line ended in this exchange, less than the longest wait an owed
      // barrier gets (longer once its replies came late) ago, while a barrier
      // is owed: the instrument is still working through what it owes, and
      // another barrier would only queue behind it; it is listened to
      // instead, while the silence left still holds the sends that tell a
      // gone instrument.
      auto talking_now = [&] {
        if (!barrier_went || !owes_own_barrier()) return false;
        double barrier_wait = g_rs232_min_timeout_ms;
        for (const OwedSend& s : g_rs232_owed_sends)
          if (own(s) && is_barrier(s)) barrier_wait = std::max(barrier_wait, wait_for(s.line, -1));
        const double now = ms_counter();
        const double sends_left_ms =
            static_cast<double>(k_gone_unanswered_sends) * (g_rs232_min_timeout_ms + k_pass_rest_ms);
        return g_rs232_last_line_ms > first_send_ms && now - g_rs232_last_line_ms < barrier_wait &&
               gone_at() - now > sends_left_ms;
      };
      for (;;) {
        const bool talking = talking_now();
        barrier_went = true;
        if (talking) {
          pass = wait_judging(line, ms_counter() + g_rs232_min_timeout_ms, reply, true);
        } else {
          // (each barrier in a row that got nothing waits twice as long as the
          // one before, up to where the instrument counts as gone: a barrier
          // slow to answer then has few queued behind it)
          const double doubled = g_rs232_min_timeout_ms * std::pow(2.0, silent_barriers);
          const double wait = std::min(doubled, gone_at() - ms_counter() - k_pass_rest_ms);
          pass = barrier_pass(line, std::max<double>(g_rs232_min_timeout_ms, wait), true);
        }
        if (pass == Pass::failed) pass = wait_judging(line, ms_counter() + k_pass_rest_ms, reply, true);
        if (g_rs232_last_line_ms != line_seen_ms) {
          line_seen_ms = g_rs232_last_line_ms;
          silent_barriers = 0;
        }
        if (pass == Pass::failed && !talking) ++silent_barriers;
        const bool silent_enough = unanswered_since_line() >= k_gone_unanswered_sends ||
                                   ms_counter() >= first_send_ms + k_gone_at_most_ms;
        if (pass != Pass::failed || (ms_counter() >= gone_at() && silent_enough)) break;
      }
      if (pass == Pass::in_step) continue;
      // Failed with a line less than k_gone_after_ms ago, only the cap ended
      // it: the instrument is live, though no barrier's reply put it in step.
      // The exchange gives up, and the next (the commit's at last) tries again.
      const bool capped_live = pass == Pass::failed && g_rs232_last_line_ms + k_gone_after_ms > ms_counter();
      if (pass == Pass::failed && !capped_live) g_rs232_gone_while_leaving = true;
      if (pass != Pass::doubt) break;
    } else if (barrier) {
      // order first: every line before the barrier's reply answers an earlier send
      pass = barrier_pass(line, g_rs232_min_timeout_ms);
      if (pass == Pass::in_step) continue;
    } else {
      if (!drain_barriers(line)) {
        if (g_rs232_exit_flag) break;
        continue;
      }
      send_line(command);
      pass = wait_judging(line, ms_counter() + wait_for(line, timeout_ms), reply, false);
      if (pass == Pass::answered) return answered(reply);
    }
    const std::string waited = barrier ? g_rs232_barrier_line : line;
    // the leaving flag ends the exchange at once, without a failed pass
    if (pass == Pass::ended) break;
    // The barrier's known reply came with a command owed that may have given
    // it: the instrument answers, and the other kind goes at once. (Each such
    // line takes one owed command: it cannot come again and again.)
    if (pass == Pass::doubt && barrier && g_rs232_barrier_unsure) continue;
    buffer = closed ? closed_port_reply() : g_rs232_partial;
    ++passes;
    // A line that may not be the reply: the barrier, then the command again,
    // with no rest and no reset. Leaving, the command's fourth gives up; a
    // barrier's doubt (a stray byte in its reply) is no send of the command,
    // and only an instrument that answers no barrier cleanly for longest is left.
    if (pass == Pass::doubt) {
      if (platform::leave_requested()) {
        if (!barrier && ++command_passes >= k_leaving_sends) break;
        if (barrier && ms_counter() >= first_send_ms + k_gone_at_most_ms) break;
      }
      if (!platform::leave_requested() && passes % 3 == 0 &&
          rs232_comm_failure_dialog(command, buffer, passes, timeout_ms, "") == 2)
        break;
      continue;
    }
    const bool port_failed = g_rs232_write_failed || !rs232_is_open(*g_rs232_comm);
    if (!platform::leave_requested()) {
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
    }
    // a reply that comes in the pass's rest is that pass's: nothing is sent again
    pass = wait_judging(line, ms_counter() + k_pass_rest_ms, reply, barrier);
    if (pass == Pass::answered) return answered(reply);
    if (pass == Pass::ended) break;
    if (pass == Pass::in_step) continue;
    // A reply may be on its way, later than the wait and the rest: the next
    // send of the command waits twice as long (its reply may come while the
    // port is closed, where its latency is never seen).
    if (!closed) lengthen_wait(waited, timeout_ms);
    // Leaving, nothing is asked. The instrument is gone when its port failed,
    // or when a barrier is not answered and a last one, given k_gone_after_ms
    // from the last byte heard, is not either; bytes that are no reply
    // (another address, a line that never ends) do not keep it. A live one
    // gets the command k_leaving_sends times before the exchange gives up.
    // A command's failed pass resets the port, but not while leaving: a reply
    // that came while it was closed would go unheard, and the silence would
    // take a live instrument for gone. Either way the pass is a doubt (its
    // reply may still come, or another address's). A barrier that was not
    // answered is sent again without a reset: the port's closed time would
    // lose a late reply to it, and with it the proof of order.
    if (platform::leave_requested()) {
      if (!barrier) ++command_passes;
      if (port_failed) {
        g_rs232_gone_while_leaving = true;
        break;
      }
      if (barrier || command_passes >= k_leaving_sends) break;
      g_rs232_doubt = true;
    } else if (!barrier) {
      rs232_reset_port();
    }
    ++g_rs232_wait_count;
    do_events_sleep(g_rs232_relaxed_cpu);
  }
  if (!g_rs232_owed_sends.empty()) g_rs232_doubt = true;
  return {};
}

}  // namespace

std::string get_reply(const std::string& command, double timeout_ms) {
  // (the prefix before the exchange: an address change moves it)
  const std::string line = g_rs232_id_prefix + command;
  std::string reply = make_exchange(command, timeout_ms);
  if (g_rs232_exchange_watcher) g_rs232_exchange_watcher(line, reply, g_rs232_last_reply_gave_up);
  return reply;
}

void rs232_watch_exchanges(Rs232ExchangeWatcher watcher) { g_rs232_exchange_watcher = std::move(watcher); }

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
  // a reply whose start came while the port was closed ends in what looks like a whole line
  g_rs232_doubt = true;
  g_rs232_reset_since_line = true;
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
