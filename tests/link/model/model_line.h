#pragma once
// Seeded schedules of the line model (support/virtual/virtual_line.h) and
// the fixture that runs the link on it. A schedule mixes, from its seed:
// ordinary jitter; single slow replies from 0 to 1.2 s, dense around each
// wait's end and around the resend; lost replies; replies in pieces with
// gaps; a reply straddling the wait's end and the port reset; CR LF with the
// LF up to 500 ms later; a fixed latency; the instrument going silent; a
// close request at any moment. Its describe() and the line's log replay it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// The link's wait at 115200 baud and a failed pass's resend after it (the
// 100 ms rest and the 100 ms the port stays closed).
constexpr double k_wait_ms = 77;
constexpr double k_resend_ms = 277;

struct Schedule {
  std::uint64_t seed = 0;
  double base_ms = 2;        // ordinary reply delay
  double jitter_ms = 1;      // up to this much more, at random
  double latency_ms = 0;     // added to every reply (a bridge): answered in order behind each other
  double slow = 0;           // chance of a single slow reply
  double lost = 0;           // chance of a lost reply
  double pieces = 0;         // chance of a reply in pieces with gaps
  double straddle = 0;       // chance of a reply straddling the wait's end and the port reset
  double lf_ms = -1;         // CR LF with the LF up to this late; negative: CR alone
  double silent_at_ms = -1;  // from then on the instrument answers nothing
  double close_at_ms = -1;   // a close request then, after the schedule's start
  // The link's waits on this run (a pass's resend follows each 200 ms after it
  // ends): the slow replies and the straddling ones gather around them.
  std::vector<double> waits_ms = {k_wait_ms};
  std::mt19937_64 rng;

  std::string describe() const {
    std::ostringstream s;
    s << "seed " << seed << ": base " << base_ms << " ms, jitter " << jitter_ms << ", latency " << latency_ms
      << ", slow " << slow << ", lost " << lost << ", pieces " << pieces << ", straddle " << straddle
      << ", lf " << lf_ms << ", silent at " << silent_at_ms << ", close at " << close_at_ms;
    return s.str();
  }

  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
  bool chance(double p) { return p > 0 && uniform(0, 1) < p; }

  // One of the run's waits, at random when there are several.
  double some_wait() {
    if (waits_ms.size() < 2) return waits_ms.empty() ? k_wait_ms : waits_ms.front();
    return waits_ms[static_cast<std::size_t>(uniform(0, static_cast<double>(waits_ms.size()))) %
                    waits_ms.size()];
  }

  // A slow reply's delay: anywhere up to 1.2 s, or close to where a wait ends
  // and where the resends go out.
  double slow_delay() {
    if (chance(0.4)) return uniform(0, 1200);
    const double wait = some_wait();
    const double resend = wait + k_resend_ms - k_wait_ms;
    const double marks[] = {wait, resend, resend + wait, 2 * resend, 2 * resend + wait};
    const double mark = marks[static_cast<std::size_t>(uniform(0, 5)) % 5];
    return std::max(0.0, mark + uniform(-6, 6));
  }

  vline::Plan plan() {
    vline::Plan p;
    const double ordinary = base_ms + uniform(0, jitter_ms);
    p.queued_ms = ordinary;
    p.delay_ms = ordinary + latency_ms;
    p.floor_ms = p.delay_ms;
    // slow, but never sooner than the latency on the way allows
    if (chance(slow)) p.delay_ms = std::max(slow_delay(), p.floor_ms);
    p.lost = chance(lost);
    if (chance(pieces)) {
      const int n = 1 + static_cast<int>(uniform(0, 3));
      for (int i = 0; i < n; ++i) p.gaps_ms.push_back(uniform(1, 60));
    }
    if (chance(straddle)) {
      // begun before the wait ends (where the latency allows), ended after the port is open again
      p.delay_ms = std::max(some_wait() - uniform(0, 10), p.floor_ms);
      p.gaps_ms = {uniform(80, 260)};
    }
    if (lf_ms >= 0) p.lf_after_ms = chance(0.5) ? 0 : uniform(0, lf_ms);
    return p;
  }

  // A schedule of every fault at its own odds, from the seed alone.
  static Schedule from_seed(std::uint64_t seed, double run_ms) {
    Schedule s;
    s.seed = seed;
    s.rng.seed(seed);
    s.base_ms = s.uniform(0.5, 6);
    s.jitter_ms = s.uniform(0, s.base_ms);
    if (s.chance(0.1)) s.latency_ms = s.uniform(60, 320);
    if (s.chance(0.6)) s.slow = s.uniform(0.02, 0.25);
    if (s.chance(0.5)) s.lost = s.uniform(0.02, 0.2);
    if (s.chance(0.3)) s.pieces = s.uniform(0.05, 0.4);
    if (s.chance(0.3)) s.straddle = s.uniform(0.02, 0.15);
    if (s.chance(0.3)) s.lf_ms = s.chance(0.3) ? 0 : s.uniform(0, 500);
    if (s.chance(0.15)) s.silent_at_ms = s.uniform(0, run_ms);
    if (s.chance(0.4)) s.close_at_ms = s.uniform(0, run_ms);
    return s;
  }
};

// How many schedules an explorer runs: QOR_MODEL_SCHEDULES, else the count given.
inline int schedule_count(int fallback) {
  const char* v = std::getenv("QOR_MODEL_SCHEDULES");
  return v && *v ? std::atoi(v) : fallback;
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
  std::string out;
  for (std::size_t i = log.size() > last ? log.size() - last : 0; i < log.size(); ++i) out += log[i] + "\n";
  return out;
}

// The one mix of faults the link cannot tell apart: the end of a reply whose
// start came while the port was closed for a reset looks whole, and when the
// resend's reply does not reach the open port whole either (not sent, lost,
// or lost while the port was closed again), nothing comes after it to show
// that it was cut. True when a send of this line (address included) met it.
inline bool undecidable_cut_of(const std::string& line) {
  const auto& c = vline::line().commands();
  for (std::size_t i = 0; i + 1 < c.size(); ++i) {
    if (c[i].line == line && c[i].delivered && c[i].lost_while_closed > 0 && c[i + 1].line == line &&
        (!c[i + 1].answer || !c[i + 1].delivered || c[i + 1].lost_while_closed > 0))
      return true;
  }
  return false;
}

// A close request as the window makes it: the link's retries stop, and the
// open modal windows end.
inline void close_request() {
  vline::line().note("close request");
  rs232_set_exit_flag(true);
  platform::request_leave();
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
    port.close();
    vline::line().reset(std::move(responder), std::move(planner));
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
