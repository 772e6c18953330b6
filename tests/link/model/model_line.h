#pragma once
// Seeded schedules of the line model (support/virtual/virtual_line.h), the
// judges of the exchanges made on it, and the fixture that runs the link on
// it. A schedule draws, from its seed: each command's time to answer, some
// lines slow every time (1 to 3 waits, or up to a second); single replies up
// to 3 s late, dense around each wait's end and each resend; lost replies;
// replies in pieces, and ones straddling the wait's end and the port reset;
// CR LF with the LF up to 500 ms later; duplicated lines; stray control
// bytes; a fixed latency; an instrument that from some moment on sends bytes
// but never a line end, or goes silent; a second instrument at B; a close
// request at any moment. Its describe() and the line's log replay it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "link/rs232.h"
#include "platform/open_modals.h"
#include "platform/serial_port.h"
#include "shared/timing.h"
#include "support/prompt_script.h"
#include "support/virtual/virtual_line.h"

namespace qor::test::model {

// The link's wait at 115200 baud (7,680,000 / baud + 10 ms) and a failed
// pass's resend, 200 ms after the wait ends.
constexpr double k_wait_ms = 77;
constexpr double k_resend_after_wait_ms = 200;
constexpr double k_resend_ms = k_wait_ms + k_resend_after_wait_ms;

// The wider exploration of scripts/explore-link (QOR_MODEL_EXPLORE set; a
// seed it found replays with it set too): schedules with duplicated lines,
// which are outside what the instrument promises. ./test runs the schedules
// within the promise.
inline bool g_wide_examples = false;  // set by tests that replay seeds of the wider exploration
inline bool exploring() {
  if (g_wide_examples) return true;
  const char* v = std::getenv("QOR_MODEL_EXPLORE");
  return v && *v;
}

// Seeds of the wider exploration replayed for one scope.
struct WideExamples {
  WideExamples() { g_wide_examples = true; }
  ~WideExamples() { g_wide_examples = false; }
  WideExamples(const WideExamples&) = delete;
  WideExamples& operator=(const WideExamples&) = delete;
};

struct Schedule {
  std::uint64_t seed = 0;
  double base_ms = 2;           // ordinary time to answer
  double jitter_ms = 1;         // up to this much more, at random
  double latency_ms = 0;        // the least time from a command to its reply (a bridge)
  double slow_lines = 0;        // chance of a command line being slow every time it is sent
  double late = 0;              // chance of a single reply up to 3 s late
  double lost = 0;              // chance of a lost reply
  double pieces = 0;            // chance of a reply in pieces with gaps
  double straddle = 0;          // chance of a reply straddling the wait's end and the port reset
  double lf_ms = -1;            // CR LF with the LF up to this late; negative: CR alone
  double duplicate = 0;         // chance of a reply line sent twice
  double stray = 0;             // chance of a control byte just before a reply
  double unended_at_ms = -1;    // from then on the replies never end (bytes, no line end)
  double silent_at_ms = -1;     // from then on the instrument answers nothing
  double close_at_ms = -1;      // a close request then
  bool second_address = false;  // a second instrument on the bus, at B
  // The times above count from here (begin_faults); while quiet, every reply
  // is an ordinary one.
  double from_ms = 1000;
  bool quiet = false;
  // The link's waits on this run (a pass's resend follows each 200 ms after it
  // ends): the late replies and the straddling ones gather around them.
  std::vector<double> waits_ms = {k_wait_ms};
  // Each line's own time to answer when it is slow every time (negative: it
  // is not), drawn at its first send.
  std::map<std::string, double> slow_by_line;
  std::mt19937_64 rng;

  std::string describe() const {
    std::ostringstream s;
    s << "seed " << seed << ": base " << base_ms << " ms, jitter " << jitter_ms << ", latency " << latency_ms
      << ", slow lines " << slow_lines << ", late " << late << ", lost " << lost << ", pieces " << pieces
      << ", straddle " << straddle << ", lf " << lf_ms << ", duplicate " << duplicate << ", stray " << stray
      << ", unended at " << unended_at_ms << ", silent at " << silent_at_ms << ", close at " << close_at_ms
      << (second_address ? ", a second instrument at B" : "");
    std::string slow;
    for (const auto& [line, ms] : slow_by_line)
      if (ms >= 0) slow += " " + line + " " + std::to_string(static_cast<int>(ms)) + " ms";
    if (!slow.empty()) s << "\nslow every time:" << slow;
    return s.str();
  }

  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
  bool chance(double p) { return p > 0 && uniform(0, 1) < p; }
  std::size_t pick(std::size_t n) { return static_cast<std::size_t>(uniform(0, static_cast<double>(n))) % n; }

