// What a drawing marks as changed, and how a picture box shows it: the
// marked area holds every pixel drawn, thin level and upright lines come out
// as a painter draws them, and a box repaints only the changed strip, at
// most about once a frame, while a grab always shows the picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <random>
#include <vector>

#include "shared/dialogs/drawing.h"

using namespace qor;

namespace {

constexpr int kW = 64;
constexpr int kH = 48;

// A surface in pixels that keeps the areas its drawings reported.
class RecordingSurface : public DrawingSurface {
 public:
  RecordingSurface() {
    resize_picture(kW, kH);
    set_scale(0, 0, kW, kH);
  }
  void picture_changed() override { areas.push_back(picture().rect()); }
  void area_changed(const QRect& px) override { areas.push_back(px); }
  std::vector<QRect> areas;
};

// The line as a painter draws it, the way drawing did before thin lines were filled.
void painter_line(QImage& image, QPoint a, QPoint b, std::int32_t colour) {
  QPainter p(&image);
  QPen pen(qcolor_of(colour));
  pen.setWidth(1);
  pen.setCapStyle(Qt::SquareCap);
  p.setPen(pen);
  p.drawLine(a, b);
}

int px(double v) { return static_cast<int>(std::floor(std::clamp(v, -1e6, 1e6))); }

struct Primitive {
  double x1, y1, x2, y2;
  double width;  // 0: a filled box
};

TEST(DrawingAreas, AreaHoldsEveryPixelDrawn) {
  const std::vector<Primitive> cases = {
      {10, 10, 20, 12, 1}, {10, 10, 20, 12, 3}, {5, 40, 50, 2, 5},    {30, 5, 31, 45, 9},
      {0, 0, 63, 47, 2},   {63, 0, 0, 47, 7},   {-20, 10, 10, 10, 4}, {60, -5, 60, 100, 6},
      {32, 24, 32, 24, 8}, {40, 40, 90, 90, 3}, {2, 2, 2, 30, 1},     {-1e7, 20, 1e7, 21, 2},
      {10, 10, 20, 20, 0}, {50, 40, 45, 30, 0}, {-5, -5, 3, 200, 0},  {70, 10, 90, 20, 0},
  };
  std::int32_t colour = 0x102030;
  for (const Primitive& c : cases) {
    RecordingSurface s;
    s.clear();
    s.areas.clear();
    const QImage before = s.picture().copy();
    colour += 0x050301;
    if (c.width > 0) {
      draw_line(s, c.x1, c.y1, c.x2, c.y2, colour, c.width);
    } else {
      draw_box_filled(s, c.x1, c.y1, c.x2, c.y2, colour);
    }
    QRegion marked;
    for (const QRect& r : s.areas) marked += r;
    int changed = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        if (s.picture().pixel(x, y) == before.pixel(x, y)) continue;
        ++changed;
        EXPECT_TRUE(marked.contains(QPoint(x, y))) << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << ","
                                                   << c.y2 << ") w" << c.width << " pixel " << x << "," << y;
      }
    }
    // the area stays near the drawing: the ends, the pen and a small margin
    const int reach = c.width > 0 ? line_width_px(c.width) + 2 : 0;
    const QRect near = QRect(QPoint(std::min(px(c.x1), px(c.x2)), std::min(px(c.y1), px(c.y2))),
                             QPoint(std::max(px(c.x1), px(c.x2)), std::max(px(c.y1), px(c.y2))))
                           .adjusted(-reach, -reach, reach, reach);
    EXPECT_TRUE(near.contains(marked.boundingRect()) || marked.isEmpty()) << c.x1 << "," << c.y1;
    EXPECT_EQ(changed == 0, marked.isEmpty()) << "nothing drawn, nothing marked: " << c.x1 << "," << c.y1;
  }
}

