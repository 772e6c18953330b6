/*
 * Draws samples as a line that sweeps across a picture box, with the limits scaled to 0 and 1. The
 * clock places each sample: its x is the millisecond counter less the sweep origin, so the sweep
 * is restarted by moving that origin. plot_sample clears a strip ahead, draws the technical
 * traces, the second sample and the main one, and then deals with the right edge. A picture has to
 * be attached before anything is drawn.
 */
#include "main/strip_chart.h"

#include <algorithm>

#include "shared/dialogs/drawing.h"
#include "shared/runtime.h"
#include "shared/timing.h"

namespace qor {

namespace {

constexpr std::int32_t kBlack = 0;
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kGrey = 0xC0C0C0;

}  // namespace

void StripChart::add_trace(std::int32_t colour, std::int16_t index, float maximum, float minimum,
                           const std::string& unit, const std::string& name, const std::string& colour_name) {
  if (index < 0 || index >= static_cast<std::int16_t>(channels_.size())) return;
  TraceChannel& ch = channels_[index];
  ch.colour = colour;
  ch.maximum = maximum;
  ch.minimum = minimum;
  ch.unit = unit;
  ch.name = name;
  // The legend only grows here: adding an index a second time replaces its channel but leaves two
  // entries unless clear_legend runs first.
  legend_ += name + "(" + general_text_single(minimum) + "-" + general_text_single(maximum) + unit + " " +
             colour_name + "),";
}

void StripChart::plot_trace_channel(float value, std::int16_t channel) {
  TraceChannel& ch = channels_[channel];
  const float span = ch.maximum - ch.minimum;
  const float y = span != 0 ? (value - ch.minimum) / span : 0;
  draw_line(*pic_, trace_x_prev_, ch.last_y, trace_x_now_, y, ch.colour, 1);
  ch.last_y = y;
}

void StripChart::forget_erased() {
  // A serial one below the present one cannot match it, so erase_ahead takes its record as void.
  if (pic_) erased_serial_ = pic_->picture_serial() - 1;
}

void StripChart::erase_ahead(double x_from, double x_to, double x_cursor) {
  pic_->sync_size();
  const int left = pic_->px_column(x_from);
  const int right = pic_->px_column(x_to);
  const int cursor = pic_->px_column(x_cursor);
  const bool known = erased_serial_ == pic_->picture_serial();
  bool erased = false;
  if (!known || left < erased_left_px_ || right > erased_right_px_) {
    draw_box_filled(*pic_, x_from, 0, x_to, 1, back_colour_);
    erased_left_px_ = std::min(left, right);
    erased_right_px_ = std::max(left, right);
    erased = true;
  }
  if (!known || erased || cursor != cursor_px_) {
    draw_line(*pic_, x_cursor, 0, x_cursor, 1, kRed, 1);
    cursor_px_ = cursor;
  }
  // the drawing itself may have brought the picture to its control's size
  erased_serial_ = pic_->picture_serial();
}

void StripChart::plot_sample(double value, const TraceValues* traces,
                             const std::function<bool(double&)>& second_sample) {
  const double w = cursor_width_;
  double t = ms_counter() - sweep_origin_;

  double y = (value - lower_) / (static_cast<double>(upper_) - lower_);
  y = std::clamp(y, -32767.0, 32767.0);

  if (static_cast<float>(t) > erased_to_) {
    // Clears just the newly needed strip: with a cursor width of 30, going from 100 to 110 clears
    // 130 to 140 and puts the cursor at 170.
    erase_ahead(erased_to_ + w, t + w, t + 2 * w);
    erased_to_ = static_cast<float>(t);
  } else if (t < prev_x_) {
    // A sample left of the previous one starts a new sweep at the present time. The previous x
    // goes one cursor width outside the left edge, so the first segment does not cross the chart.
    sweep_origin_ = ms_counter();
    prev_x_ = -w;
    t = 0;
    erased_to_ = 0;
    forget_erased();
  }

  // After a pass over the right edge, prev_x_ still lies beyond the chart while t is near 0. That
  // sample is skipped, as it would draw a line back across the whole chart.
  if (!(prev_x_ > t)) {
    if (traces) {
      trace_x_prev_ = static_cast<float>(prev_x_);
      trace_x_now_ = static_cast<float>(t);
      const TraceValues& v = *traces;
      const float values[9] = {v.coil_power, v.coil_voltage,      v.supply_voltage,
                               v.product_x,  v.duty_ratio,        0,
                               v.fidelity,   v.rotor_temperature, v.coil_current};
      for (std::int16_t ch = 0; ch < 9; ++ch) {
        if (ch == 5) {
          // A skipped channel keeps its last_y, from which its next line starts. A rate of 512 is
          // drawn as 117.19 kHz.
          if (!(v.power_rate > 0.01f)) continue;
          plot_trace_channel(60000.0f / v.power_rate, ch);  // power frequency, kHz
        } else {
          plot_trace_channel(values[ch], ch);
        }
      }
      double second = 0;
      if (second_sample && second_sample(second)) {
        const double y2 = (second - lower_) / (static_cast<double>(upper_) - lower_);
        if (dots_) {
          draw_line(*pic_, t - w, y2, t, y2, kGrey, 1);
        } else {
          draw_line(*pic_, prev_x_, prev_second_y_, t, y2, kGrey, 1);
        }
        prev_second_y_ = static_cast<float>(y2);
      }
    }
    if (dots_) {
      draw_line(*pic_, t - w, y, t, y, kBlack, 1);
    } else {
      draw_line(*pic_, prev_x_, prev_y_, t, y, kBlack, 1);
    }
    // The erase ahead of the trace wiped this grid tick, so it is drawn again once the sweep has
    // passed it.
    if (static_cast<float>(t) > next_tick_) {
      draw_line(*pic_, next_tick_, 1.0, next_tick_, 0.99, kBlack, 1);
      next_tick_ += grid_interval_;
    }
  }

  if (t < 0 || t > pic_->scale_width()) {
    draw_box_filled(*pic_, erased_to_ + w, 0, t + w, 1, back_colour_);
    pic_->set_scale_left(0);
    // Makes this sample's time the new zero; with erased_to_ at -w, the next erase then begins
    // exactly at the left edge.
    sweep_origin_ += t;
    erased_to_ = static_cast<float>(-w);
    next_tick_ = grid_interval_;
    forget_erased();
  }

  prev_x_ = t;
  prev_y_ = y;
}

bool StripChart::set_seconds_per_screen(double seconds) {
  if (seconds < 0.1) return false;
  pic_->clear();
  pic_->set_scale_width(seconds / 0.001);
  pic_->set_scale_left(0);
  fit_cursor();
  erased_to_ = -1;
  forget_erased();
  sweep_origin_ = ms_counter();

  double interval_s = 3600;
  // The steps keep spans of up to two hours at 20 ticks or fewer: 60 s gets one every 10 s, so 6.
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
  grid_interval_ = static_cast<float>(interval_s * 1000);
  for (double x = grid_interval_; x <= pic_->scale_width(); x += grid_interval_) {
    draw_line(*pic_, x, 1.0, x, 0.99, kBlack, 1);
  }
  next_tick_ = grid_interval_;
  return true;
}

void StripChart::fit_cursor() {
  // A picture without width would divide by zero, so the earlier cursor width stays. 60000 ms
  // across 600 pixels gives a cursor of 300 ms.
  if (pic_->picture().width() > 0) {
    cursor_width_ = static_cast<float>(3.0 * pic_->scale_width() / pic_->picture().width());
  }
  forget_erased();
}

void StripChart::restart_sweep() {
  // a sweep origin two chart widths ahead puts the next sample before the
  // previous one, which restarts the sweep at the left edge
  sweep_origin_ += 2 * pic_->width_twips();
  pic_->clear();
  pic_->picture_changed();
}

std::pair<bool, bool> StripChart::apply_limit_texts(const std::string& upper, const std::string& lower) {
  float v = 0;
  const bool upper_ok = to_single(upper, v);
  if (upper_ok && v != lower_) upper_ = v;
  const bool lower_ok = to_single(lower, v);
  // Compared with the upper limit just set: from 0 and 10, the texts "20" for upper and "10" for
  // lower are both taken.
  if (lower_ok && v != upper_) lower_ = v;
  return {upper_ok, lower_ok};
}

}  // namespace qor
