#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>

#include "platform/clock.h"
#include "support/thread_sleeps.h"

namespace {

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// A handler run by one wait waits itself (as a reply wait inside a window
// event does): each keeps its own time, and the outer ends once the handler
// has returned. Waits after it still sleep through to their time.
TEST(Clock, AWaitInsideAHandlerOfAnotherKeepsItsOwnTime) {
  QCoreApplication::processEvents();
  double inner_ms = -1;
  QTimer::singleShot(0, [&] {
    const auto t = std::chrono::steady_clock::now();
    qor::platform::wait_pumping(40);
    inner_ms = ms_since(t);
  });
  auto t0 = std::chrono::steady_clock::now();
  while (inner_ms < 0 && ms_since(t0) < 5000) ASSERT_TRUE(qor::platform::wait_for_events(5000));
  EXPECT_GE(inner_ms, 39.5);
  EXPECT_LT(ms_since(t0), 5000);

  for (int round = 0; round < 2; ++round) {
    const long slept = qor::test::thread_sleeps();
    t0 = std::chrono::steady_clock::now();
    qor::platform::wait_pumping(60);
    EXPECT_GE(ms_since(t0), 59.5);
    EXPECT_LE(qor::test::thread_sleeps() - slept, 5);
  }
}

// A wait that ended early on an event leaves its time behind: the next wait,
// for a later or an earlier time, keeps its own.
TEST(Clock, AWaitEndedByAnEventLeavesItsTimeBehind) {
  QCoreApplication::processEvents();
  struct Case {
    int first_ms, next_ms;
  };
  for (const Case c : {Case{30, 200}, Case{3000, 20}}) {
    SCOPED_TRACE(c.first_ms);
    QTimer::singleShot(0, [] {});
    ASSERT_TRUE(qor::platform::wait_for_events(c.first_ms));
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(qor::platform::wait_for_events(c.next_ms));
    const double took = ms_since(t0);
    if (c.next_ms > c.first_ms)
      EXPECT_GE(took, c.next_ms - 1.5);  // not woken at the earlier time
    else
      EXPECT_LT(took, c.first_ms / 2);  // not held to the later time
  }
}

}  // namespace
