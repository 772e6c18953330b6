#pragma once
// The millisecond clock, sleeps and event pumping.
#include <cstdint>
#include <functional>

namespace qor::platform {

// Raw 32-bit millisecond count since an arbitrary start; wraps after 2^32 ms.
std::uint32_t raw_ms();
// Tests replace the source to reach the wrap; an empty function restores the real clock.
void set_raw_ms_source(std::function<std::uint32_t()> source);

void sleep_ms(int ms);
// Runs pending window and timer events of the user-interface thread once.
void pump_events();
// Asks for 1 ms timer resolution; nothing to do on this platform.
void request_timer_resolution_1ms();

}  // namespace qor::platform
