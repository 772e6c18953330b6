/*
 * Tests the millisecond counter with scripted raw readings, the sliced waits with real time, and
 * the date text with fixed dates. The counter keeps state between calls and its raw source is
 * global, so the fixture resets both around its test. The wait tests use Qt timers to see whether
 * events were handled during a wait.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "shared/timing.h"
#include "support/thread_sleeps.h"

namespace {

using namespace qor;

class ScriptedCounter : public ::testing::Test {
 protected:
  // The counter remembers turnovers, so leftovers from earlier readings would add to the first
  // result.
  void SetUp() override { ms_counter_reset(); }
  void TearDown() override {
    platform::set_raw_ms_source({});
    ms_counter_reset();
  }
  // Each reading as a signed 32-bit value, as the counter's bits read.
  std::vector<double> read(const std::vector<std::int32_t>& raw) {
    std::size_t i = 0;
    // The lambda refers to raw and i, which end with this function, so the counter must not be
    // read again until another source is set. The loop relies on one raw reading per ms_counter
    // call.
    platform::set_raw_ms_source([&] { return static_cast<std::uint32_t>(raw[i++]); });
    std::vector<double> out;
    while (i < raw.size()) out.push_back(ms_counter());
    return out;
  }
};

TEST_F(ScriptedCounter, ContinuousAcrossBothTurnovers) {
  // The step from the largest positive to the most negative reading counts as 1 ms. The latter is
  // written as a subtraction because 2147483648 does not fit an int.
  EXPECT_EQ(read({2147483647, -2147483647 - 1}), (std::vector<double>{2147483647.0, 2147483648.0}));
  ms_counter_reset();
  EXPECT_EQ(read({-1, 0}), (std::vector<double>{4294967295.0, 4294967296.0}));
  // The previous readings passed a full turn; without this reset 4294967296 would be added to the
  // next value.
  ms_counter_reset();
  EXPECT_EQ(read({-5}), (std::vector<double>{4294967291.0}));
  ms_counter_reset();
  EXPECT_EQ(
      read({10, 20, 2147483647, -10, -1, 5, 2147483600}),
      (std::vector<double>{10, 20, 2147483647.0, 4294967286.0, 4294967295.0, 4294967301.0, 6442450896.0}));
}

// Uses the steady clock, so a change of the system time cannot distort the measurement.
double elapsed_ms(void (*wait)(std::int32_t, std::int32_t), std::int32_t ms, std::int32_t slices) {
  const auto t0 = std::chrono::steady_clock::now();
  wait(ms, slices);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

TEST(Waiting, SlicesCoverTheWholeTime) {
  // A slice lasts ms / slices but at least 10 ms, and slices are added until the time is covered:
  // 25 / 2 gives 12, two of them reach only 24, so a third makes 36.
  EXPECT_LT(elapsed_ms(&sleep_sliced, 0, 5), 5) << "no slice";
  EXPECT_GE(elapsed_ms(&sleep_sliced, 5, 2), 10) << "one 10 ms slice";
  EXPECT_GE(elapsed_ms(&sleep_sliced, 25, 2), 36) << "3 slices of 12 ms";
  EXPECT_GE(elapsed_ms(&sleep_sliced, 100, 50), 100) << "10 slices of 10 ms";
}

TEST(Waiting, OnlySlicedWaitsPumpEvents) {
  int fired = 0;
  QTimer::singleShot(0, [&] { ++fired; });
  EXPECT_GE(elapsed_ms(&sleep_sliced, 30, 1), 30);
  EXPECT_EQ(fired, 0) << "a single slice blocks without pumping";
  // The timer left pending by the single slice fires here, since 20 ms in two slices handles
  // events.
  sleep_sliced(20, 2);
  EXPECT_EQ(fired, 1);
  QTimer::singleShot(0, [&] { ++fired; });
  do_events_sleep(-1);
  EXPECT_EQ(fired, 2) << "a negative time pumps only";
}

TEST(Waiting, PumpedSleepRunsEventsAsTheyComeAndSleepsOtherwise) {
  int fired = 0;
  QTimer::singleShot(5, [&] { ++fired; });
  // The counter is a running total, so the difference matters. Polling every millisecond would add
  // about 200 sleeps, far above the 20 allowed.
  const long slept = qor::test::thread_sleeps();
  EXPECT_GE(elapsed_ms(&sleep_sliced, 200, 2), 200) << "two 100 ms slices";
  EXPECT_EQ(fired, 1) << "the timer ran inside the first slice";
  EXPECT_LE(qor::test::thread_sleeps() - slept, 20) << "no wake-up every millisecond";
}

TEST(DateTimeText, IsoDateAnd24HourTime) {
  const QDateTime when(QDate(2024, 3, 7), QTime(13, 5, 0));
  EXPECT_EQ(datetime_text(when, "T"), "2024-03-07T13:05:00");
  EXPECT_EQ(datetime_text(QDateTime(QDate(1999, 12, 31), QTime(0, 0, 9)), " "), "1999-12-31 00:00:09");
}

}  // namespace
