// The link's reply rules against the line model on virtual time: a reply is
// only ever its own command's, however slow, cut, lost, late, doubled or
// garbled its line is, and leaving ends in time and commits a live instrument.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/model/model_line.h"
#include "link/rs232.h"
#include "platform/clock.h"
#include "platform/open_modals.h"
#include "shared/timing.h"

namespace {

using namespace qor;
using namespace qor::test;
using namespace qor::test::model;

// The instrument at A: "VR" its version, "ID" its address, every other
// command a reply no other line has.
std::optional<std::string> echo(const std::string& line, double) { return vline::model_answer('A', line); }

// The model's instrument at this address, its replies as the planner makes them.
vline::Talker model_talker(char address, vline::Planner planner) {
  return vline::Talker{
      address, [address](const std::string& line, double) { return vline::model_answer(address, line); },
      std::move(planner)};
}

// A plan from the line and how many times it was sent before (0 the first),
// so that sends the link adds (a resend, a version query) shift nothing.
using PlanOf = std::function<vline::Plan(const std::string& line, int nth)>;
vline::Planner by_line(PlanOf plan_of) {
  auto sent = std::make_shared<std::map<std::string, int>>();
  return [sent, plan_of](std::size_t, const std::string& line) { return plan_of(line, (*sent)[line]++); };
}

// A close request returns the exchange in progress this soon (virtual ms),
// and the port's closed time of a reset more: the program does not run the
// window's events while the port is closed.
constexpr double k_close_return_ms = 50 + 100;
// Leaving ends this soon once the instrument is gone: silent, or heard but
// never ending a reply.
constexpr double k_silent_leave_ms = 2500;
constexpr double k_heard_leave_ms = 5000;

// The user at the failure dialog: Retry, and Skip once a test has seen this
// many, so that no example runs for ever.
constexpr int k_dialogs_retried = 9;

class ReplyRules : public ModelLink {
 protected:
  void SetUp() override {
    ModelLink::SetUp();
    platform::set_prompt_responder([this](const platform::Prompt&) {
      platform::PromptAnswer a;
      a.button = ++dialogs > k_dialogs_retried ? 2 : 1;
      return a;
    });
  }
  void TearDown() override {
    platform::set_prompt_responder(nullptr);
    ModelLink::TearDown();
  }
  // The instrument at A with these plans, and the clean version exchange
  // every run begins with (its first reply is an ordinary one).
  void begin(const PlanOf& plan_of) {
    start(echo, by_line([plan_of](const std::string& line, int nth) {
            return line == "AVR" && nth == 0 ? vline::Plan{} : plan_of(line, nth);
          }));
    x = Exchanges{};
    dialogs = 0;
    ASSERT_EQ(x.get("VR"), vline::k_version_text) << line_log();
  }
  // Reads of these commands, each judged; the first fault ends them.
  void reads(const std::vector<std::string>& commands) {
    for (const std::string& c : commands) {
      x.get(c);
      if (!x.fault().empty()) {
        ADD_FAILURE() << x.fault() << "\n" << line_log();
        return;
      }
    }
  }
  // The first reply to "AQ1" as `change` makes it, then reads of Q0 up to Q<count>.
  void reads_with_first_q1(const std::function<void(vline::Plan&)>& change, int count) {
    begin([change](const std::string& line, int nth) {
      vline::Plan p;
      if (line == "AQ1" && nth == 0) change(p);
      return p;
    });
    reads(numbered("Q", 0, count));
  }
  static std::vector<std::string> numbered(const std::string& stem, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) out.push_back(stem + std::to_string(i));
    return out;
  }
  // Leaving as the window does it after a close request: the leaving flag
  // cleared for these exchanges and set again after them.
  void leave(const std::vector<std::string>& commands) {
    rs232_set_exit_flag(false);
    reads(commands);
    rs232_set_exit_flag(true);
  }
  Exchanges x;
  int dialogs = 0;
};

vline::Plan delayed(double ms) {
  vline::Plan p;
  p.delay_ms = ms;
  return p;
}

// The reply of a line taken from its first send on.
PlanOf slow_line(const std::string& slow, double ms, int only_nth = -1) {
  return [=](const std::string& line, int nth) {
    return line == slow && (only_nth < 0 || nth == only_nth) ? delayed(ms) : vline::Plan{};
  };
}

const std::vector<std::string> k_reads = {"CFA", "CFB", "CEC", "CFC", "PWB", "CFB", "SN"};

TEST_F(ReplyRules, SlowReplyAroundTheResendAnswersItsOwnCommandOnly) {
  for (const double delay : {k_resend_ms + 1, k_resend_ms + 4, k_resend_ms + 9, 290.0, 410.0, 416.0}) {
    SCOPED_TRACE(delay);
    begin(slow_line("ACFB", delay, 0));
    reads(k_reads);
  }
}

// Slow every time: each resend's reply is queued behind the one before.
TEST_F(ReplyRules, LineAnsweredLateEveryTimeKeepsItsRepliesOutOfTheNextExchange) {
  for (const double delay : {300.0, 410.0, 500.0}) {
    SCOPED_TRACE(delay);
    begin(slow_line("ACFB", delay));
    reads(k_reads);
  }
}

TEST_F(ReplyRules, ReplyMoreThanASecondLateAnswersItsOwnCommandOnly) {
  for (const double delay : {1200.0, 1240.0, 1285.0}) {
    SCOPED_TRACE(delay);
    begin(slow_line("ACFB", delay, 0));
    reads(k_reads);
  }
}

// Begun before the wait ends, ended after the port is open again.
vline::Plan straddling() {
  vline::Plan p;
  p.delay_ms = k_wait_ms - 3;
  p.gaps_ms = {230};
  return p;
}

