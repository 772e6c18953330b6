// The window's side of the strip chart (main/strip_chart.h): its limit boxes,
// its span and the mouse on it.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>
#include <limits>

#include "link/inst_settings.h"
#include "link/rs232.h"
#include "main/access.h"
#include "main/frm_main.h"
#include "main/settings_names.h"
#include "platform/text_qt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"

namespace qor {

namespace ms = main_settings;

namespace {

// Ties the strip chart object to the window's two limit boxes, the stored settings and the mouse.
// Typed limits and mouse zooms meet in main_apply_graph_limits, which hands both box texts to the
// chart, colours the boxes and saves the pair. While control_event_guard is on, text the code
// itself puts into the boxes is not taken for a user's edit.
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kWhite = 0xFFFFFF;

std::string box_text(const QLineEdit* box) { return platform::from_qstring(box->text()); }

// A zoomed limit on the 1-2-5 series; past the single's range it is infinite, which the box refuses.
float rounded_125(float x) {
  // Preset to infinity with the sign of x, so the result is still defined when the conversion to
  // single leaves r untouched.
  float r = std::copysign(std::numeric_limits<float>::infinity(), x);
  csng_checked(rto125(x), r);
  return r;
}

}  // namespace

void frm_main::main_add_graph_trace(std::int32_t colour, std::int16_t index, float maximum, float minimum,
                                    const std::string& unit, const std::string& name,
                                    const std::string& colour_name) {
  chart.add_trace(colour, index, maximum, minimum, unit, name, colour_name);
}

void frm_main::main_plot_graph_sample(double& value) {
  // The technical traces need all three conditions; otherwise the chart gets a null pointer and
  // plots the torque sample without them.
  const bool traces = mode_is_tech() && display_interval_ms <= 2500 && full_update;
  chart.plot_sample(value, traces ? &trace : nullptr, [this](double& second) {
    // The order of the tests matters: the switch comes first, so no extra sample is read while it
    // is off, and the leaving flags come last because they can change during the read.
    double second_time = 0;
    // a second sample read while the program is leaving is not drawn
    return techy.second_sample_on() && main_read_raw_data_word(second_time, second) &&
           !please_exit_axo_flag && !rs232_get_exit_flag();
  });
}

void frm_main::main_set_seconds_per_screen(double& seconds) {
  if (!chart.set_seconds_per_screen(seconds)) return;
  // Stored to the nearest millisecond: 1.23456 s becomes 1235, then 1.235.
  tmi_save_text_setting(ms::SEC_SETTINGS, ms::KEY_SEC_PER_SCREEN,
                        general_text(round_half_even(seconds * 1000) * 0.001));
}

void frm_main::main_apply_graph_limits() {
  // Box 0 is the upper limit and box 1 the lower, while the setting is saved as lower, then upper,
  // taken from the chart and not from the texts.
  const auto [upper_ok, lower_ok] =
      chart.apply_limit_texts(box_text(txt_graph_limits[0]), box_text(txt_graph_limits[1]));
  set_back_color(txt_graph_limits[0], upper_ok ? kWhite : kRed);
  set_back_color(txt_graph_limits[1], lower_ok ? kWhite : kRed);
  tmi_save_text_setting(ms::SEC_SETTINGS, ms::KEY_GRAPHING_LIMITS,
                        general_text_single(chart.lower()) + "," + general_text_single(chart.upper()));
}

void frm_main::txt_graph_limits_change(int /*index*/) {
  // An edit in either box applies both, so the index is not needed.
  if (!control_event_guard) main_apply_graph_limits();
}

void frm_main::pic_graph_mouse_down(std::int16_t button, std::int16_t shift, double /*x*/, double /*y*/) {
  // The comparison is exact: Ctrl with Shift together does not zoom.
  if (shift == SHIFT_CTRL || shift == SHIFT_SHIFT) {
    // a text the box refuses counts as 0
    float hi = 0;
    float lo = 0;
    to_single(box_text(txt_graph_limits[0]), hi);
    to_single(box_text(txt_graph_limits[1]), lo);
    float d = 0;
    if (button == MOUSE_LEFT) {
      // The left button doubles the span and the right one halves it, both about the centre. From
      // 10 and -10, left gives d = 10 and limits 20 and -20; right gives d = -5 and limits 5 and
      // -5. With another button d stays 0, so Shift then merely rounds the limits.
      d = (hi - lo) / 2;
    } else if (button == MOUSE_RIGHT) {
      d = -(hi - lo) / 4;
    }
    float new_hi = hi + d;
    float new_lo = lo - d;
    if (shift == SHIFT_SHIFT) {
      new_hi = rounded_125(new_hi);
      new_lo = rounded_125(new_lo);
    }
    // Without the guard the first setText would apply the new upper limit together with the old
    // lower one; the pair is applied once, below.
    control_event_guard = true;
    txt_graph_limits[0]->setText(platform::to_qstring(general_text_single(new_hi)));
    txt_graph_limits[1]->setText(platform::to_qstring(general_text_single(new_lo)));
    control_event_guard = false;
    main_apply_graph_limits();
  } else if (shift == SHIFT_ALT && mode_is_tech()) {
    chart.set_dots(!chart.dots());
    tmi_save_bool_setting(ms::SEC_SETTINGS, ms::KEY_GRAPH_WITH_DOTS, chart.dots());
    // The previous guard state is put back, so ticking the box here neither posts a command nor
    // ends a guard set elsewhere.
    const bool guard = control_event_guard;
    control_event_guard = true;
    cb_dots->setChecked(chart.dots());
    control_event_guard = guard;
  }
}

void frm_main::pic_graph_mouse_move(std::int16_t /*button*/, std::int16_t /*shift*/, double x, double y) {
  double upper = 0, lower = 0;
  // Unless both limits can be read as numbers, the label keeps its last text.
  if (!to_double(box_text(txt_graph_limits[0]), upper) || !to_double(box_text(txt_graph_limits[1]), lower))
    return;
  // Here y is a fraction of the span counted from the lower limit: with limits -10 and 10, 0.75
  // shows 5.
  lb_xy->setText(platform::to_qstring(format_pattern(x / 1000, "(0.0") + "," +
                                      format_pattern(lower + (upper - lower) * y, display_format) + ")"));
}

}  // namespace qor
