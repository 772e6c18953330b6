#pragma once
// The only ways the program waits, the millisecond clock and date-time text.
#include <QDateTime>
#include <cstdint>
#include <string>

namespace qor {

// Milliseconds of the platform counter, extended past its 32-bit wrap; calls
// must come less than about 24 days apart.
double ms_counter();
// Forgets the clock's last reading and wrap count (as at program start); for tests.
void ms_counter_reset();
// Pumps pending window events, then sleeps ms while the events that come run
// (0: yields); negative ms only pumps.
void do_events_sleep(std::int32_t ms);
// Waits at least ms: one plain sleep without pumping when slices <= 1, else
// slices of at least 10 ms with events pumped before each.
void sleep_sliced(std::int32_t ms, std::int32_t slices);
// "yyyy-MM-dd" + separator + "hh:mm:ss" (24-hour clock).
std::string datetime_text(const QDateTime& when, const std::string& separator);

}  // namespace qor
