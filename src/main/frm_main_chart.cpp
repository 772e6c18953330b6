// The sweeping strip chart: x is milliseconds since the sweep started, y runs
// from 0 (lower limit) at the bottom to 1 (upper limit) at the top.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "link/inst_settings.h"
#include "link/rs232.h"
#include "main/access.h"
#include "main/frm_main.h"
#include "main/settings_names.h"
#include "platform/text_qt.h"
#include "shared/dialogs/drawing.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/timing.h"

namespace qor {

namespace ms = main_settings;

namespace {

constexpr std::int32_t kBlack = 0;
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kGrey = 0xC0C0C0;

std::string box_text(const QLineEdit* box) { return platform::from_qstring(box->text()); }

}  // namespace

void frm_main::main_add_graph_trace(std::int32_t colour, std::int16_t index, float maximum, float minimum,
                                    const std::string& unit, const std::string& name,
                                    const std::string& colour_name) {
  if (index < 0 || index >= static_cast<std::int16_t>(trace_channels.size())) return;
  TraceChannel& ch = trace_channels[index];
  ch.colour = colour;
  ch.maximum = maximum;
  ch.minimum = minimum;
  ch.unit = unit;
  ch.name = name;
  trace_legend += name + "(" + general_text_single(minimum) + "-" + general_text_single(maximum) + unit +
                  " " + colour_name + "),";
}

void frm_main::main_plot_trace_channel(float& value, std::int16_t& channel) {
  if (channel < 0 || channel >= static_cast<std::int16_t>(trace_channels.size())) return;
  TraceChannel& ch = trace_channels[channel];
  const float span = ch.maximum - ch.minimum;
  const float y = span != 0 ? (value - ch.minimum) / span : 0;
  draw_line(*pic_graph, trace_x_prev, ch.last_y, trace_x_now, y, ch.colour, 1);
  ch.last_y = y;
}

void frm_main::main_plot_graph_sample(double& value) {
  const double w = cursor_width;
  double t = ms_counter() - sweep_origin;

  double y = (value - graph_lower) / (static_cast<double>(graph_upper) - graph_lower);
  y = std::clamp(y, -32767.0, 32767.0);

  if (static_cast<float>(t) > erased_to) {
    draw_box_filled(*pic_graph, erased_to + w, 0, t + w, 1, chart_back_colour);
    draw_line(*pic_graph, t + 2 * w, 0, t + 2 * w, 1, kRed, 1);
    erased_to = static_cast<float>(t);
  } else if (t < prev_x) {
    sweep_origin = ms_counter();
    prev_x = -w;
    t = 0;
    erased_to = 0;
  }

  if (!(prev_x > t)) {
    if (mode_is_tech() && display_interval_ms <= 2500 && full_update) {
      trace_x_prev = static_cast<float>(prev_x);
      trace_x_now = static_cast<float>(t);
      float values[9] = {coil_power, coil_voltage, supply_voltage,    product_x,   duty_ratio,
                         0,          fidelity,     rotor_temperature, coil_current};
      for (std::int16_t ch = 0; ch < 9; ++ch) {
        if (ch == 5) {
          if (!(power_rate > 0.01f)) continue;
          values[5] = 60000.0f / power_rate;  // power frequency, kHz
        }
        std::int16_t channel = ch;
        main_plot_trace_channel(values[ch], channel);
      }
      double second_time = 0;
      double second = 0;
      // a second sample read while the program is leaving is not drawn
      if (second_sample_trace && main_read_raw_data_word(second_time, second) && !please_exit_axo_flag &&
          !rs232_get_exit_flag()) {
        const double y2 = (second - graph_lower) / (static_cast<double>(graph_upper) - graph_lower);
        if (dots_mode) {
          draw_line(*pic_graph, t - w, y2, t, y2, kGrey, 1);
        } else {
          draw_line(*pic_graph, prev_x, prev_second_y, t, y2, kGrey, 1);
        }
        prev_second_y = static_cast<float>(y2);
      }
    }
    if (dots_mode) {
      draw_line(*pic_graph, t - w, y, t, y, kBlack, 1);
    } else {
      draw_line(*pic_graph, prev_x, prev_y, t, y, kBlack, 1);
    }
    if (static_cast<float>(t) > next_tick) {
      draw_line(*pic_graph, next_tick, 1.0, next_tick, 0.99, kBlack, 1);
      next_tick += grid_interval;
    }
  }

  if (t < 0 || t > pic_graph->scale_width()) {
    draw_box_filled(*pic_graph, erased_to + w, 0, t + w, 1, chart_back_colour);
    pic_graph->set_scale_left(0);
    sweep_origin += t;
    erased_to = static_cast<float>(-w);
    next_tick = grid_interval;
  }

  prev_x = t;
  prev_y = y;
}

void frm_main::main_set_seconds_per_screen(double& seconds) {
  if (seconds < 0.1) return;
  pic_graph->clear();
  pic_graph->set_scale_width(seconds / 0.001);
  pic_graph->set_scale_left(0);
  if (pic_graph->picture().width() > 0) {
    cursor_width = static_cast<float>(3.0 * pic_graph->scale_width() / pic_graph->picture().width());
  }
  erased_to = -1;
  sweep_origin = ms_counter();
  tmi_save_text_setting(ms::SEC_SETTINGS, ms::KEY_SEC_PER_SCREEN,
                        general_text(round_half_even(seconds * 1000) * 0.001));

  double interval_s = 3600;
  if (seconds <= 2) {
    interval_s = 0.1;
  } else if (seconds <= 20) {
    interval_s = 1;
  } else if (seconds <= 120) {
    interval_s = 10;
  } else if (seconds <= 1200) {
    interval_s = 60;
  } else if (seconds <= 7200) {
    interval_s = 600;
  }
  grid_interval = static_cast<float>(interval_s * 1000);
  for (double x = grid_interval; x <= pic_graph->scale_width(); x += grid_interval) {
    draw_line(*pic_graph, x, 1.0, x, 0.99, kBlack, 1);
  }
  next_tick = grid_interval;
}

void frm_main::main_apply_graph_limits() {
  double v = 0;
  if (to_double(box_text(txt_graph_limits[0]), v)) {
    set_back_color(txt_graph_limits[0], kWhite);
    if (static_cast<float>(v) != graph_lower) graph_upper = static_cast<float>(v);
  } else {
    set_back_color(txt_graph_limits[0], kRed);
  }
  if (to_double(box_text(txt_graph_limits[1]), v)) {
    set_back_color(txt_graph_limits[1], kWhite);
    if (static_cast<float>(v) != graph_upper) graph_lower = static_cast<float>(v);
  } else {
    set_back_color(txt_graph_limits[1], kRed);
  }
  tmi_save_text_setting(ms::SEC_SETTINGS, ms::KEY_GRAPHING_LIMITS,
                        general_text_single(graph_lower) + "," + general_text_single(graph_upper));
}

void frm_main::txt_graph_limits_change(int /*index*/) {
  if (!control_event_guard) main_apply_graph_limits();
}

void frm_main::pic_graph_mouse_down(std::int16_t button, std::int16_t shift, double /*x*/, double /*y*/) {
  if (shift == SHIFT_CTRL || shift == SHIFT_SHIFT) {
    const float hi = static_cast<float>(cdbl(box_text(txt_graph_limits[0])));
    const float lo = static_cast<float>(cdbl(box_text(txt_graph_limits[1])));
    float d = 0;
    if (button == MOUSE_LEFT) {
      d = (hi - lo) / 2;
    } else if (button == MOUSE_RIGHT) {
      d = -(hi - lo) / 4;
    }
    float new_hi = hi + d;
    float new_lo = lo - d;
    if (shift == SHIFT_SHIFT) {
      new_hi = static_cast<float>(rto125(new_hi));
      new_lo = static_cast<float>(rto125(new_lo));
    }
    control_event_guard = true;
    txt_graph_limits[0]->setText(platform::to_qstring(general_text_single(new_hi)));
    txt_graph_limits[1]->setText(platform::to_qstring(general_text_single(new_lo)));
    control_event_guard = false;
    main_apply_graph_limits();
  } else if (shift == SHIFT_ALT && mode_is_tech()) {
    dots_mode = !dots_mode;
    tmi_save_bool_setting(ms::SEC_SETTINGS, ms::KEY_GRAPH_WITH_DOTS, dots_mode);
    const bool guard = control_event_guard;
    control_event_guard = true;
    cb_dots->setChecked(dots_mode);
    control_event_guard = guard;
  }
}

void frm_main::pic_graph_mouse_move(std::int16_t /*button*/, std::int16_t /*shift*/, double x, double y) {
  double upper = 0, lower = 0;
  if (!to_double(box_text(txt_graph_limits[0]), upper) || !to_double(box_text(txt_graph_limits[1]), lower))
    return;
  lb_xy->setText(platform::to_qstring(format_pattern(x / 1000, "(0.0") + "," +
                                      format_pattern(lower + (upper - lower) * y, display_format) + ")"));
}

}  // namespace qor
