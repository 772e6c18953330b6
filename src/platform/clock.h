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
// Tests replace the plain sleep (to move an injected clock instead of
// waiting); an empty function restores the real one.
void set_sleep_source(std::function<void(int)> sleeper);
// Runs pending window and timer events of the user-interface thread once.
void pump_events();
// Waits ms milliseconds (at least) while window and timer events run as they
// come: the thread sleeps until one is due or the time is up, never waking
// for nothing. Off the user-interface thread, or without an application, a
// plain sleep; 0 or less returns at once.
void wait_pumping(int ms);
// One nested wait of the user-interface thread's event loop: sleeps until an
// event is due (window, timer, socket notifier such as a serial port's
// input) or ms milliseconds have passed, runs what came, and returns. False,
// at once, where there is no event loop to wait on (off that thread, or
// without an application).
bool wait_for_events(int ms);
// How long a wait on a device may still leave the window's events untended,
// in ms: what is left of a frame (16 ms) since pump_events last ran them on
// this thread (a loop pumping on every pass, as the main loop does); 0 once it
// has passed, or where there is no event loop to wait on.
int ms_events_can_wait();
// Asks for 1 ms timer resolution; nothing to do on this platform.
void request_timer_resolution_1ms();

}  // namespace qor::platform
