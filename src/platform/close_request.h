#pragma once
// The desktop's close request: SIGTERM (log-out, kill) and SIGINT (Ctrl+C in a
// terminal) are turned into a call on the user-interface thread, so the
// program can leave through its own shut-down sequence.
#include <functional>

namespace qor::platform {

// Installs the signal handlers once; `on_request` runs on the UI thread from
// the event loop (or any event pump) for every signal received.
void install_close_request(std::function<void()> on_request);
void remove_close_request();

}  // namespace qor::platform