  // One of the run's waits, at random when there are several.
  double some_wait() {
    if (waits_ms.empty()) return k_wait_ms;
    return waits_ms[pick(waits_ms.size())];
  }

  // A late reply's time to answer: anywhere up to 3 s, or close to where a
  // wait ends or a resend goes out.
  double late_delay() {
    if (chance(0.4)) return uniform(0, 3000);
    const double wait = some_wait();
    const double pass = wait + k_resend_after_wait_ms;
    const double mark = static_cast<double>(pick(11)) * pass + (chance(0.5) ? wait : 0);
    return std::max(0.0, mark + uniform(-6, 6));
  }

  // The faults' times count from now on, and the replies are no longer quiet.
  void begin_faults(double now_ms) {
    from_ms = now_ms;
    quiet = false;
  }
  bool past(double at_ms, double now_ms) const { return at_ms >= 0 && now_ms >= from_ms + at_ms; }

  vline::Plan plan(const std::string& line) {
    vline::Plan p;
    p.delay_ms = base_ms + uniform(0, jitter_ms);
    if (latency_ms > 0) p.floor_ms = latency_ms + p.delay_ms;
    if (quiet) return p;
    auto slow = slow_by_line.find(line);
    if (slow == slow_by_line.end()) {
      double ms = -1;
      if (chance(slow_lines)) ms = chance(0.7) ? uniform(1, 3) * some_wait() : uniform(0, 1000);
      slow = slow_by_line.emplace(line, ms).first;
    }
    if (slow->second >= 0) p.delay_ms = slow->second + uniform(0, jitter_ms);
    if (chance(late)) p.delay_ms = late_delay();
    p.lost = chance(lost);
    if (chance(pieces)) {
      const int n = 1 + static_cast<int>(uniform(0, 3));
      for (int i = 0; i < n; ++i) p.gaps_ms.push_back(uniform(1, 60));
    }
    if (chance(straddle)) {
      // begun before the wait ends, ended after the port is open again
      p.delay_ms = some_wait() - uniform(0, 10);
      p.gaps_ms = {uniform(80, 260)};
    }
    if (lf_ms >= 0) p.lf_after_ms = chance(0.5) ? 0 : uniform(0, lf_ms);
    if (chance(duplicate)) p.duplicate_after_ms = chance(0.5) ? 0 : uniform(0, 600);
    if (chance(stray)) {
      static constexpr char k_strays[] = {'\0', '\x01', '\x1b', '\x7f', '\xff'};
      p.stray = k_strays[pick(sizeof k_strays)];
    }
    p.unended = past(unended_at_ms, vline::line().now());
    return p;
  }

  // The model's instrument at this bus address on this schedule: silent from
  // its time on, each reply going out as the schedule plans it.
  vline::Talker instrument(char address) {
    return vline::Talker{address,
                         [this, address](const std::string& line, double now) -> std::optional<std::string> {
                           // (silent only once the faults have begun)
                           if (!quiet && past(silent_at_ms, now)) return std::nullopt;
                           return vline::model_answer(address, line);
                         },
                         [this](std::size_t, const std::string& line) { return plan(line); }};
  }

  // No fault at all: every reply ordinary and prompt.
  bool fault_free() const {
    return latency_ms == 0 && slow_lines == 0 && late == 0 && lost == 0 && pieces == 0 && straddle == 0 &&
           lf_ms < 0 && duplicate == 0 && stray == 0 && unended_at_ms < 0 && silent_at_ms < 0;
  }

