#include "shared/dialogs/drawing.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/pictures.h"
#include "platform/screen.h"

namespace qor {

DrawingSurface::DrawingSurface() {
  image_ = QImage(1, 1, QImage::Format_RGB32);
  image_.fill(qcolor_of(back_color));
}

void DrawingSurface::resize_picture(int width_px, int height_px) {
  width_px = std::max(width_px, 1);
  height_px = std::max(height_px, 1);
  if (width_px == image_.width() && height_px == image_.height()) return;
  QImage next(width_px, height_px, QImage::Format_RGB32);
  next.fill(qcolor_of(back_color));
  QPainter p(&next);
  p.drawImage(0, 0, image_);
  p.end();
  image_ = next;
  ++serial_;
  picture_changed();
}

void DrawingSurface::sync_size() {
  const QSize w = wanted_size();
  resize_picture(w.width(), w.height());
}

void DrawingSurface::clear() {
  sync_size();
  image_.fill(qcolor_of(back_color));
  ++serial_;
  current_x = scale_left();
  current_y = scale_top();
  picture_changed();
}

void DrawingSurface::set_scale(double left, double top, double width, double height) {
  user_scale_ = true;
  ++serial_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

void DrawingSurface::set_scale_left(double v) { set_scale(v, scale_top(), scale_width(), scale_height()); }
void DrawingSurface::set_scale_top(double v) { set_scale(scale_left(), v, scale_width(), scale_height()); }
void DrawingSurface::set_scale_width(double v) { set_scale(scale_left(), scale_top(), v, scale_height()); }
void DrawingSurface::set_scale_height(double v) { set_scale(scale_left(), scale_top(), scale_width(), v); }
void DrawingSurface::reset_scale() {
  user_scale_ = false;
  ++serial_;
}

double DrawingSurface::scale_left() const { return user_scale_ ? left_ : 0; }
double DrawingSurface::scale_top() const { return user_scale_ ? top_ : 0; }
double DrawingSurface::scale_width() const { return user_scale_ ? width_ : width_twips(); }
double DrawingSurface::scale_height() const { return user_scale_ ? height_ : height_twips(); }

double DrawingSurface::width_twips() const {
  return platform::px_to_twips(std::max(wanted_size().width(), 1));
}
double DrawingSurface::height_twips() const {
  return platform::px_to_twips(std::max(wanted_size().height(), 1));
}

double DrawingSurface::to_px_x(double x) const {
  const double w = scale_width();
  return w == 0 ? 0 : (x - scale_left()) * image_.width() / w;
}

double DrawingSurface::to_px_y(double y) const {
  const double h = scale_height();
  return h == 0 ? 0 : (y - scale_top()) * image_.height() / h;
}

namespace {

// Pixels beyond this are far outside any picture; keeps the painter's integers sane.
constexpr double px_limit = 1e6;

int px_of(double v) { return static_cast<int>(std::floor(std::clamp(v, -px_limit, px_limit))); }

}  // namespace

int DrawingSurface::px_column(double x) const { return px_of(to_px_x(x)); }
int DrawingSurface::px_row(double y) const { return px_of(to_px_y(y)); }

namespace {

// Two frames of a 60 Hz screen: every repaint goes through the display server
// (about half a millisecond under X), a chart moving a pixel in 14 ms looks the
// same at 30 a second, and a sample every millisecond would otherwise repaint
// every time.
constexpr int kFlushIntervalMs = 33;
// Beyond this many pieces a dirty region costs more to keep than its bounding box costs to paint.
constexpr int kMaxDirtyRects = 8;

qint64 area_of(const QRect& r) { return static_cast<qint64>(r.width()) * r.height(); }

}  // namespace

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  flush_timer_.setSingleShot(true);
  flush_timer_.setInterval(kFlushIntervalMs);
  connect(&flush_timer_, &QTimer::timeout, this, [this] { flush_dirty(); });
}

void PictureBox::picture_changed() { mark_dirty(rect()); }

void PictureBox::area_changed(const QRect& px) { mark_dirty(px); }

void PictureBox::mark_dirty(const QRect& r) {
  const QRect visible = r.intersected(rect());
  if (visible.isEmpty()) return;
  // a chart's sample changes a few pixels beside the last ones, so growing one
  // box costs a comparison; only a change far from it (a sweep starting again
  // at the left) goes into the region
  if (dirty_box_.isEmpty()) {
    dirty_box_ = visible;
  } else {
    const QRect both = dirty_box_.united(visible);
    if (area_of(both) > 2 * (area_of(dirty_box_) + area_of(visible))) {
      dirty_ += dirty_box_;
      if (dirty_.rectCount() > kMaxDirtyRects) dirty_ = dirty_.boundingRect();
      dirty_box_ = visible;
    } else {
      dirty_box_ = both;
    }
  }
  if (!flush_timer_.isActive()) flush_timer_.start();
}

void PictureBox::flush_dirty() {
  if (!dirty_box_.isEmpty()) dirty_ += dirty_box_;
  dirty_box_ = QRect();
  if (dirty_.isEmpty()) return;
  update(dirty_);
  dirty_ = QRegion();
}

void PictureBox::set_border(bool single) {
  border_ = single;
  update();
}

QSize PictureBox::wanted_size() const { return size(); }

void PictureBox::paintEvent(QPaintEvent* event) {
  sync_size();
  QPainter p(this);
  // Qt's raster engine hands a copy of more than about 96 rows to its thread
  // pool, which costs far more than it saves for the few columns a sample
  // changes; bands of 64 rows are copied on this thread.
  constexpr int kBandRows = 64;
  for (const QRect& r : event->region()) {
    for (int top = r.top(); top <= r.bottom(); top += kBandRows) {
      const QRect band(r.left(), top, r.width(), std::min(kBandRows, r.bottom() - top + 1));
      p.drawImage(band.topLeft(), picture(), band);
    }
  }
  if (border_) {
    p.setPen(QColor(0, 0, 0));
    p.drawRect(0, 0, width() - 1, height() - 1);
  }
}

void PictureBox::resizeEvent(QResizeEvent* event) {
  resize_picture(event->size().width(), event->size().height());
  QWidget::resizeEvent(event);
}

QColor qcolor_of(std::int32_t colour) {
  const auto c = static_cast<std::uint32_t>(colour);
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

std::int32_t color_or_default(std::int32_t colour, std::int32_t default_colour) {
  return colour == -1 ? default_colour : colour;
}

int line_width_px(double width) {
  double r = std::floor(width + 0.5);
  if (r - width == 0.5 && std::fmod(r, 2.0) != 0) r -= 1;
  return std::clamp(static_cast<int>(std::clamp(r, -1e6, 1e6)), 1, 32767);
}

namespace {

// Fills a rectangle of a 32-bit picture with an opaque colour without a painter, which
// costs far less for the thin strips a chart draws per sample; false for other formats.
bool fill_px(QImage& image, const QRect& r, const QColor& colour) {
  const QImage::Format f = image.format();
  if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
    return false;
  const QRect c = r.intersected(image.rect());
  if (c.isEmpty()) return true;
  const QRgb v = colour.rgb() | 0xFF000000u;
  const qsizetype stride = image.bytesPerLine();
  uchar* row = image.bits() + c.top() * stride;  // one detach, not one per row
  for (int y = c.top(); y <= c.bottom(); ++y, row += stride) {
    auto* px = reinterpret_cast<QRgb*>(row);
    std::fill(px + c.left(), px + c.right() + 1, v);
  }
  return true;
}

// Draws the line and gives the pixels it may have touched.
QRect line_px(DrawingSurface& box, double x1, double y1, double x2, double y2, std::int32_t colour) {
  box.sync_size();
  const QPoint a(box.px_column(x1), box.px_row(y1));
  const QPoint b(box.px_column(x2), box.px_row(y2));
  const QRect span(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                   QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
  const QColor c = qcolor_of(color_or_default(colour, box.fore_color));
  // a one-pixel pen covers exactly the pixels from end to end of a level or upright line
  const bool straight = a.x() == b.x() || a.y() == b.y();
  if (!(box.draw_width == 1 && straight && fill_px(box.picture(), span, c))) {
    QPainter p(&box.picture());
    QPen pen(c);
    pen.setWidth(box.draw_width);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    p.drawLine(a, b);
  }
  // a square cap reaches half the width past each end, diagonally up to width / sqrt(2) more
  const int reach = box.draw_width + 2;
  return span.adjusted(-reach, -reach, reach, reach).intersected(box.picture().rect());
}

}  // namespace

void draw_line(DrawingSurface& box, double x1, double y1, double x2, double y2, std::int32_t colour,
               double width) {
  box.draw_width = line_width_px(width);
  const QRect touched = line_px(box, x1, y1, x2, y2, colour);
  box.current_x = x2;
  box.current_y = y2;
  if (!touched.isEmpty()) box.area_changed(touched);
}

void draw_line_to(DrawingSurface& box, double x, double y, std::int32_t colour, double width) {
  draw_line(box, box.current_x, box.current_y, x, y, colour, width);
}

void draw_box_filled(DrawingSurface& box, double x1, double y1, double x2, double y2, std::int32_t colour) {
  box.sync_size();
  const int ax = box.px_column(x1);
  const int bx = box.px_column(x2);
  const int ay = box.px_row(y1);
  const int by = box.px_row(y2);
  const QRect r(QPoint(std::min(ax, bx), std::min(ay, by)), QPoint(std::max(ax, bx), std::max(ay, by)));
  const QColor c = qcolor_of(color_or_default(colour, box.fore_color));
  if (!fill_px(box.picture(), r, c)) {
    QPainter p(&box.picture());
    p.fillRect(r.intersected(box.picture().rect().adjusted(-1, -1, 1, 1)), c);
  }
  box.current_x = x2;
  box.current_y = y2;
  const QRect touched = r.intersected(box.picture().rect());
  if (!touched.isEmpty()) box.area_changed(touched);
}

void draw_rect_form(DrawingSurface& window, double x1, double y1, double x2, double y2, std::int32_t colour,
                    double width) {
  draw_line(window, x1, y1, x1, y2, colour, width);
  draw_line_to(window, x2, y2, colour, width);
  draw_line_to(window, x2, y1, colour, width);
  draw_line_to(window, x1, y1, colour, width);
}

std::string clean_file_name(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    const bool bad = c < 32 || c == 127 || ch == '/' || ch == '\\' || ch == ':' || ch == '*' || ch == '?' ||
                     ch == '"' || ch == '<' || ch == '>' || ch == '|';
    out += bad ? '_' : ch;
  }
  // a name the desktop would trim or treat as a folder
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.back() = '_';
  if (out.empty()) out.push_back('_');
  return out;
}

std::string save_screenshot(const std::string& path, bool alt) {
  return save_screenshot_of(platform::active_window(), path, alt);
}

std::string save_screenshot_of(QWidget* window, const std::string& path, bool) {
  const std::size_t slash = path.find_last_of('/');
  const std::string target = slash == std::string::npos
                                 ? clean_file_name(path)
                                 : path.substr(0, slash + 1) + clean_file_name(path.substr(slash + 1));
  int number = 0;
  std::string description;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) platform::sleep_ms(100);
    platform::pump_events();
    std::string error;
    if (platform::save_window_picture(window, target, error)) {
      platform::pump_events();
      return {};
    }
    number = window ? 75 : 481;
    description = error;
  }
  return "Failed to save screenshot to " + target + "  Error:" + std::to_string(number) + ":" + description;
}

}  // namespace qor
