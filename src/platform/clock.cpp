#include "platform/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <thread>
#include <vector>

namespace qor::platform {
namespace {

std::function<std::uint32_t()>& source() {
  static std::function<std::uint32_t()> s;
  return s;
}

std::function<void(int)>& sleeper() {
  static std::function<void(int)> s;
  return s;
}

// A frame of a 60 Hz screen: input and timers run within it of coming.
constexpr auto kEventsFrame = std::chrono::milliseconds(16);

// When this thread last pumped its events on its own. A loop that does so on
// every pass tends them itself, so its waits on a device may go without them
// until a frame later; a loop that leaves them to its waits keeps every wait
// on the event loop.
thread_local std::chrono::steady_clock::time_point pumped;

}  // namespace

std::uint32_t raw_ms() {
  if (source()) return source()();
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

void set_raw_ms_source(std::function<std::uint32_t()> s) { source() = std::move(s); }

void set_sleep_source(std::function<void(int)> s) { sleeper() = std::move(s); }

void sleep_ms(int ms) {
  if (sleeper()) {
    sleeper()(ms);
    return;
  }
  if (ms > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  else
    std::this_thread::yield();
}

void pump_events() {
  if (!QCoreApplication::instance()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  pumped = std::chrono::steady_clock::now();
}

int ms_events_can_wait() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return 0;
  using namespace std::chrono;
  const auto left = duration_cast<milliseconds>(pumped + kEventsFrame - steady_clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool wait_for_events(int ms) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return false;
  if (ms <= 0) {
    pump_events();
    return true;
  }
  // The deadline is a timer of the same loop, so the one wait ends at
  // whichever comes first; a precise timer keeps it to the millisecond. One
  // timer for every wait at each depth of nesting (a wait inside an event
  // handler run by another has its own), kept by the application so that it
  // goes with it; made anew only for a new application. The waits of one
  // exchange share its deadline: a timer still running for the same
  // millisecond is kept, not set again, which spares the event loop a timer
  // removed and added at every wake-up.
  struct Deadline {
    QPointer<QTimer> timer;
    std::chrono::steady_clock::time_point due;
  };
  static thread_local std::vector<Deadline> deadlines;
  static thread_local std::size_t depth = 0;
  if (deadlines.size() <= depth) deadlines.resize(depth + 1);
  // a deeper wait has ended: its timer would wake this one for nothing
  for (std::size_t d = depth + 1; d < deadlines.size(); ++d)
    if (deadlines[d].timer) deadlines[d].timer->stop();
  Deadline& deadline = deadlines[depth];
  if (!deadline.timer) {
    deadline.timer = new QTimer(app);
    deadline.timer->setSingleShot(true);
    deadline.timer->setTimerType(Qt::PreciseTimer);
  }
  using std::chrono::milliseconds;
  const auto wanted = std::chrono::steady_clock::now() + milliseconds(ms);
  // the callers round their time left up to whole milliseconds
  if (!deadline.timer->isActive() || deadline.due > wanted + milliseconds(1) ||
      deadline.due < wanted - milliseconds(2)) {
    deadline.timer->start(ms);
    deadline.due = wanted;
  }
  struct Nested {
    std::size_t& depth;
    ~Nested() { --depth; }
  } nested{++depth};
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  return true;
}

void wait_pumping(int ms) {
  if (ms <= 0) return;
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    // elapsed() truncates, so the total is never short of ms
    const qint64 left = ms - clock.elapsed();
    if (left <= 0) return;
    if (!wait_for_events(static_cast<int>(left))) {
      sleep_ms(static_cast<int>(left));
      return;
    }
  }
}

void request_timer_resolution_1ms() {}

}  // namespace qor::platform