  // A schedule of every fault at its own odds, from the seed alone; the
  // faults' times fall within run_ms.
  static Schedule from_seed(std::uint64_t seed, double run_ms) {
    Schedule s;
    s.seed = seed;
    s.rng.seed(seed);
    s.base_ms = s.uniform(0.5, 6);
    s.jitter_ms = s.uniform(0, s.base_ms);
    if (s.chance(0.1)) s.latency_ms = s.uniform(60, 320);
    if (s.chance(0.4)) s.slow_lines = s.uniform(0.05, 0.3);
    if (s.chance(0.5)) s.late = s.uniform(0.02, 0.2);
    if (s.chance(0.4)) s.lost = s.uniform(0.02, 0.2);
    if (s.chance(0.3)) s.pieces = s.uniform(0.05, 0.4);
    if (s.chance(0.25)) s.straddle = s.uniform(0.02, 0.15);
    if (s.chance(0.3)) s.lf_ms = s.chance(0.3) ? 0 : s.uniform(0, 500);
    if (s.chance(0.2)) s.duplicate = s.uniform(0.02, 0.15);
    // (drawn all the same, so that a seed's other faults are the same either way)
    if (!exploring()) s.duplicate = 0;
    if (s.chance(0.2)) s.stray = s.uniform(0.02, 0.15);
    if (s.chance(0.08)) s.unended_at_ms = s.uniform(0, run_ms);
    if (s.chance(0.15)) s.silent_at_ms = s.uniform(0, run_ms);
    if (s.chance(0.4)) s.close_at_ms = s.uniform(0, run_ms);
    s.second_address = s.chance(0.15);
    return s;
  }
};

// How many schedules an explorer runs: QOR_MODEL_SCHEDULES, else the count given.
inline int schedule_count(int fallback) {
  const char* v = std::getenv("QOR_MODEL_SCHEDULES");
  return v && *v ? std::atoi(v) : fallback;
}

// How many failing schedules an explorer reports before it stops: QOR_MODEL_MAX_FAILURES, else 3.
inline int max_failures() {
  const char* v = std::getenv("QOR_MODEL_MAX_FAILURES");
  return v && *v ? std::atoi(v) : 3;
}

// The first seed of a run: QOR_MODEL_FIRST_SEED, else 1000.
inline std::uint64_t first_seed() {
  const char* v = std::getenv("QOR_MODEL_FIRST_SEED");
  return v && *v ? std::strtoull(v, nullptr, 10) : 1000;
}

// One seed alone, to replay it: QOR_MODEL_SEED.
inline bool replaying(std::uint64_t& seed) {
  const char* v = std::getenv("QOR_MODEL_SEED");
  if (!v || !*v) return false;
  seed = std::strtoull(v, nullptr, 10);
  return true;
}

// The seeds of a run: QOR_MODEL_SEED alone, else the count from the first seed.
inline std::vector<std::uint64_t> seeds(int fallback) {
  std::uint64_t only = 0;
  if (replaying(only)) return {only};
  std::vector<std::uint64_t> out(static_cast<std::size_t>(std::max(schedule_count(fallback), 0)));
  for (std::size_t n = 0; n < out.size(); ++n) out[n] = first_seed() + n;
  return out;
}

// The line's log, for a failing schedule's report.
inline std::string line_log(std::size_t last = 80) {
  const auto& log = vline::line().log();
  if (const char* v = std::getenv("QOR_MODEL_LOG_LINES"); v && *v) last = std::strtoul(v, nullptr, 10);
  std::string out;
  for (std::size_t i = log.size() > last ? log.size() - last : 0; i < log.size(); ++i) out += log[i] + "\n";
  return out;
}

// When the last close request was made (negative: none since the line
// started): the user's click, which the program sees when it next runs the
// window's events.
inline double& close_requested_at() {
  static double at = -1;
  return at;
}

// A close request as the window makes it: the link's retries stop, and the
// open modal windows end.
inline void close_request() {
  vline::line().note("close request");
  close_requested_at() = vline::line().now();
  rs232_set_exit_flag(true);
  platform::request_leave();
}

// A close request made at t, seen by the first wait that runs the window's
// events from then on.
inline void close_request_at(double t) {
  vline::line().at(t, [t] {
    close_request();
    close_requested_at() = t;
  });
}

// A byte a reply's text never holds: a control character or one outside ASCII.
inline bool is_control(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u >= 0x7f;
}

// One get_reply as the judges see it: the line sent (bus address included),
// what came back, and the virtual time it returned.
struct Exchange {
  std::string line;
  std::string reply;
  bool gave_up = false;
  double to_ms = 0;
};

// The exchanges of a run and their judge: every get_reply returns its own
// command's reply or gives up. A duplicated line is outside what the
// instrument promises: its copy may be returned by the one exchange it
// reached before the link could see it (the exchange whose wait it came in,
// or the first to begin after it came), by no other.
class Exchanges {
 public:
  std::string get(const std::string& command, double timeout_ms = RS232_MIN_TIMEOUT) {
    const std::string line = rs232_get_id_prefix() + command;
    const std::string reply = get_reply(command, timeout_ms);
    add(line, reply, rs232_last_reply_gave_up());
    return reply;
  }
  // One returned just now (a procedure's, told by rs232_watch_exchanges).
  void add(const std::string& line, const std::string& reply, bool gave_up) {
    all_.push_back(Exchange{line, reply, gave_up, vline::line().now()});
  }
  const std::vector<Exchange>& all() const { return all_; }
  // The index-th exchange returned, without fault, a reply that is not its
  // own command's: a copy's, or one moved along by it.
  bool shifted(std::size_t i) const {
    const Exchange& x = all_[i];
    if (x.reply.empty() || !fault(i).empty()) return false;
    const std::optional<std::string> own = answer_to(x.line);
    return !(own && x.reply == *own);
  }
  const Exchange& last() const { return all_.back(); }
  // What is wrong with the index-th exchange (the last when none is said); empty: nothing.
  std::string fault(std::size_t i = static_cast<std::size_t>(-1)) const {
    if (i >= all_.size()) i = all_.size() - 1;
    const Exchange& x = all_[i];
    const std::string got = "\"" + x.line + "\" got \"" + shown(x.reply) + "\"";
    if (std::any_of(x.reply.begin(), x.reply.end(), is_control)) return got + ", a control byte in it";
    if (x.reply.empty() && x.gave_up) return {};
    const std::optional<std::string> own = answer_to(x.line);
    if (own && x.reply == *own) return {};
    if (shifted_by_a_copy(i)) return {};
    return got + (own ? ", not \"" + shown(*own) + "\"" : ", its line never answered");
  }
  // The index-th exchange returned a duplicate's copy it reached, or, after
  // such an exchange, the reply of the command before it (which may be its
  // own text, when the command was the same): while each reply
  // comes after the next command has gone, the link cannot see the extra
  // line, and the chain ends where it can (two lines for one send, or one
  // when nothing is owed).
  bool shifted_by_a_copy(std::size_t i) const {
    const auto known = shifted_.find(i);
    if (known != shifted_.end()) return known->second;
    return shifted_[i] = shifted_by_a_copy_uncached(i);
  }
  bool shifted_by_a_copy_uncached(std::size_t i) const {
    const Exchange& x = all_[i];
    if (x.reply.empty()) return false;
    if (reached_by_a_copy(i)) return true;
    // the chain: the exchanges before this one that a copy reached or that were shifted, back to the copy
    for (std::size_t j = i; j-- > 0;) {
      const Exchange& before = all_[j];
      const std::optional<std::string> own_before = answer_to(before.line);
      if (before.gave_up || before.reply.empty() || !own_before) return false;
      const bool in_chain = reached_by_a_copy(j) || shifted_by_a_copy(j);
      if (x.reply == *own_before) return in_chain;
      if (!in_chain) return false;
    }
    return false;
  }
  // The index-th exchange returned a duplicate's copy it reached first.
  bool reached_by_a_copy(std::size_t i) const {
    for (const vline::Command& c : vline::line().commands()) {
      if (c.copies.size() < 2 || !c.copies[1].whole_at_open_port(false) || all_[i].reply != *c.answer)
        continue;
      if (first_to_end_after(c.copies[1].end_ms) == i) return true;
    }
    return false;
  }
  // The first fault of them all, or empty.
  std::string first_fault() const {
    for (std::size_t i = 0; i < all_.size(); ++i) {
      std::string f = fault(i);
      if (!f.empty()) return f;
    }
    return {};
  }
  static std::string shown(const std::string& text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
      const auto u = static_cast<unsigned char>(c);
      out += is_control(c) ? std::string("<") + hex[u >> 4] + hex[u & 15] + ">" : std::string(1, c);
    }
    return out;
  }