TEST_F(ReplyRules, ReplyCutByThePortResetIsNoReply) {
  begin([](const std::string& line, int nth) {
    return line == "ASN" && nth == 0 ? straddling() : vline::Plan{};
  });
  reads({"SN", "MD", "CN"});
}

// The resend's reply, queued behind the cut one and slow, still comes: it is taken.
TEST_F(ReplyRules, CutReplyWhoseResendIsAnsweredSlowlyIsTakenNotLost) {
  begin([](const std::string& line, int nth) {
    if (line != "ASN") return vline::Plan{};
    return nth == 0 ? straddling() : delayed(722);
  });
  EXPECT_EQ(x.get("SN"), "<ASN>") << line_log();
  reads({"MD", "CN"});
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
    begin([&](const std::string&, int) { return c.plan; });
    reads({"ID", "SN", "MD", "CN", "VR", "CFA", "CFB"});
  }
}

// The window's version query: quick sends of "VR" with 200 ms waits until two
// replies agree, on a line whose every LF comes 300 ms after its CR.
TEST_F(ReplyRules, QuickVersionQueriesOnALineWithLateLfsAgreeAndLeaveTheReadsTheirOwn) {
  vline::Plan late_lf;
  late_lf.lf_after_ms = 300;
  begin([&](const std::string&, int) { return late_lf; });
  std::string last, reply;
  for (int i = 0; i < 10; ++i) {
    reply = rs232_send_and_wait("VR", 200);
    if (reply == last) break;
    last = reply;
  }
  while (!reply.empty() && (reply.back() == '\r' || reply.back() == '\n')) reply.pop_back();
  // its waits are fixed (200 ms) and shorter than this line's replies: it may settle on nothing, never on a
  // wrong text
  EXPECT_TRUE(reply == vline::k_version_text || reply.empty()) << reply << "\n" << line_log();
  reads({"SN", "MD", "CN", "CFA", "CFB"});
}

// A lost reply costs the failed pass and little more; the next command then
// goes out at once.
TEST_F(ReplyRules, LostReplyCostsAFailedPassAndAnOrdinaryReplyTime) {
  begin([](const std::string& line, int nth) {
    vline::Plan p;
    p.lost = line == "AB1" && nth == 0;
    return p;
  });
  reads({"A1", "A2", "A3"});
  const double before = ms_counter();
  reads({"B1", "B2"});
  EXPECT_LE(ms_counter() - before, 1.2 * k_resend_ms);
}

// Behind a bridge every reply is late, here by about a failed pass (the
// reply then comes while the reset has the port closed). Once a few replies
// have shown it, a command not sent before waits that long; and the
// barriers after the lost replies, whose replies each equal the line before
// them, leave none owed. Each later read goes once, at the bridge's cost.
TEST_F(ReplyRules, BehindABridgeEachNewCommandWaitsForTheBridge) {
  for (const double late : {k_resend_ms - 7, 400.0}) {
    SCOPED_TRACE(late);
    begin([late](const std::string& line, int nth) {
      vline::Plan p;
      p.delay_ms = late;
      p.lost = (line == "AQ3" && nth == 0) || (line == "AQ7" && nth < 2);
      return p;
    });
    reads(numbered("Q", 0, 12));
    const std::size_t sent = vline::line().commands().size();
    const double from = ms_counter();
    reads(numbered("R", 0, 12));
    EXPECT_EQ(vline::line().commands().size() - sent, 12u) << line_log();
    EXPECT_LE(ms_counter() - from, 12 * (late + 10)) << line_log();
  }
}

// On the bus the barrier after a lost reply is "ID", whose letter the lost
// command could have given too: the version-text barrier settles it at once.
// Every lost reply costs a failed pass, the last as the first, even after a
// silent spell (its barriers, lost too, are answered late by none).
TEST_F(ReplyRules, EveryLostReplyCostsAFailedPassEvenAfterASilentSpell) {
  auto silent_until = std::make_shared<double>(-1);
  begin([silent_until](const std::string& line, int nth) {
    vline::Plan p;
    p.lost = vline::line().now() < *silent_until || (line == "AXC" && nth % 5 == 2);
    return p;
  });
  *silent_until = vline::line().now() + 3 * k_resend_ms;
  x.get("SN");
  ASSERT_EQ(x.fault(), "") << line_log();
  std::vector<double> lost_ms;
  for (int i = 0; i < 30; ++i) {
    const double from = ms_counter();
    x.get("XC");
    ASSERT_EQ(x.fault(), "") << line_log();
    if (ms_counter() - from > k_wait_ms) lost_ms.push_back(ms_counter() - from);
  }
  ASSERT_GE(lost_ms.size(), 5u) << line_log();
  for (const double ms : lost_ms) EXPECT_LE(ms, 1.2 * k_resend_ms) << line_log();
}

// A duplicated line is outside what the instrument promises: its copy may
// be taken by the one exchange it reached first, and by no later one.
TEST_F(ReplyRules, DuplicatedLineIsTakenByNoLaterExchange) {
  for (const double after : {0.0, 30.0, 120.0, 300.0}) {
    SCOPED_TRACE(after);
    reads_with_first_q1([after](vline::Plan& p) { p.duplicate_after_ms = after; }, 12);
  }
}

