#pragma once
// Desktop services beyond windows: the beep, the active window's title and
// flashing, the clipboard's text. Pictures are in platform/pictures.h, so
// that this header needs Qt Core alone.
#include <QObject>
#include <QPointer>
#include <string>

class QWidget;

namespace qor::platform {

void beep();

// The window that has the keyboard focus: the active window, else the active
// modal dialog; null when the program has none.
QWidget* active_window();
// Empty text when there is no active window.
std::string active_window_title();
void set_active_window_title(const std::string& title);
// Draws the user's attention to the active window (the task-bar flash).
void flash_active_window();

// A window held for a while without widgets: code that puts a notice in a
// window's title reads and restores the title of that same window, even when
// another window became active meanwhile or the window has closed.
class WindowRef {
 public:
  WindowRef() = default;
  // The active window as active_window() finds it; empty when there is none.
  static WindowRef active();
  // False when empty or the window has gone.
  bool alive() const;
  // Empty text when the window has gone.
  std::string title() const;
  // Does nothing when the window has gone.
  void set_title(const std::string& title) const;

 private:
  QPointer<QObject> window_;
};

std::string clipboard_text();
void set_clipboard_text(const std::string& text);

}  // namespace qor::platform
