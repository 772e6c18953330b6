#pragma once
// Leaving while a modal window is open. A close request (SIGTERM, SIGINT,
// the window closed) is latched for the rest of the run, and every modal
// window open at that moment, or opened after it, is ended by its own way out
// that sends nothing to the instrument (Cancel, Abort, Skip: whichever the
// window gives for leaving without a write). Modal windows of the program
// register that way out for as long as they run; a modal dialog that did not
// register is rejected (its Cancel).
#include <functional>
#include <memory>

class QTimer;

namespace qor::platform {

class OpenModal {
 public:
  // Registers the window's way out for the scope; when a leave was already
  // requested, the way out runs once events are processed and again every
  // few milliseconds until the scope ends.
  explicit OpenModal(std::function<void()> way_out);
  ~OpenModal();
  OpenModal(const OpenModal&) = delete;
  OpenModal& operator=(const OpenModal&) = delete;

 private:
  int id_;
  std::unique_ptr<QTimer> repeat_;
};

// Latches the request and ends every open modal window, innermost first.
void request_leave();
// True from the first request on, for the rest of the run.
bool leave_requested();
// Tests: forgets the request.
void clear_leave_request();

}  // namespace qor::platform