// A copy of a reply comes while a slow "VR" is owed, and is taken for it;
// the next command's wait ends before the "VR" reply, whose text then
// answers the version barrier after it, and the address barriers before
// that are counted answered or lost. Their late letters are no reply.
TEST_F(ReplyRules, DuplicatedLineBeforeASlowVersionReplyLeavesNoBarrierLetterToACommand) {
  for (const double slow : {480.0, 540.0, 600.0}) {
    SCOPED_TRACE(slow);
    auto after_q2 = std::make_shared<bool>(false);
    begin([slow, after_q2](const std::string& line, int nth) {
      vline::Plan p;
      p.lost = line == "AQ0" && nth == 0;
      if (line == "AQ2" && nth == 0) {
        p.duplicate_after_ms = 20;
        *after_q2 = true;
      } else if (line == "AVR" && *after_q2) {
        p.delay_ms = slow;
        *after_q2 = false;
      }
      return p;
    });
    reads({"Q0", "Q1", "Q2"});
    x.get("VR");
    reads(numbered("Q", 3, 12));
  }
}

TEST_F(ReplyRules, ControlByteJustBeforeAReplyIsNeverPartOfOne) {
  for (const char stray : {'\0', '\x01', '\x1b', '\xff'}) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(stray)));
    reads_with_first_q1([stray](vline::Plan& p) { p.stray = stray; }, 5);
  }
}

// Two lines for one send, come in one read: the first is the reply, and the
// second answers nothing.
TEST_F(ReplyRules, TwoLinesInOneReadForOneSendGiveTheFirst) {
  start(
      [](const std::string& line, double now) -> std::optional<std::string> {
        if (line == "ASN") return "2\r3";
        return echo(line, now);
      },
      nullptr);
  ASSERT_EQ(x.get("VR"), vline::k_version_text);
  EXPECT_EQ(x.get("SN"), "2") << line_log();
  reads({"MD", "CN", "CFA"});
}

// Two instruments on one bus with the same version text. A's read gives up
// (Skip) while A's first barrier letter is late too, and B is read: B's
// version reply, while A's version barrier is owed, is no reply of A's.
TEST_F(ReplyRules, AnotherInstrumentsVersionReplyEndsNoDoubtOfThisOne) {
  // (how late the first "AQ1" and the first "AID" replies are, ms)
  for (const auto& [q1_ms, id_ms] : {std::pair{1500.0, 2000.0}, {1500.0, 3500.0}, {2500.0, 3500.0}}) {
    SCOPED_TRACE(std::to_string(q1_ms) + " " + std::to_string(id_ms));
    start({model_talker('A', by_line([q1_ms, id_ms](const std::string& line, int nth) {
                          if (nth == 0 && line == "AQ1") return delayed(q1_ms);
                          if (nth == 0 && line == "AID") return delayed(id_ms);
                          return vline::Plan{};
                        })),
           model_talker('B', nullptr)});
    x = Exchanges{};
    dialogs = k_dialogs_retried;  // every dialog: Skip
    ASSERT_EQ(x.get("VR"), vline::k_version_text) << line_log();
    // (V: B's version query)
    for (const char at : std::string("AABBVBAAAVAA")) {
      rs232_set_id(at == 'A' ? "A" : "B");
      reads({at == 'V' ? "VR" : "Q" + std::to_string(x.all().size())});
    }
    rs232_set_id("A");
  }
}

// Two instruments on one bus, A's first "AQ1" reply just over 10 s late:
// B's exchange counts A's owed sends lost, and A's late replies, coming
// while A's next read waits in step, are no reply of its.
TEST_F(ReplyRules, CommandCountedLostInAnotherAddresssExchangeStillAnswersItsOwn) {
  for (const double q1_ms : {10100.0, 10200.0, 10300.0}) {
    SCOPED_TRACE(q1_ms);
    start({model_talker('A', by_line([q1_ms](const std::string& line, int nth) {
                          return nth == 0 && line == "AQ1" ? delayed(q1_ms) : vline::Plan{};
                        })),
           model_talker('B', nullptr)});
    x = Exchanges{};
    dialogs = k_dialogs_retried;  // every dialog: Skip
    ASSERT_EQ(x.get("VR"), vline::k_version_text) << line_log();
    for (const char at : std::string("AABBBBAAAAA")) {
      rs232_set_id(std::string(1, at));
      reads({"Q" + std::to_string(x.all().size())});
    }
    rs232_set_id("A");
  }
}

// A reset with nothing owed (after a reply of the wrong form): the first
// line after it may be the end of one cut by the closed port, so a barrier
// whose reply no cut line can pass for goes first, and the next command's
// reply is taken at its first send.
TEST_F(ReplyRules, CommandAfterAPortResetIsSentOnce) {
  begin([](const std::string&, int) { return vline::Plan{}; });
  reads({"SN"});
  rs232_reset_port();
  reads({"MD", "CN"});
  const auto& c = vline::line().commands();
  EXPECT_EQ(std::count_if(c.begin(), c.end(), [](const vline::Command& x) { return x.line == "AMD"; }), 1)
      << line_log();
}

// On a CR LF line, before the version text is known: the first "VR" reply
// comes while the port is closed for the reset, all but its LF, which its
// busy transmitter sends only after the quiet has settled the order and "VR"
// has gone again. That LF alone ends no reply.
TEST_F(ReplyRules, LoneLfOfAReplyLostWhileThePortWasClosedIsNoReply) {
  for (const double lf_after : {820.0, 850.0, 880.0}) {
    SCOPED_TRACE(lf_after);
    start(echo, by_line([lf_after](const std::string& line, int nth) {
            vline::Plan p;
            p.lf_after_ms = 0;
            if (line == "AVR" && nth == 0) {
              p.delay_ms = k_resend_ms - 70;
              p.lf_after_ms = lf_after;
            }
            return p;
          }));
    x = Exchanges{};
    reads({"ID", "VR", "SN", "MD"});
  }
}

