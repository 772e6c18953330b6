/*
 * Turns SIGTERM and SIGINT into a callback run from the Qt event loop. The signal handler writes a
 * byte into a pipe, and a notifier on the read end drains it and calls the stored function. Pipe
 * and notifier are made once and kept, so a later install replaces the callback and sets the
 * handlers again.
 */
#include "platform/close_request.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>
#include <memory>

namespace qor::platform {
namespace {

int g_pipe[2] = {-1, -1};

struct State {
  std::function<void()> on_request;
  std::unique_ptr<QSocketNotifier> notifier;
};

State& state() {
  static State s;
  return s;
}

// Only async-signal-safe work here: one byte into the pipe.
void on_signal(int) {
  const char b = 1;
  const ssize_t r = ::write(g_pipe[1], &b, 1);
  (void)r;
}

}  // namespace

void install_close_request(std::function<void()> on_request) {
  State& s = state();
  s.on_request = std::move(on_request);
  if (g_pipe[0] < 0) {
    // Without a pipe the handlers are not installed.
    if (::pipe(g_pipe) != 0) return;
    // Non-blocking, so the drain loop ends on an empty pipe and the handler cannot hang on a full
    // one.
    for (int fd : g_pipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    s.notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(s.notifier.get(), &QSocketNotifier::activated, [] {
      char buf[64];
      while (::read(g_pipe[0], buf, sizeof buf) > 0) {
      }
      if (state().on_request) state().on_request();
    });
  }
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

void remove_close_request() {
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  // The notifier stays, so a byte still in the pipe finds an empty callback and is dropped.
  state().on_request = nullptr;
}

}  // namespace qor::platform