 private:
  // What the instrument answered to this line, the last time it did.
  static std::optional<std::string> answer_to(const std::string& line) {
    const auto& c = vline::line().commands();
    for (auto it = c.rbegin(); it != c.rend(); ++it)
      if (it->line == line && it->answer) return it->answer;
    return std::nullopt;
  }
  std::size_t first_to_end_after(double t) const {
    for (std::size_t i = 0; i < all_.size(); ++i)
      if (all_[i].to_ms >= t) return i;
    return all_.size();
  }
  std::vector<Exchange> all_;
  mutable std::map<std::size_t, bool> shifted_;
};

// Leaving, an instrument that keeps what it promises must be committed: it
// answers every command sent from from_ms on (not silent, every reply ended),
// loses no more than three replies in a row, and takes no more than 2 s to
// answer any, nor to answer one it was still working on at from_ms. Its own
// times only: a reply queued behind others does not count.
inline constexpr double k_live_answer_ms = 2000;
inline constexpr int k_live_lost_in_a_row = 3;
inline bool instrument_live_from(double from_ms, char address = 'A') {
  int lost_in_a_row = 0;
  for (const vline::Command& c : vline::line().commands()) {
    const bool pending = c.answer && !c.plan.lost && c.first_ms > from_ms;
    if ((c.at_ms < from_ms && !pending) || !c.received || c.talker != address) continue;
    if (c.at_ms < from_ms) {
      if (c.plan.delay_ms > k_live_answer_ms) return false;
      continue;
    }
    if (!c.answer || c.plan.unended) return false;
    if (c.plan.delay_ms > k_live_answer_ms || c.plan.floor_ms > k_live_answer_ms) return false;
    lost_in_a_row = c.plan.lost ? lost_in_a_row + 1 : 0;
    if (lost_in_a_row > k_live_lost_in_a_row) return false;
  }
  // Nor is it silent longer than that while it owes replies (lost ones and a
  // queue behind slow ones add up): then it may be taken for gone.
  std::vector<std::pair<double, double>> heard;
  for (const vline::Command& c : vline::line().commands())
    if (c.talker == address && c.answer && !c.plan.lost && c.first_ms >= from_ms)
      heard.emplace_back(c.first_ms, c.last_ms);
  std::sort(heard.begin(), heard.end());
  double quiet_from = from_ms;
  for (const auto& [first, last] : heard) {
    if (first - quiet_from > k_live_answer_ms) return false;
    quiet_from = std::max(quiet_from, last);
  }
  return true;
}

