#pragma once
// Desktop services beyond windows: the beep, the active window's title and
// flashing, the clipboard, loading pictures and a picture of one window.
#include <QImage>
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
QImage clipboard_image();
void set_clipboard_image(const QImage& image);

// False (and a null image) when the file does not exist or is not a picture.
bool load_picture(const std::string& path, QImage& image);
// A picture's natural size in hundredths of a millimetre, at the screen's resolution.
double picture_width_himetric(const QImage& image);
double picture_height_himetric(const QImage& image);

// Saves a picture of the window itself (never the screen) in the format the
// file's extension names, BMP when it names none. False with a reason when
// there is no window or the file cannot be written.
bool save_window_picture(QWidget* window, const std::string& path, std::string& error);

}  // namespace qor::platform
