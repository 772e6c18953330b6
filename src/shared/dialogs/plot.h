#pragma once
// X/Y plots on a picture box: the user scale is set so that the data (or the
// given limits) fill the box with Y growing upward, optionally symmetric about
// a centre, and the points are drawn as a line, boxes, crosses, bars or pixels.
// The box keeps the scale; the module keeps nothing.
#include <cstdint>
#include <vector>

#include "shared/dialogs/drawing.h"

namespace qor {

// Given as centre: no centre (the double with bits 4284B689EAC6450A).
extern const double sprite_no_centre;

enum : std::int32_t {
  sprite_line_and_boxes = 0,
  sprite_line = 1,
  sprite_boxes = 2,
  sprite_crosses = 4,
  sprite_bars = 8,
  sprite_pixels = 16,
};

// Points (X[i], Y[i]) for i = first to first + n - 1 (within the arrays).
// Equal xmin and xmax (ymin and ymax) take the range of the data. A span too
// small or too large for the box (outside 2^-23 to 32768) keeps the box's
// previous scale in that direction. colour -1 is the box's foreground.
void sprite_plot_xy(DrawingSurface& box, std::int32_t n, const std::vector<double>& x,
                    const std::vector<double>& y, double xmin, double xmax, double ymin, double ymax,
                    std::int32_t colour, std::int32_t style, std::int32_t first, double centre);
void sprite_clear(DrawingSurface& box);
// lo and hi become centre -/+ the larger of their distances from it.
void sprite_symmetric_range(double centre, double& lo, double& hi);
void sprite_draw_points(DrawingSurface& box, std::int32_t n, const std::vector<double>& x,
                        const std::vector<double>& y, std::int32_t colour, std::int32_t style,
                        std::int32_t first, double marker_size);
// Keeps a point within eight box-sizes of the visible area.
void sprite_clamp_point(const DrawingSurface& box, double x, double y, double& cx, double& cy);
// One screen pixel in the box's user units, and in twips.
double sprite_pixel_width(const DrawingSurface& box);
double sprite_pixel_height(const DrawingSurface& box);
double sprite_pixel_width_twips(const DrawingSurface& box);
double sprite_pixel_height_twips(const DrawingSurface& box);

}  // namespace qor
