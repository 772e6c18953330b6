/*
 * Gives the program its desktop services through Qt: the beep, the active window and its title,
 * the clipboard, and picture files. The clipboard and active-window functions look for a
 * QApplication first and do nothing, or give null or empty results, without one. Text and paths
 * are std::string outside and become QString here.
 */
#include "platform/desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QPixmap>
#include <QWidget>

#include "platform/pictures.h"
#include "platform/screen.h"
#include "platform/text_qt.h"

namespace qor::platform {
namespace {

// The cast, unlike a plain null test, also turns down a QCoreApplication without widgets.
QClipboard* clipboard() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::clipboard() : nullptr;
}

}  // namespace

void beep() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

QWidget* active_window() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  if (QWidget* w = QApplication::activeWindow()) return w;
  // With no active window, an open modal dialog stands in; this may still be null.
  return QApplication::activeModalWidget();
}

std::string active_window_title() {
  QWidget* w = active_window();
  return w ? from_qstring(w->windowTitle()) : std::string();
}

void set_active_window_title(const std::string& title) {
  if (QWidget* w = active_window()) w->setWindowTitle(to_qstring(title));
}

// Keeps the window active at this moment, so later title calls reach it even after another becomes
// active.
WindowRef WindowRef::active() {
  WindowRef r;
  r.window_ = active_window();
  return r;
}

bool WindowRef::alive() const { return !window_.isNull(); }

std::string WindowRef::title() const {
  const auto* w = qobject_cast<const QWidget*>(window_.data());
  return w ? from_qstring(w->windowTitle()) : std::string();
}

void WindowRef::set_title(const std::string& title) const {
  if (auto* w = qobject_cast<QWidget*>(window_.data())) w->setWindowTitle(to_qstring(title));
}

void flash_active_window() {
  if (QWidget* w = active_window()) QApplication::alert(w, 500);
}

std::string clipboard_text() {
  QClipboard* c = clipboard();
  return c ? from_qstring(c->text()) : std::string();
}

void set_clipboard_text(const std::string& text) {
  if (QClipboard* c = clipboard()) c->setText(to_qstring(text));
}

QImage clipboard_image() {
  QClipboard* c = clipboard();
  return c ? c->image() : QImage();
}

void set_clipboard_image(const QImage& image) {
  if (QClipboard* c = clipboard()) c->setImage(image);
}

bool load_picture(const std::string& path, QImage& image) {
  // Cleared first, so a failed load leaves a null image, not the caller's previous picture.
  image = QImage();
  const QString p = to_qstring(path);
  if (!QFileInfo(p).isFile()) return false;
  QImageReader reader(p);
  // The file's content decides the format, so a PNG named .bmp still loads.
  reader.setDecideFormatFromContent(true);
  image = reader.read();
  return !image.isNull();
}

// HIMETRIC units are 0.01 mm, 2540 to the inch: 192 pixels at 96 dpi give 5080.
double picture_width_himetric(const QImage& image) { return image.width() * 2540.0 / logical_dpi(); }

double picture_height_himetric(const QImage& image) { return image.height() * 2540.0 / logical_dpi(); }

bool save_window_picture(QWidget* window, const std::string& path, std::string& error) {
  error.clear();
  if (!window) {
    error = "No window to capture";
    return false;
  }
  const QPixmap shot = window->grab();
  if (shot.isNull()) {
    error = "The window could not be captured";
    return false;
  }
  const QString p = to_qstring(path);
  const QString suffix = QFileInfo(p).suffix().toLower();
  // A null format lets Qt choose by suffix. A missing suffix, or one Qt cannot write, gives BMP
  // data under the unchanged name: "shot.png" is saved as PNG, "shot" and "shot.xyz" as BMP.
  const char* format = suffix.isEmpty() ? "BMP" : nullptr;
  if (!suffix.isEmpty() && !QImageWriter::supportedImageFormats().contains(suffix.toLatin1())) format = "BMP";
  if (!shot.save(p, format)) {
    error = "Path/File access error";
    return false;
  }
  return true;
}

}  // namespace qor::platform
