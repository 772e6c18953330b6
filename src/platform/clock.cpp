#include "platform/clock.h"

#include <QCoreApplication>
#include <chrono>
#include <thread>

namespace qor::platform {
namespace {

std::function<std::uint32_t()>& source() {
  static std::function<std::uint32_t()> s;
  return s;
}

}  // namespace

std::uint32_t raw_ms() {
  if (source()) return source()();
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

void set_raw_ms_source(std::function<std::uint32_t()> s) { source() = std::move(s); }

void sleep_ms(int ms) {
  if (ms > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  else
    std::this_thread::yield();
}

void pump_events() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void request_timer_resolution_1ms() {}

}  // namespace qor::platform
