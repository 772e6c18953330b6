/*
 * Scales a drawing surface to X/Y data and draws the points in the chosen style. sprite_plot_xy
 * settles both ranges, sets the surface's scale and passes the points to sprite_draw_points, which
 * clamps them and sizes its markers in pixels converted to user units. That drawing relies on the
 * scale already set, so a direct call to it uses whatever scale the box has.
 */
#include "shared/dialogs/plot.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/screen.h"
#include "shared/numlib.h"

namespace qor {

const double sprite_no_centre = std::bit_cast<double>(std::uint64_t{0x4284B689EAC6450AULL});

namespace {

constexpr double min_span = 1.1920928955078125e-07;  // 2^-23
constexpr double max_span = 32768;

// The sign is ignored because an upward Y axis has a negative height. A NaN fails both comparisons
// and is refused.
bool usable_span(double s) { return std::fabs(s) > min_span && std::fabs(s) < max_span; }

// With a negative height t - 8 * h is the larger bound, so the two are put in order first.
double clamp_ordered(double v, double a, double b) { return clip2(v, std::min(a, b), std::max(a, b)); }

}  // namespace

// Centre 2 with the range 1 to 5 has distances 1 and 3, which gives -1 to 5.
void sprite_symmetric_range(double centre, double& lo, double& hi) {
  const double dl = std::fabs(lo - centre);
  const double dh = std::fabs(hi - centre);
  const double d = dl >= dh ? dl : dh;
  lo = centre - d;
  hi = centre + d;
}

// An inch has 1440 twips, so a pixel is 15 twips at 96 dpi.
double sprite_pixel_width_twips(const DrawingSurface&) { return 1440.0 / platform::logical_dpi(); }
double sprite_pixel_height_twips(const DrawingSurface&) { return 1440.0 / platform::logical_dpi(); }

double sprite_pixel_width(const DrawingSurface& box) {
  // The lower limit of 1 avoids a division by zero while the box has no width.
  return box.scale_width() / std::max(1, box.wanted_size().width());
}

double sprite_pixel_height(const DrawingSurface& box) {
  return box.scale_height() / std::max(1, box.wanted_size().height());
}

void sprite_clamp_point(const DrawingSurface& box, double x, double y, double& cx, double& cy) {
  const double l = box.scale_left(), w = box.scale_width(), t = box.scale_top(), h = box.scale_height();
  // A visible range of 0 to 10 lets x run from -80 to 90.
  cx = clamp_ordered(x, l - 8 * w, l + 9 * w);
  cy = clamp_ordered(y, t - 8 * h, t + 9 * h);
}

void sprite_clear(DrawingSurface& box) { box.clear(); }

void sprite_draw_points(DrawingSurface& box, std::int32_t n, const std::vector<double>& x,
                        const std::vector<double>& y, std::int32_t colour, std::int32_t style,
                        std::int32_t first, double marker_size) {
  if (n < 1 || first < 0) return;
  const std::size_t begin = static_cast<std::size_t>(first);
  // The shorter array sets the limit: first 2 and n 5 with 4 values draw only points 2 and 3.
  const std::size_t end = std::min({x.size(), y.size(), begin + static_cast<std::size_t>(n)});
  if (begin >= end) return;
  const double pw = sprite_pixel_width(box), ph = sprite_pixel_height(box);
  std::vector<double> cx(end - begin), cy(end - begin);
  for (std::size_t i = begin; i < end; ++i) sprite_clamp_point(box, x[i], y[i], cx[i - begin], cy[i - begin]);

  if (style == sprite_line_and_boxes || style == sprite_line) {
    // The zero-length line puts the start on the first point, from which draw_line_to goes on.
    draw_line(box, cx[0], cy[0], cx[0], cy[0], colour, 1);
    for (std::size_t k = 1; k < cx.size(); ++k) draw_line_to(box, cx[k], cy[k], colour, 1);
  }
  const double bottom = box.scale_top() + box.scale_height();
  for (std::size_t k = 0; k < cx.size(); ++k) {
    const double px = cx[k], py = cy[k];
    switch (style) {
      case sprite_line_and_boxes:
      case sprite_boxes:
        draw_box_filled(box, px - pw, py - ph, px + pw, py + ph, colour);
        break;
      case sprite_crosses:
        draw_line(box, px, py - ph * marker_size, px, py + ph * (marker_size + 1), colour, 1);
        draw_line(box, px - pw * marker_size, py, px + pw * (marker_size + 1), py, colour, 1);
        break;
      case sprite_bars:
        draw_box_filled(box, px - pw, bottom, px + pw, py, colour);
        break;
      case sprite_pixels:
        draw_box_filled(box, px, py, px, py, colour);
        break;
      default:
        break;
    }
  }
}

void sprite_plot_xy(DrawingSurface& box, std::int32_t n, const std::vector<double>& x,
                    const std::vector<double>& y, double xmin, double xmax, double ymin, double ymax,
                    std::int32_t colour, std::int32_t style, std::int32_t first, double centre) {
  std::int32_t imin = 0, imax = 0;
  double xlo = xmin, xhi = xmax;
  if (xmin == xmax) array_minmax(n, x, xlo, xhi, imin, imax, first);
  double ylo = ymin, yhi = ymax;
  if (ymin == ymax) array_minmax(n, y, ylo, yhi, imin, imax, first);
  // Comparing bits means only this exact pattern turns centring off; 0 is a valid centre.
  if (std::bit_cast<std::uint64_t>(centre) != std::bit_cast<std::uint64_t>(sprite_no_centre)) {
    sprite_symmetric_range(centre, ylo, yhi);
  }
  box.sync_size();
  double left = xlo, top = yhi;
  double width = box.scale_width(), height = box.scale_height();
  // ylo - yhi is negative, which makes Y grow upward. The factor adds one pixel's share: 100
  // pixels and a range of 0 to 10 give -10.1.
  const double h = (1 + sprite_pixel_height_twips(box) / box.height_twips()) * (ylo - yhi);
  // Data that are all equal give a span of 0, so the old height stays while the origin still moves
  // to the new top.
  if (usable_span(h)) height = h;
  const double w = (1 + sprite_pixel_width_twips(box) / box.width_twips()) * (xhi - xlo);
  if (usable_span(w)) width = w;
  box.set_scale(left, top, width, height);
  sprite_draw_points(box, n, x, y, colour, style, first, 3);
}

}  // namespace qor
