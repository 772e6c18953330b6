/*
 * Extends a signed 32-bit millisecond reading into a growing double through two shared variables,
 * and builds its waits from the platform's sleep and event calls.
 */
#include "shared/timing.h"

#include "platform/clock.h"
#include "platform/text_qt.h"

namespace qor {
namespace {

std::int32_t g_last_raw = 0;
std::int32_t g_wrap_count = 0;

}  // namespace

double ms_counter() {
  const auto r = static_cast<std::int32_t>(platform::raw_ms());
  // A smaller reading means the signed value passed from 2147483647 to -2147483648; with one wrap
  // counted that gives 2147483648, the next millisecond.
  if (r < g_last_raw) ++g_wrap_count;
  g_last_raw = r;
  return static_cast<double>(g_wrap_count) * 4294967296.0 + static_cast<double>(r);
}

void ms_counter_reset() {
  g_last_raw = 0;
  g_wrap_count = 0;
}

void do_events_sleep(std::int32_t ms) {
  platform::pump_events();
  if (ms > 0) {
    platform::wait_pumping(ms);
  } else if (ms == 0) {
    platform::sleep_ms(0);
  }
}

void sleep_sliced(std::int32_t ms, std::int32_t slices) {
  if (slices <= 1) {
    platform::sleep_ms(ms);
    return;
  }
  std::int32_t slice = ms / slices;
  if (slice <= 10) slice = 10;
  // Rounded up in 64 bits: 25 ms in 4 slices becomes 3 slices of 10.
  const std::int32_t count = static_cast<std::int32_t>((static_cast<std::int64_t>(ms) + slice - 1) / slice);
  for (std::int32_t i = 0; i < count; ++i) do_events_sleep(slice);
}

std::string datetime_text(const QDateTime& when, const std::string& separator) {
  return platform::from_qstring(when.toString(QStringLiteral("yyyy-MM-dd"))) + separator +
         platform::from_qstring(when.toString(QStringLiteral("HH:mm:ss")));
}

}  // namespace qor
