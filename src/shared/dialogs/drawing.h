#pragma once
// Line and box drawing on persistent pictures, and pictures of a window.
//
// A DrawingSurface keeps its picture in memory, so what is drawn survives
// repaints. Coordinates are in the surface's scale: twips until a user scale
// is set (left, top, width, height; a negative height makes Y grow upward).
// Colours are 24-bit with red in the low byte; -1 is the surface's foreground.
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>

namespace qor {

class DrawingSurface {
 public:
  DrawingSurface();
  virtual ~DrawingSurface() = default;

  QImage& picture() { return image_; }
  const QImage& picture() const { return image_; }
  // Grows or shrinks the picture, keeping what is drawn; new area takes the back colour.
  void resize_picture(int width_px, int height_px);
  // Fills with the back colour; the drawing position goes to the scale's origin.
  void clear();

  // User scale; until one is set, the scale is twips from the top-left corner.
  void set_scale(double left, double top, double width, double height);
  void set_scale_left(double v);
  void set_scale_top(double v);
  void set_scale_width(double v);
  void set_scale_height(double v);
  void reset_scale();  // back to twips
  double scale_left() const;
  double scale_top() const;
  double scale_width() const;
  double scale_height() const;
  bool has_user_scale() const { return user_scale_; }

  // The surface's size in twips (what a picture box's Height and Width are).
  double width_twips() const;
  double height_twips() const;

  double current_x = 0;
  double current_y = 0;
  int draw_width = 1;  // pixels
  std::int32_t fore_color = 0;
  std::int32_t back_color = 0xFFFFFF;

  // Scale units to pixels of the picture (not rounded).
  double to_px_x(double x) const;
  double to_px_y(double y) const;
  // The pixel column or row a drawing at x or y lands in.
  int px_column(double x) const;
  int px_row(double y) const;
  // Changes whenever the picture is cleared, resized or rescaled: a pixel
  // drawn before may since hold something else, or stand for another place.
  std::uint32_t picture_serial() const { return serial_; }

  // Asks the owner to show the picture again.
  virtual void picture_changed() {}
  // Asks the owner to show this part of the picture again (pixels of the picture).
  virtual void area_changed(const QRect& px) {
    (void)px;
    picture_changed();
  }
  // The size the picture should have, in pixels; a control's own size.
  virtual QSize wanted_size() const { return image_.size(); }
  // Brings the picture to the wanted size before drawing.
  void sync_size();

 private:
  QImage image_;
  std::uint32_t serial_ = 0;
  bool user_scale_ = false;
  double left_ = 0;
  double top_ = 0;
  double width_ = 1;
  double height_ = 1;
};

// A picture box: a control showing its drawing surface. Changes are shown
// together at most 30 times a second; a paint or a grab always shows the picture.
class PictureBox : public QWidget, public DrawingSurface {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent = nullptr);
  void picture_changed() override;
  void area_changed(const QRect& px) override;
  QSize wanted_size() const override;
  void set_border(bool single);
  bool has_border() const { return border_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void mark_dirty(const QRect& r);
  void flush_dirty();

  bool border_ = false;
  // Changes since the last flush: the bounding box of those near each other,
  // and the pieces far from it that were set aside.
  QRect dirty_box_;
  QRegion dirty_;
  QTimer flush_timer_;
};

// The program keeps a colour as 0xBBGGRR.
QColor qcolor_of(std::int32_t colour);
std::int32_t color_or_default(std::int32_t colour, std::int32_t default_colour);
// The pen width a line width gives: nearest whole number, halves to even, at least 1.
int line_width_px(double width);

void draw_line(DrawingSurface& box, double x1, double y1, double x2, double y2, std::int32_t colour = -1,
               double width = 1);
void draw_line_to(DrawingSurface& box, double x, double y, std::int32_t colour = -1, double width = 1);
// Fills the rectangle with corners (x1, y1) and (x2, y2), both included; keeps the line width.
void draw_box_filled(DrawingSurface& box, double x1, double y1, double x2, double y2,
                     std::int32_t colour = -1);
void draw_rect_form(DrawingSurface& window, double x1, double y1, double x2, double y2,
                    std::int32_t colour = -1, double width = 1);

// A file name with path separators, characters a file name cannot hold and
// control characters replaced by "_"; never empty, "." or "..".
std::string clean_file_name(const std::string& name);

// Saves a picture of the active window as a bitmap at path (the file name part
// cleaned). Empty text on success, else "Failed to save screenshot to " ...
// after three tries. The picture is always of the window alone, so `alt`
// (the active-window capture of the original key) gives the same picture.
std::string save_screenshot(const std::string& path, bool alt = false);
// The same for a given window.
std::string save_screenshot_of(QWidget* window, const std::string& path, bool alt = false);

}  // namespace qor