// The instrument received this line from from_ms on and its reply (a copy of
// it) came whole to the open port by to_ms: what a commit needs.
inline bool answered_at_open_port(const std::string& line, double from_ms, double to_ms) {
  for (const vline::Command& c : vline::line().commands())
    if (c.line == line && c.at_ms >= from_ms && c.answer && c.answered_by(to_ms)) return true;
  return false;
}

// The link bound to a port on the virtual line at 115200 baud, address A.
class ModelLink : public ::testing::Test {
 protected:
  void SetUp() override {
    vline::line().reset(nullptr, nullptr);
    rs232_set_exit_flag(false);
    script.always(platform::PromptKind::message_box, retry());
  }
  void TearDown() override {
    port.close();
    rs232_set_exit_flag(false);
  }
  // Starts the line afresh with this instrument and opens the port (an
  // instrument without bus address: an empty id).
  void start(vline::Responder responder, vline::Planner planner, const std::string& id = "A",
             const std::string& settings = "115200,n,8,1") {
    start(std::vector<vline::Talker>{vline::Talker{0, std::move(responder), std::move(planner)}}, id,
          settings);
  }
  // The same with these instruments on the bus.
  void start(std::vector<vline::Talker> talkers, const std::string& id = "A",
             const std::string& settings = "115200,n,8,1") {
    port.close();
    vline::line().reset(std::move(talkers));
    close_requested_at() = -1;
    // the virtual clock starts again, which is no wrap of the counter
    ms_counter_reset();
    rs232_set_exit_flag(false);
    platform::clear_leave_request();
    port.set_port_number(1);
    rs232_bind(port, id);
    ASSERT_EQ(rs232_open(port, settings), "");
  }
  static platform::PromptAnswer retry() {
    platform::PromptAnswer a;
    a.button = 1;
    return a;
  }
  platform::SerialPort port;
  PromptScript script;
};

}  // namespace qor::test::model
