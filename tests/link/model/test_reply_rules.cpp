// The link's reply rules against the line model on virtual time: a reply is
// only ever its own command's, however slow, cut, lost or late its line is.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "link/model/model_line.h"
#include "link/rs232.h"
#include "platform/open_modals.h"
#include "shared/timing.h"

namespace {

using namespace qor;
using namespace qor::test;
using namespace qor::test::model;

// Every command has a reply of its own: "<" and the line it answers and ">".
std::optional<std::string> echo(const std::string& line, double) { return "<" + line + ">"; }

class ReplyRules : public ModelLink {
 protected:
  // The reply is the command's own, or the exchange gave up with nothing.
  static ::testing::AssertionResult own_reply(const std::string& command, const std::string& reply) {
    if (reply == "<A" + command + ">") return ::testing::AssertionSuccess();
    if (reply.empty() && rs232_last_reply_gave_up()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << command << "\" got \"" << reply << "\"";
  }
  // A cut reply the link cannot tell from a whole one (model_line.h): the end of its command's reply.
  static bool undecidable_cut(const std::string& command, const std::string& reply) {
    const std::string line = "A" + command;
    const std::string whole = "<" + line + ">";
    // an empty line is a lone LF whose CR went while the port was closed
    if (reply.size() >= whole.size() || whole.compare(whole.size() - reply.size(), reply.size(), reply) != 0)
      return false;
    return undecidable_cut_of(line);
  }
  // own_reply, where the undecidable mix is no fault.
  static ::testing::AssertionResult own_or_undecidable(const std::string& command, const std::string& reply) {
    if (undecidable_cut(command, reply)) return ::testing::AssertionSuccess();
    return own_reply(command, reply);
  }
};

// The issue's cases, each at the timing that went wrong: a slow reply that
// came just after the resend, one that the reset cut, a late LF.
TEST_F(ReplyRules, SlowReplyJustAfterTheResendAnswersItsOwnCommandOnly) {
  for (const double delay : {k_resend_ms + 1, k_resend_ms + 4, k_resend_ms + 9, 290.0, 410.0, 416.0}) {
    SCOPED_TRACE(delay);
    start(echo, [delay](std::size_t i, const std::string&) {
      vline::Plan p;
      if (i == 1) p.delay_ms = delay;
      return p;
    });
    for (const char* c : {"CFA", "CFB", "CEC", "CFC", "PWB"}) EXPECT_TRUE(own_reply(c, get_reply(c, -149)));
  }
}

TEST_F(ReplyRules, ReplyCutByThePortResetIsNoReply) {
  start(echo, [](std::size_t i, const std::string&) {
    vline::Plan p;
    if (i == 0) {
      // begun before the wait ends, ended after the port is open again
      p.delay_ms = k_wait_ms - 3;
      p.gaps_ms = {230};
    }
    return p;
  });
  EXPECT_TRUE(own_reply("SN", get_reply("SN", -149)));
  EXPECT_TRUE(own_reply("MD", get_reply("MD", -149)));
}

TEST_F(ReplyRules, LateLfAndRepliesInPiecesKeepEveryReplyItsOwn) {
  struct Case {
    const char* name;
    vline::Plan plan;
  };
  vline::Plan late_lf;
  late_lf.lf_after_ms = 300;
  vline::Plan pieces;
  pieces.gaps_ms = {40, 40};
  for (const Case& c : {Case{"late LF", late_lf}, Case{"pieces", pieces}}) {
    SCOPED_TRACE(c.name);
    start(echo, [&](std::size_t, const std::string&) { return c.plan; });
    for (const char* cmd : {"ID", "SN", "MD", "CN", "VR", "CFA", "CFB"})
      EXPECT_TRUE(own_reply(cmd, get_reply(cmd, -149)));
  }
}

// A lost reply costs the failed pass and little more; the next command then
// goes out at once.
TEST_F(ReplyRules, LostReplyCostsAFailedPassAndAnOrdinaryReplyTime) {
  start(echo, [](std::size_t i, const std::string&) {
    vline::Plan p;
    p.lost = i == 3;
    return p;
  });
  for (const char* c : {"A1", "A2", "A3"}) ASSERT_TRUE(own_reply(c, get_reply(c, -149)));
  const double before = ms_counter();
  EXPECT_TRUE(own_reply("B1", get_reply("B1", -149)));
  EXPECT_TRUE(own_reply("B2", get_reply("B2", -149)));
  EXPECT_LE(ms_counter() - before, 1.2 * k_resend_ms);
}

// The explorer: thousands of seeded schedules over a run of exchanges, a
// close request and the leaving exchanges after it.
TEST_F(ReplyRules, EveryScheduleKeepsEveryReplyItsOwnAndLeavesInTime) {
  int failures = 0;
  for (const std::uint64_t seed : seeds(1000)) {
    if (failures >= 3) break;
    Schedule s = Schedule::from_seed(seed, 6000);
    const double t0 = 1000;
    start(
        [&](const std::string& line, double now) -> std::optional<std::string> {
          if (s.silent_at_ms >= 0 && now >= t0 + s.silent_at_ms) return std::nullopt;
          return echo(line, now);
        },
        [&](std::size_t, const std::string&) { return s.plan(); });
    // a user skips an exchange once the instrument has gone silent, or after
    // retrying it twice (a line that loses every reply)
    int dialogs = 0;
    platform::set_prompt_responder([&](const platform::Prompt&) {
      platform::PromptAnswer a;
      a.button = (s.silent_at_ms >= 0 && ms_counter() >= t0 + s.silent_at_ms) || ++dialogs > 2 ? 2 : 1;
      return a;
    });
    if (s.close_at_ms >= 0) vline::line().at(t0 + s.close_at_ms, close_request);
    std::string fault;
    int k = 0;
    for (; k < 60 && !platform::leave_requested(); ++k) {
      // now and then the same command twice in a row
      const std::string command = "Q" + std::to_string(k % 7 == 3 ? k - 1 : k);
      const ::testing::AssertionResult r = own_or_undecidable(command, get_reply(command, -149));
      dialogs = 0;
      if (!r) fault = r.message();
      if (!fault.empty()) break;
    }
    double leave_from = 0;
    double left_end = 0;
    bool committed = false;
    std::vector<std::string> gave_up_lines;  // the leaving exchanges that gave up
    if (fault.empty() && platform::leave_requested()) {
      // leaving: the backup's and the commit's exchanges
      leave_from = ms_counter();
      rs232_set_exit_flag(false);
      for (int j = 0; j <= 20 && fault.empty(); ++j) {
        const std::string command = j < 20 ? "L" + std::to_string(j) : "@@";
        const std::string reply = get_reply(command, -149);
        const ::testing::AssertionResult r = own_or_undecidable(command, reply);
        if (!r) fault = r.message();
        if (reply.empty() && rs232_last_reply_gave_up()) gave_up_lines.push_back("A" + command);
        committed = reply == "<A@@>";
      }
      rs232_set_exit_flag(true);
      left_end = ms_counter();
    }
    // gone before or during the leaving: from the later of the two it ends within 2 s
    const bool silent = s.silent_at_ms >= 0;
    const double gone_from = std::max(leave_from, t0 + s.silent_at_ms);
    if (fault.empty() && platform::leave_requested() && silent && left_end - gone_from > 2000)
      fault = "leaving took " + std::to_string(left_end - gone_from) + " ms with the instrument gone";
    // Leaving, a live instrument is committed. One that is not committed
    // failed an exchange of the leaving: its replies did not come cleanly to
    // the open port (not at all, late, or cut by a reset) before it gave up.
    if (fault.empty() && platform::leave_requested() && !committed) {
      bool failed_one = false;
      for (const std::string& line : gave_up_lines) {
        bool clean = false;
        bool cut = false;
        for (const vline::Command& c : vline::line().commands()) {
          if (c.line != line || c.at_ms < leave_from) continue;
          cut = cut || c.lost_while_closed > 0;
          clean = clean || (c.delivered && c.lost_while_closed == 0 && c.cr_ms < left_end);
        }
        failed_one = failed_one || !clean || cut;
      }
      if (!failed_one) fault = "a live instrument was not committed";
    }
    rs232_set_exit_flag(false);
    platform::clear_leave_request();
    platform::set_prompt_responder(nullptr);
    if (!fault.empty()) {
      ++failures;
      ADD_FAILURE() << s.describe() << "\n" << fault << "\n" << line_log();
    }
  }
}

}  // namespace

// The identification probe over bus addresses A to F, each asked as the
// chooser's probe asks ("VR" twice, 50 ms waits): the first address whose
// probe gives a line is taken.
class ProbeRules : public ModelLink {
 protected:
  static std::string probe_addresses() {
    for (const char address : std::string("ABCDEF")) {
      rs232_set_id(std::string(1, address));
      if (rs232_ends_with_eol(rs232_probe_exchange("VR", 50, 50))) return std::string(1, address);
    }
    return {};
  }
  // An instrument at one bus address: other addresses get no reply.
  static vline::Responder at_address(char address) {
    return [address](const std::string& line, double) -> std::optional<std::string> {
      if (line.empty() || line[0] != address) return std::nullopt;
      return "<" + line + ">";
    };
  }
};

// Behind a bridge that delays every reply by 200 ms, the answers to A's
// probe land in B's waits: B is never taken.
TEST_F(ProbeRules, InstrumentBehindABridgeIsNeverFoundAtAnotherAddress) {
  for (const double latency : {150.0, 200.0, 250.0, 300.0}) {
    SCOPED_TRACE(latency);
    start(at_address('A'), [latency](std::size_t, const std::string&) {
      vline::Plan p;
      p.delay_ms = p.floor_ms = latency;
      return p;
    });
    const std::string found = probe_addresses();
    EXPECT_TRUE(found.empty() || found == "A") << found;
  }
}

TEST_F(ProbeRules, EveryScheduleFindsTheInstrumentAtItsOwnAddressOrNotAtAll) {
  int failures = 0;
  for (const std::uint64_t seed : seeds(1000)) {
    if (failures >= 3) break;
    Schedule s = Schedule::from_seed(seed, 2000);
    const char address = "ABCDEF"[s.seed % 6];
    start(at_address(address), [&](std::size_t, const std::string&) { return s.plan(); });
    const double from = ms_counter();
    const std::string found = probe_addresses();
    // a scan where nothing answers costs no more than its waits
    const double took = ms_counter() - from;
    std::string fault;
    if (!found.empty() && found != std::string(1, address)) fault = "found at " + found;
    if (fault.empty() && found.empty() && s.lost == 0 && s.slow == 0 && s.latency_ms == 0 && s.pieces == 0 &&
        s.straddle == 0 && s.lf_ms < 0 && s.silent_at_ms < 0)
      fault = "a prompt instrument was not found";
    if (!fault.empty()) {
      ++failures;
      ADD_FAILURE() << s.describe() << "\ninstrument at " << address << ", " << fault << " after " << took
                    << " ms\n"
                    << line_log();
    }
  }
}

// Where nothing answers, the scan takes its waits and no more.
TEST_F(ProbeRules, ScanThatNothingAnswersTakesOnlyItsWaits) {
  start([](const std::string&, double) { return std::nullopt; }, nullptr);
  const double from = ms_counter();
  EXPECT_EQ(probe_addresses(), "");
  EXPECT_LE(ms_counter() - from, 6 * 2 * (k_wait_ms + 1));
}