TEST(DrawingAreas, ThinStraightLinesAndBoxesAreWhatAPainterDraws) {
  std::mt19937 rng(20261215);
  std::uniform_int_distribution<int> coord(-30, 100);
  std::uniform_int_distribution<int> kind(0, 9);
  RecordingSurface s;
  s.clear();
  QImage expected = s.picture().copy();
  std::int32_t colour = 0;
  for (int i = 0; i < 600; ++i) {
    colour = (colour + 0x0B1D2F) & 0xFFFFFF;
    int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    const int k = kind(rng);
    if (k == 9) {  // far outside: the coordinates are clamped
      x1 = -50000000;
      x2 = 50000000;
    }
    if (k <= 3 || k == 9) y2 = y1;  // level
    if (k >= 4 && k <= 6) x2 = x1;  // upright
    if (k == 7) {
      x2 = x1;
      y2 = y1;
    }
    if (k == 8) {
      draw_box_filled(s, x1, y1, x2, y2, colour);
      QPainter p(&expected);
      p.fillRect(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)))
                     .intersected(expected.rect().adjusted(-1, -1, 1, 1)),
                 qcolor_of(colour));
    } else {
      draw_line(s, x1, y1, x2, y2, colour, 1);
      painter_line(expected, QPoint(px(x1), px(y1)), QPoint(px(x2), px(y2)), colour);
    }
    ASSERT_EQ(s.picture(), expected) << "step " << i << ": (" << x1 << "," << y1 << ")-(" << x2 << "," << y2
                                     << ") kind " << k;
  }
}

// A picture box that keeps what it was asked to paint.
class CountingBox : public PictureBox {
 public:
  int paints = 0;
  QRegion painted;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    painted += event->region();
    PictureBox::paintEvent(event);
  }
};

void pump_for(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Shows a 400 by 200 box in a pixel scale and forgets its first paints.
void show_counted(CountingBox& box) {
  box.resize(400, 200);
  box.set_scale(0, 0, 400, 200);
  box.show();
  pump_for(60);
  ASSERT_GT(box.paints, 0) << "the shown box was never painted";
  box.paints = 0;
  box.painted = QRegion();
}

TEST(DrawingAreas, BoxRepaintsTheChangedStripAtMostOnceAFrame) {
  CountingBox box;
  show_counted(box);

  // a sample's worth of chart per pass, with the window's events pumped between, for about 10 ms
  QElapsedTimer t;
  t.start();
  int passes = 0;
  for (int x = 100; x < 140 && t.elapsed() < 10; ++x, ++passes) {
    draw_box_filled(box, x + 1, 0, x + 2, 199, 0xFFFFFF);
    draw_line(box, x + 3, 0, x + 3, 199, 0x0000FF, 1);
    draw_line(box, x, 90, x + 1, 95, 0, 1);
    QApplication::processEvents();
  }
  pump_for(60);
  ASSERT_GT(passes, 5);
  EXPECT_GE(box.paints, 1);
  EXPECT_LE(box.paints, 4) << "for " << passes << " passes";
  const QRect strip = box.painted.boundingRect();
  EXPECT_GE(strip.left(), 95);
  EXPECT_LE(strip.right(), 100 + passes + 3 + 5);
  EXPECT_EQ(strip.top(), 0);
  EXPECT_EQ(strip.bottom(), 199);

  // a grab before the box got round to repainting shows the new drawing
  draw_box_filled(box, 300, 20, 320, 40, 0x00FF00);
  const QImage shot = box.grab().toImage();
  EXPECT_EQ(shot.pixel(310, 30), qRgb(0, 255, 0));
  EXPECT_EQ(shot.pixel(102 + passes, 10), qRgb(255, 0, 0));  // the last cursor line
  EXPECT_EQ(shot.convertToFormat(QImage::Format_RGB32), box.picture());
}

// A sweep starting again at the left while its end at the right is still to
// be shown: both are painted in the one frame, the width between them is not.
TEST(DrawingAreas, ChangesFarApartInOneFrameArePaintedWithoutTheWidthBetween) {
  CountingBox box;
  show_counted(box);
  for (int x = 380; x < 396; ++x) draw_line(box, x, 0, x, 199, 0x0000FF, 1);
  for (int x = 0; x < 8; ++x) draw_line(box, x, 50, x + 1, 60, 0, 1);
  pump_for(60);
  EXPECT_LE(box.paints, 2);
  EXPECT_TRUE(box.painted.contains(QRect(380, 0, 16, 200)));
  EXPECT_TRUE(box.painted.contains(QRect(0, 50, 9, 11)));
  EXPECT_FALSE(box.painted.contains(QPoint(200, 100)));
  EXPECT_EQ(box.grab().toImage().convertToFormat(QImage::Format_RGB32), box.picture());
}

}  // namespace