// A close request while a reply comes in pieces returns the exchange at
// once; the leaving exchanges after it take their own replies, the rest of
// the cut one none's.
TEST_F(ReplyRules, CloseRequestWhileAReplyComesInPiecesReturnsAtOnceAndLeavesCleanly) {
  for (const double close_after : {5.0, 40.0, 70.0, 100.0}) {
    SCOPED_TRACE(close_after);
    begin([](const std::string& line, int nth) {
      vline::Plan p;
      if (line == "AQ2" && nth == 0) p.gaps_ms = {60, 60};
      return p;
    });
    reads(numbered("Q", 0, 2));
    close_request_at(vline::line().now() + close_after);
    x.get("Q2");
    EXPECT_EQ(x.fault(), "") << line_log();
    // the window's events run after the exchange, when it did not run them
    platform::pump_events();
    ASSERT_TRUE(platform::leave_requested()) << line_log();
    EXPECT_LE(x.last().to_ms - close_requested_at(), k_close_return_ms);
    const double leave_from = vline::line().now();
    leave({"L0", "L1", "L2", "@@"});
    EXPECT_TRUE(answered_at_open_port("A@@", leave_from, vline::line().now())) << line_log();
  }
}

// Leaving, an instrument that answers everything, however late or after
// lost replies, is committed.
TEST_F(ReplyRules, LiveInstrumentIsCommittedWhenLeaving) {
  struct Case {
    const char* name;
    PlanOf plan_of;
  };
  const auto lost_first = [](const std::string& lost, int n) {
    return [=](const std::string& line, int nth) {
      vline::Plan p;
      p.lost = close_requested_at() >= 0 && line == lost && nth < n;
      return p;
    };
  };
  const auto late_after_close = [](const std::string& slow, double ms) {
    return [=](const std::string& line, int nth) {
      return close_requested_at() >= 0 && line == slow && nth == 0 ? delayed(ms) : vline::Plan{};
    };
  };
  // slow every time, so that its wait is long; one reply lost, and the first barrier's after it
  const auto slow_then_two_lost = [](const std::string& slow, double ms) {
    auto barrier_lost_next = std::make_shared<bool>(false);
    return [=](const std::string& line, int nth) {
      vline::Plan p;
      if (line == slow) {
        p.delay_ms = ms;
        p.lost = close_requested_at() >= 0 && nth == 1;
        *barrier_lost_next = p.lost;
      } else if (*barrier_lost_next && (line == "AID" || line == "AVR")) {
        p.lost = true;
        *barrier_lost_next = false;
      }
      return p;
    };
  };
  // once leaving, a lost reply, and the barriers after it answered late every time
  const auto slow_barriers = [](double vr_ms, double id_ms) {
    return [=](const std::string& line, int nth) {
      vline::Plan p;
      if (close_requested_at() < 0) return p;
      p.lost = line == "AL0" && nth == 0;
      p.delay_ms = line == "AVR" ? vr_ms : line == "AID" ? id_ms : 0;
      return p;
    };
  };
  // once leaving, the first reply to this line lost, and the first replies of the barriers after it changed
  const auto barriers_after_a_lost_reply = [](const std::string& lost, int changed,
                                              const std::function<void(vline::Plan&)>& change) {
    auto after = std::make_shared<bool>(false);
    auto left = std::make_shared<int>(changed);
    return [=](const std::string& line, int nth) {
      vline::Plan p;
      if (close_requested_at() < 0) return p;
      if (line == lost && nth == 0) {
        p.lost = true;
        *after = true;
      } else if ((line == "AID" || line == "AVR") && *after && *left > 0) {
        --*left;
        change(p);
      }
      return p;
    };
  };
  const auto garbled = [](vline::Plan& p) { p.stray = '\x01'; };
  const auto in_pieces_far_apart = [](vline::Plan& p) { p.gaps_ms = {1800}; };
  const Case cases[] = {
      {"the commit's reply lost, then five garbled barrier replies",
       barriers_after_a_lost_reply("A@@", 5, garbled)},
      {"a lost reply, then a barrier's reply in pieces 1.8 s apart",
       barriers_after_a_lost_reply("AL0", 1, in_pieces_far_apart)},
      {"VR 0.9 s late every time", slow_barriers(900, 0)},
      {"VR 0.35 and ID 0.53 s late every time", slow_barriers(350, 530)},
      {"a leaving read 1.05 s late", late_after_close("AL1", 1050)},
      {"a read slow every time, then its reply and a barrier's lost", slow_then_two_lost("AL1", 1000)},
      {"a leaving read 2 s late", late_after_close("AL1", 2000)},
      {"the commit 1.5 s late", late_after_close("A@@", 1500)},
      {"three lost replies to the commit", lost_first("A@@", 3)},
      {"three lost replies to a leaving read", lost_first("AL0", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin(c.plan_of);
    reads(numbered("Q", 0, 3));
    close_request();
    const double leave_from = vline::line().now();
    leave({"L0", "L1", "L2", "@@"});
    EXPECT_TRUE(answered_at_open_port("A@@", leave_from, vline::line().now())) << line_log();
  }
}

// Leaving, an instrument whose every barrier reply holds a stray byte never
// answers one cleanly: the exchange ends all the same, 10 s on at the most;
// so it does when each such reply comes at once, in two pieces 0.4 s apart,
// and twice: then garbled lines end while the link listens for what the
// instrument still sends, as well as while a barrier waits.
TEST_F(ReplyRules, LeavingEndsWhenNoBarrierIsEverAnsweredCleanly) {
  for (const bool twice_in_pieces : {false, true}) {
    SCOPED_TRACE(twice_in_pieces);
    begin([twice_in_pieces](const std::string& line, int) {
      vline::Plan p;
      if (close_requested_at() < 0) return p;
      p.lost = line == "AL0";
      if (line == "AID" || line == "AVR") {
        p.stray = '\x01';
        if (twice_in_pieces) {
          p.delay_ms = 0;
          p.gaps_ms = {400};
          p.duplicate_after_ms = 20;
        }
      }
      return p;
    });
    reads(numbered("Q", 0, 3));
    close_request();
    const double leave_from = vline::line().now();
    rs232_set_exit_flag(false);
    x.get("L0");
    rs232_set_exit_flag(true);
    EXPECT_TRUE(x.last().gave_up);
    EXPECT_LE(vline::line().now() - leave_from, 10000 + k_resend_ms) << line_log();
  }
}

// Behind a 150 ms bridge the commit ("@@", then "VR") loses two replies to
// its "VR": the instrument is still committed.
TEST_F(ReplyRules, BehindABridgeTwoLostVersionRepliesAfterTheCommitStillCommit) {
  auto versions_after_commit = std::make_shared<int>(0);
  begin([versions_after_commit](const std::string& line, int) {
    vline::Plan p;
    p.floor_ms = 150;
    if (line == "AVR" && answered_at_open_port("A@@", 0, 1e12)) p.lost = (*versions_after_commit)++ < 2;
    return p;
  });
  reads(numbered("Q", 0, 3));
  close_request();
  const double leave_from = vline::line().now();
  leave({"L0", "@@", "VR"});
  EXPECT_TRUE(answered_at_open_port("A@@", leave_from, vline::line().now())) << line_log();
}

// One seeded schedule over a run of exchanges, a close request and the
// leaving exchanges after it: what it broke, with the schedule and the line's
// log (empty: nothing).
class ReplyRuleSchedules : public ReplyRules {
 protected:
  std::string fault_of(std::uint64_t seed) {
    Schedule s = Schedule::from_seed(seed, 6000);
    s.quiet = true;
    std::vector<vline::Talker> talkers{s.instrument('A')};
    if (s.second_address) talkers.push_back(s.instrument('B'));
    start(std::move(talkers));
    // a user skips an exchange once the instrument has gone silent or never
    // ends a reply, or after retrying it twice (a line that loses every reply)
    int dialogs_here = 0;
    const auto gone = [&s] {
      const double now = vline::line().now();
      return s.past(s.silent_at_ms, now) || s.past(s.unended_at_ms, now);
    };
    platform::set_prompt_responder([&](const platform::Prompt&) {
      platform::PromptAnswer a;
      a.button = gone() || ++dialogs_here > 2 ? 2 : 1;
      return a;
    });
    Exchanges ex;
    std::string fault;
    // a quiet line, but for the latency on the way (a bridge) that every reply has
    if (ex.get("VR") != vline::k_version_text)
      fault = "the clean version exchange got \"" + Exchanges::shown(ex.last().reply) + "\"";
    s.begin_faults(vline::line().now());
    if (s.close_at_ms >= 0) close_request_at(s.from_ms + s.close_at_ms);
    for (int k = 0; k < 60 && fault.empty() && !platform::leave_requested(); ++k) {
      // now and then the version query, the same command twice in a row, or the instrument at B
      const std::string command = k % 9 == 4 ? "VR" : "Q" + std::to_string(k % 7 == 3 ? k - 1 : k);
      const bool at_b = s.second_address && k % 5 == 2;
      if (at_b) rs232_set_id("B");
      ex.get(command);
      if (at_b) rs232_set_id("A");
      dialogs_here = 0;
      // the window's events run between exchanges
      platform::pump_events();
      fault = ex.fault();
      if (fault.empty() && platform::leave_requested() &&
          ex.last().to_ms - close_requested_at() > k_close_return_ms)
        fault = "returned " + std::to_string(ex.last().to_ms - close_requested_at()) +
                " ms after the close request";
    }
    double leave_from = 0;
    double left_end = 0;
    const bool leaving = fault.empty() && platform::leave_requested();
    if (leaving) {
      // the backup's and the commit's exchanges
      leave_from = close_requested_at();
      rs232_set_exit_flag(false);
      for (int j = 0; j <= 20 && fault.empty(); ++j) {
        ex.get(j < 20 ? "L" + std::to_string(j) : "@@");
        fault = ex.fault();
      }
      rs232_set_exit_flag(true);
      left_end = vline::line().now();
    }
    // silent from the moment it takes no more commands, or from its last byte if later
    double silent_from = s.from_ms + s.silent_at_ms;
    for (const vline::Command& c : vline::line().commands())
      if (c.answer && !c.plan.lost) silent_from = std::max(silent_from, std::min(c.last_ms, left_end));
    // heard but never ending a reply from its time on, or from its last whole
    // reply when one queued before then ended later (it still answered)
    double unended_from = s.from_ms + s.unended_at_ms;
    for (const vline::Command& c : vline::line().commands())
      if (c.answer && !c.plan.lost && !c.plan.unended)
        unended_from = std::max(unended_from, std::min(c.last_ms, left_end));
    if (leaving && fault.empty() && s.silent_at_ms >= 0 && silent_from < left_end &&
        left_end - std::max(leave_from, silent_from) > k_silent_leave_ms)
      fault = "leaving took " + std::to_string(left_end - std::max(leave_from, silent_from)) +
              " ms with the instrument silent";
    if (leaving && fault.empty() && s.unended_at_ms >= 0 && unended_from < left_end &&
        left_end - std::max(leave_from, unended_from) > k_heard_leave_ms)
      fault = "leaving took " + std::to_string(left_end - std::max(leave_from, unended_from)) +
              " ms with the instrument heard but never ending a reply";
    if (leaving && fault.empty() && instrument_live_from(leave_from) &&
        !answered_at_open_port("A@@", leave_from, left_end))
      fault = "a live instrument was not committed";
    rs232_set_exit_flag(false);
    platform::clear_leave_request();
    platform::set_prompt_responder(nullptr);
    if (fault.empty()) return {};
    return s.describe() + "\n" + fault + "\n" + line_log();
  }
};

// The explorer: thousands of such schedules.
TEST_F(ReplyRuleSchedules, EveryScheduleKeepsEveryReplyItsOwnAndLeavesInTime) {
  int failures = 0;
  for (const std::uint64_t seed : seeds(1000)) {
    if (failures >= max_failures()) break;
    const std::string fault = fault_of(seed);
    if (!fault.empty()) {
      ++failures;
      ADD_FAILURE() << fault;
    }
  }
}

// Schedules the explorer once failed on, each within the instrument's promise:
// the commit sent once and four garbled barrier replies ending its exchange
// (30368); leaving too slow on a line with late LFs and a second instrument
// (32054); a live instrument left when its replies were slow (32656); and on
// a bus another instrument's command counted as lost before its late "ID"
// reply, whose own late reply went to this instrument's read (31973); and
// this instrument's command counted lost during the other's exchange, whose
// late reply went to this one's next read (52064); and a live instrument left
// uncommitted when, after a close request, each reply to barriers queued
// behind a slow one sent one more barrier ("VR" 0.93 s late every time: 6397;
// "ID" 0.93 s: 2073); a live instrument taken for gone at a leaving
// exchange's cap while lost replies left barriers owed ahead of its read
// (10043); and leaving too slow when it fell silent just after such a cap
// (43912), or after an exchange that gave up (43346); a live instrument
// taken for gone when the reply it sent while a leaving exchange's failed
// pass had the port closed went unheard (1752); and on a bus another
// address's late reply taken after a leaving pass failed without a reset
// (11854); a live instrument taken for gone while a reply of its came in
// pieces, its bytes not counted as heard (16729); leaving too slow on a bus
// when the letter barrier waited its lengthened wait past where the
// instrument counts as gone (33180); and on a bus, once the other address's
// sends counted lost only after a quiet line, still: its sends owed again
// when its letter came after all (13018), this address's own command counted
// lost still able to answer (51745), and a passed barrier's reply coming
// late (9672); a live instrument left uncommitted on a bus when the line
// that answered its letter barrier was dropped (the first after a reset, or
// one equal to the line before) and each letter after it was taken for the
// barrier before it (12794, 23818); another instrument heard before,
// counted lost on a quiet line, whose late reply then went to this one's
// read (5382, 8426, 32580); and leaving too slow when this instrument fell
// silent while the other's letter was waited for (1006, 33158); and a live
// instrument taken for gone after the wait for the other's quiet used up its
// silence and three replies in a row were lost (5456, 34494); and on a bus,
// the other instrument's 10 s counted from a letter of its long lost
// (43751). And three that show rules the earlier examples showed until the
// wait for the other's letter hid them: the other address's version text
// not taken for this one's version barrier while the other's barriers queue
// behind its late reply (60269); its sends counted lost while leaving owed
// again when its letter comes (72431); a passed barrier's late reply
// (141953). A live instrument left uncommitted when, leaving, another barrier
// went each time those queued behind slow replies had not answered within the
// least wait ("ID" 0.65 s and "VR" 0.43 s late every time, until it was a
// minute behind: 51118; on a bus: 5729); or taken for gone after three lost
// replies in a row (21408); or both (20760); or when listening for a slow
// barrier's reply left too little of the silence for the sends that tell a
// gone instrument (10665). On a bus while leaving, another instrument's
// reply later than the quiet that settles it taken for this one's read
// (21142, 10510, 62173), or so when this one's letters, asked to keep the
// line from being quiet, came late and no longer counted as owed (75415).
// And schedules that fail only without a rule whose older examples the
// rules above made pass without it: the doubled wait of a leaving barrier
// after silent ones (33331, 44757) and a leaving command's failed pass a
// doubt (6210), each a live instrument left uncommitted; on a bus, the
// other address's commands counted lost owed again when its letter comes
// (234711, the other's reply taken for this one's backup read). On a bus
// while leaving, the other's real letter taken for a copy of its letter
// before, the line between having answered no send (68624: its sends never
// settled, and this one's commit never sent); with that mended, this
// address's "ID" still owed when the wait for another's letter ended
// dropped, its late letter then taken for the next "VR" (141838). Leaving,
// listened to, no barrier sent, whenever a line had come in the pass
// before, even with too little of the silence left for the sends that tell
// a gone instrument: a live instrument left uncommitted (166697, 20464),
// and on a bus another's reply taken for this one's (23348). And on a bus
// while leaving, with the rules above, the other's commands counted lost
// owed again when its letter comes (124924, its reply taken for this one's).
// On a bus while leaving, this instrument's letter later than the leaving
// wait every time (a bridge, or a slow "ID"): each letter came in the next
// wait, with the "ID"s before still owed, and leaving asked for ever
// (97286, 76497).
TEST_F(ReplyRuleSchedules, SchedulesOnceFailedNowPass) {
  for (const std::uint64_t seed :
       {30368u,  32054u,  32656u, 31973u, 52064u,  6397u,  2073u,  10043u,  43912u, 43346u,  1752u,
        11854u,  16729u,  33180u, 13018u, 51745u,  9672u,  12794u, 23818u,  5382u,  8426u,   32580u,
        1006u,   33158u,  5456u,  34494u, 43751u,  60269u, 72431u, 141953u, 51118u, 5729u,   21408u,
        20760u,  10665u,  21142u, 10510u, 62173u,  75415u, 33331u, 44757u,  6210u,  234711u, 68624u,
        141838u, 166697u, 20464u, 23348u, 124924u, 97286u, 76497u})
    EXPECT_EQ(fault_of(seed), "") << seed;
}

// Schedules of the wider exploration, duplicated lines among their faults,
// that fail only without a rule: a passed barrier's late reply taken for a
// command's ("VR" got the letter: 30004, 30244; a read got it: 30321), and a
// reply taken while a command of this address counted lost may still come
// (33181, a read given the reply of the one two before it).
TEST_F(ReplyRuleSchedules, WideSchedulesOnceFailedNowPass) {
  const WideExamples wide;
  for (const std::uint64_t seed : {30004u, 30244u, 30321u, 33181u}) EXPECT_EQ(fault_of(seed), "") << seed;
}

// The model itself: what the judges rely on.
class LineModel : public ::testing::Test {
 protected:
  void TearDown() override { vline::line().reset(nullptr, nullptr); }
  // Everything that came to the open port until t, with when each read came.
  static std::string read_until(double t) {
    std::string out;
    vline::Line& l = vline::line();
    while (l.next_due() <= t) {
      l.advance_to(l.next_due(), false);
      const std::string in = l.read();
      if (!in.empty()) out += "@" + std::to_string(static_cast<int>(l.now())) + " " + in;
    }
    return out;
  }
};

// One command at a time: the reply after a slow one begins its own time to
// answer after that one's last byte, and however late a reply is, it comes.
TEST_F(LineModel, InstrumentAnswersInOrderOneAtATimeHoweverLate) {
  vline::line().reset({model_talker('A', [](std::size_t i, const std::string&) {
    vline::Plan p;
    p.delay_ms = i == 0 ? 5000 : 10;
    if (i == 0) p.lf_after_ms = 300;
    return p;
  })});
  vline::line().open();
  vline::line().write("AQ0\nAVR\nAID\nBQ9\n");
  EXPECT_EQ(read_until(1e9), "@6000 <AQ0>\r@6300 \n@6310 V 4.07\r@6320 A\r");
  const auto& c = vline::line().commands();
  ASSERT_EQ(c.size(), 4u);
  EXPECT_TRUE(c[0].answered_by(6000));
  EXPECT_FALSE(c[3].received);
}

// Two instruments share the wire: B's quick reply waits while A's reply in
// pieces (late LF included) holds it, and bytes never interleave.
TEST_F(LineModel, RepliesOfTwoInstrumentsNeverInterleave) {
  vline::line().reset({model_talker('A',
                                    [](std::size_t, const std::string&) {
                                      vline::Plan p;
                                      p.gaps_ms = {50, 50};
                                      p.lf_after_ms = 100;
                                      return p;
                                    }),
                       model_talker('B', nullptr)});
  vline::line().open();
  vline::line().write("AQ1\n");
  vline::line().write("BQ2\n");
  EXPECT_EQ(read_until(1e9), "@1002 <@1052 AQ@1102 1>\r@1202 \n<BQ2>\r");
}

// A duplicate's copy, a stray byte and a reply without a line end go out as
// planned, and a copy that came while the port was closed is not whole there.
TEST_F(LineModel, DuplicateStrayAndUnendedRepliesAreRecordedAsTheyCame) {
  vline::line().reset({model_talker('A', [](std::size_t i, const std::string&) {
    vline::Plan p;
    if (i == 0) p.duplicate_after_ms = 100;
    if (i == 1) p.stray = '\0';
    if (i == 2) p.unended = true;
    return p;
  })});
  vline::line().open();
  vline::line().write("AQ0\n");
  vline::line().advance_to(1050, false);
  vline::line().close();
  vline::line().advance_to(1200, false);
  vline::line().open();
  vline::line().write("AQ1\nAQ2\n");
  EXPECT_EQ(read_until(1e9), std::string("@1202 ") + '\0' + "<AQ1>\r@1204 <AQ2>");
  const auto& c = vline::line().commands();
  ASSERT_EQ(c[0].copies.size(), 2u);
  EXPECT_TRUE(c[0].copies[0].whole_at_open_port(false));
  EXPECT_EQ(c[0].copies[1].lost_while_closed, 6u);
  EXPECT_TRUE(c[1].answered_by(1202));
  EXPECT_FALSE(c[2].answered_by(1e9));
}

}  // namespace

// The identification probe over bus addresses A to F, each asked as the
// chooser's probe asks ("VR" twice, 50 ms waits): the first address whose
// probe gives a line is taken.
class ProbeRules : public ModelLink {
 protected:
  void SetUp() override {
    ModelLink::SetUp();
    // Retry twice, then Skip: the reads after a find end
    platform::set_prompt_responder([this](const platform::Prompt&) {
      platform::PromptAnswer a;
      a.button = ++dialogs % 3 == 0 ? 2 : 1;
      return a;
    });
  }
  void TearDown() override {
    platform::set_prompt_responder(nullptr);
    ModelLink::TearDown();
  }
  static std::string probe_addresses() {
    for (const char address : std::string("ABCDEF")) {
      rs232_set_id(std::string(1, address));
      if (rs232_ends_with_eol(rs232_probe_exchange("VR", 50, 50))) return std::string(1, address);
    }
    return {};
  }
  // After a find, reads at the address found: the first fault, or empty.
  static std::string reads_at_find() {
    Exchanges x;
    for (int k = 0; k < 10; ++k) {
      x.get("Q" + std::to_string(k));
      if (!x.fault().empty()) return x.fault();
    }
    return {};
  }
  // The model's instrument at this address, its first "VR" reply first_vr_ms late (negative: an ordinary
  // one).
  static vline::Talker instrument(char address, double first_vr_ms, vline::Planner planner = nullptr) {
    auto versions = std::make_shared<int>(0);
    const std::string vr = std::string(1, address) + "VR";
    return model_talker(address, [=](std::size_t i, const std::string& line) {
      vline::Plan p = planner ? planner(i, line) : vline::Plan{};
      if (line == vr && (*versions)++ == 0 && first_vr_ms >= 0) p.delay_ms = first_vr_ms;
      return p;
    });
  }
  // One seeded schedule of one or two instruments on the bus: the probe finds
  // one of them, or none, and the reads after it are its own. What it broke,
  // with the schedule and the line's log (empty: nothing).
  std::string fault_of(std::uint64_t seed) {
    Schedule s = Schedule::from_seed(seed, 2000);
    std::string at(1, "ABCDEF"[seed % 6]);
    // one or two instruments; of two, the second's first "VR" reply comes 300 to 1500 ms late
    const char second = "ABCDEF"[(seed / 6 + seed + 1) % 6];
    if ((s.second_address || seed % 3 == 0) && second != at[0]) at += second;
    const double late = at.size() > 1 ? s.uniform(300, 1500) : -1;
    // On a bus another address's reply counts as lost 1.6 s after its send
    // and the line's last byte: within that promise, no reply of two
    // instruments is later than a second, and none queued behind the late
    // "VR" reply ends later than 1.5 s after that "VR".
    const bool bus_bound = at.size() > 1 && !exploring();
    std::vector<vline::Talker> talkers;
    for (const char a : at) {
      const double cap_ms = a == at.back() ? std::max(0.0, 1500 - late) : 1000.0;
      talkers.push_back(instrument(a, a == at.back() ? late : -1,
                                   [&s, bus_bound, cap_ms](std::size_t, const std::string& line) {
                                     vline::Plan p = s.plan(line);
                                     if (bus_bound) p.delay_ms = std::min(p.delay_ms, cap_ms);
                                     return p;
                                   }));
    }
    start(std::move(talkers));
    dialogs = 0;
    const double from = ms_counter();
    const std::string found = probe_addresses();
    const double took = ms_counter() - from;
    std::string fault;
    if (!found.empty() && at.find(found) == std::string::npos) fault = "found at " + found;
    if (fault.empty() && found.empty() && at.size() == 1 && s.fault_free())
      fault = "a prompt instrument was not found";
    if (fault.empty() && !found.empty()) fault = reads_at_find();
    if (fault.empty()) return {};
    return s.describe() + "\ninstruments at " + at + (late >= 0 ? ", the second's first VR " : "") +
           (late >= 0 ? std::to_string(static_cast<int>(late)) + " ms late" : "") + "; " + fault +
           " (the probe took " + std::to_string(took) + " ms)\n" + line_log();
  }
  int dialogs = 0;
};

// Behind a bridge that delays every reply by 200 ms, the answers to A's
// probe land in B's waits: B is never taken.
TEST_F(ProbeRules, InstrumentBehindABridgeIsNeverFoundAtAnotherAddress) {
  for (const double latency : {150.0, 200.0, 250.0, 300.0}) {
    SCOPED_TRACE(latency);
    start({instrument('A', -1, [latency](std::size_t, const std::string&) {
      vline::Plan p;
      p.delay_ms = p.floor_ms = latency;
      return p;
    })});
    const std::string found = probe_addresses();
    EXPECT_TRUE(found.empty() || found == "A") << found;
    if (found == "A") {
      EXPECT_EQ(reads_at_find(), "") << line_log();
    }
  }
}

// Two instruments on one bus, B's first "VR" reply late: whichever is found,
// its reads are its own, never B's late reply.
TEST_F(ProbeRules, TwoInstrumentsOnOneBusFindOneAndReadItsOwnReplies) {
  for (const double late : {300.0, 700.0, 1100.0, 1500.0}) {
    SCOPED_TRACE(late);
    start({instrument('B', late), instrument('C', -1)});
    const std::string found = probe_addresses();
    EXPECT_TRUE(found == "B" || found == "C") << "found at \"" << found << "\"\n" << line_log();
    if (!found.empty()) {
      EXPECT_EQ(reads_at_find(), "") << line_log();
    }
  }
}

TEST_F(ProbeRules, EveryScheduleFindsAnInstrumentAtItsOwnAddressOrNone) {
  int failures = 0;
  for (const std::uint64_t seed : seeds(1000)) {
    if (failures >= max_failures()) break;
    const std::string fault = fault_of(seed);
    if (!fault.empty()) {
      ++failures;
      ADD_FAILURE() << fault;
    }
  }
}

// Schedules the explorer once failed on, each within that promise: the late
// "VR" reply's queue still being answered when the other address's sends
// were counted lost 1.6 s after the first of them, though bytes had come
// since (34912, 36855).
TEST_F(ProbeRules, SchedulesOnceFailedNowPass) {
  for (const std::uint64_t seed : {34912u, 36855u}) EXPECT_EQ(fault_of(seed), "") << seed;
}

// The instrument at D, found after three addresses where nothing answers:
// their letters, asked for since their sends are still owed, never come,
// and the find costs the scan's waits and a short quiet, not the long wait
// for an instrument heard before (whose letter comes however late).
TEST_F(ProbeRules, FindAfterEmptyAddressesWaitsNotLongForThem) {
  start({instrument('D', -1)});
  const double from = ms_counter();
  EXPECT_EQ(probe_addresses(), "D") << line_log();
  EXPECT_LE(ms_counter() - from, 2000 + 4 * 2 * (k_wait_ms + 1)) << line_log();
  EXPECT_EQ(reads_at_find(), "") << line_log();
}

// Where nothing answers, the scan takes its waits and no more.
TEST_F(ProbeRules, ScanThatNothingAnswersTakesOnlyItsWaits) {
  start([](const std::string&, double) { return std::nullopt; }, nullptr);
  const double from = ms_counter();
  EXPECT_EQ(probe_addresses(), "");
  EXPECT_LE(ms_counter() - from, 6 * 2 * (k_wait_ms + 1));
}
