#pragma once
// Pictures on the desktop: the clipboard's picture, loading picture files and
// a picture of one window. Apart from platform/desktop.h because it needs Qt
// Gui, which only the libraries that hold windows see; desktop.cpp builds it.
#include <QImage>
#include <string>

class QWidget;

namespace qor::platform {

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
