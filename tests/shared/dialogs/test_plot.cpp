/*
 * Checks the plotting helpers on a small picture held in memory. A plot first sets the surface's
 * scale, from the data or from given limits, then clamps the points and draws them in the chosen
 * style. The scale stays on the surface between plots, which the case of equal points depends on.
 * Drawing is judged by reading pixels back.
 */
#include <gtest/gtest.h>

#include <bit>

#include "shared/dialogs/plot.h"

using namespace qor;

namespace {

// A white picture of 200 by 100 pixels. The background colour is set before clear, which paints
// with it.
struct Box : DrawingSurface {
  Box() {
    resize_picture(200, 100);
    back_color = 0xFFFFFF;
    clear();
  }
  // Counts the pixels that are not white, so any drawing colour counts as ink except white itself.
  int inked() {
    int n = 0;
    for (int y = 0; y < picture().height(); ++y) {
      for (int x = 0; x < picture().width(); ++x) n += picture().pixelColor(x, y) != QColor(255, 255, 255);
    }
    return n;
  }
};

}  // namespace

TEST(Plot, NoCentreMarker) {
  // The marker is an ordinary double that means "no centre", so its exact bits are pinned; the
  // decimal value below is an approximation.
  EXPECT_EQ(std::bit_cast<std::uint64_t>(sprite_no_centre), 0x4284B689EAC6450AULL);
  EXPECT_NEAR(sprite_no_centre, 2846778808520.63, 0.01);
  double lo = 2, hi = 5;
  // The larger distance from the centre is used on both sides: 2 and 5 around 0 give -5 to 5.
  // Around 1, the distances of -3 and 3 are 4 and 2, which gives -3 to 5.
  sprite_symmetric_range(0, lo, hi);
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 5);
  lo = -3, hi = 3;
  sprite_symmetric_range(1, lo, hi);
  EXPECT_EQ(lo, -3);
  EXPECT_EQ(hi, 5);
}

TEST(Plot, ScaleFollowsDataOrLimits) {
  Box box;
  const std::vector<double> x{10, 11, 12, 13}, y{2, 5, 3, 4};
  // The span is stretched by one pixel, here a hundredth of the height, so the outermost point
  // still falls inside the picture.
  const double grow_y = 1 + sprite_pixel_height_twips(box) / box.height_twips();
  const double grow_x = 1 + sprite_pixel_width_twips(box) / box.width_twips();
  sprite_plot_xy(box, 4, x, y, 0, 0, 0, 0, 0, sprite_line, 0, sprite_no_centre);
  EXPECT_DOUBLE_EQ(box.scale_left(), 10);
  EXPECT_DOUBLE_EQ(box.scale_top(), 5);
  EXPECT_DOUBLE_EQ(box.scale_width(), 3 * grow_x);
  // The height is negative because the scale starts at the largest y, at the top, and runs down.
  EXPECT_DOUBLE_EQ(box.scale_height(), -3 * grow_y);

  // Limits of zero mean that the data decides. With a centre of 0, the y values from 2 to 5 widen
  // to -5 to 5, a span of 10.
  sprite_plot_xy(box, 4, x, y, 0, 0, 0, 0, 0, sprite_line, 0, 0.0);
  EXPECT_DOUBLE_EQ(box.scale_top(), 5);
  EXPECT_DOUBLE_EQ(box.scale_height(), -10 * grow_y);

  sprite_plot_xy(box, 2, x, y, -100, 100, 0, 1, 0, sprite_line, 2, sprite_no_centre);
  EXPECT_DOUBLE_EQ(box.scale_left(), -100);
  EXPECT_DOUBLE_EQ(box.scale_top(), 1);
  EXPECT_DOUBLE_EQ(box.scale_width(), 200 * grow_x);

  // all points equal: the spans are kept, the origin moves
  const double w = box.scale_width(), h = box.scale_height();
  const std::vector<double> same{7, 7, 7};
  sprite_plot_xy(box, 3, same, same, 0, 0, 0, 0, 0, sprite_line, 0, sprite_no_centre);
  EXPECT_DOUBLE_EQ(box.scale_width(), w);
  EXPECT_DOUBLE_EQ(box.scale_height(), h);
  EXPECT_DOUBLE_EQ(box.scale_left(), 7);
  EXPECT_DOUBLE_EQ(box.scale_top(), 7);
}

TEST(Plot, FarPointsAreClamped) {
  Box box;
  box.set_scale(0, 10, 100, -10);
  double cx = 0, cy = 0;
  // A point may lie up to eight full spans outside the picture: from 0 - 800 to 100 + 800 across.
  // The same rule with a height of -10 gives 90 and -80 for y.
  sprite_clamp_point(box, 1e12, -1e12, cx, cy);
  EXPECT_DOUBLE_EQ(cx, 900);
  EXPECT_DOUBLE_EQ(cy, 10 + 9 * -10);
  sprite_clamp_point(box, -1e12, 1e12, cx, cy);
  EXPECT_DOUBLE_EQ(cx, -800);
  EXPECT_DOUBLE_EQ(cy, 90);
  sprite_clamp_point(box, 50, 5, cx, cy);
  EXPECT_DOUBLE_EQ(cx, 50);
  EXPECT_DOUBLE_EQ(cy, 5);
  EXPECT_DOUBLE_EQ(sprite_pixel_width(box), 0.5);
  EXPECT_DOUBLE_EQ(sprite_pixel_height(box), -0.1);
}

TEST(Plot, Styles) {
  const std::vector<double> x{0, 50, 100}, y{5, 5, 5};
  struct Case {
    std::int32_t style;
    bool ink;
  };
  int line_only = 0, line_and_boxes = 0;
  for (const Case c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, false}, Case{4, true},
                       Case{8, true}, Case{16, true}, Case{32, false}}) {
    // A new surface for each style, so the ink counted belongs to that style alone.
    Box box;
    box.set_scale(0, 10, 100, -10);
    sprite_draw_points(box, 3, x, y, 0xFF, c.style, 0, 3);
    const int ink = box.inked();
    EXPECT_EQ(ink > 0, c.ink) << c.style;
    if (c.style == 0) line_and_boxes = ink;
    if (c.style == 1) line_only = ink;
  }
  // Style 0 draws the line and the boxes, style 1 the line alone. The numbers are not bits to
  // combine: 1 and 2 both draw, 3 draws nothing.
  EXPECT_GT(line_and_boxes, line_only);

  // bars reach down to the bottom edge
  Box bars;
  bars.set_scale(0, 10, 100, -10);
  sprite_draw_points(bars, 1, {50}, {5}, 0, sprite_bars, 0, 3);
  // The point (50, 5) is at pixel 100, 50, so the bar covers the last row, while row 20 lies above
  // it and stays white.
  EXPECT_EQ(bars.picture().pixelColor(100, 99), QColor(0, 0, 0));
  EXPECT_EQ(bars.picture().pixelColor(100, 20), QColor(255, 255, 255));
  // the point range stays inside the arrays
  sprite_draw_points(bars, 10, {50}, {5}, 0, sprite_boxes, 0, 3);
  sprite_draw_points(bars, 1, {50}, {5}, 0, sprite_boxes, 4, 3);
  sprite_clear(bars);
  EXPECT_EQ(bars.inked(), 0);
}
