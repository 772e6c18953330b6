#pragma once
// The main window's sweeping strip chart on its picture box: x is milliseconds
// since the sweep started, y runs from 0 (lower limit) at the bottom to 1
// (upper limit) at the top. A sample past the right edge starts the sweep
// again at the left; the chart erases a cursor's width ahead of the trace.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace qor {

class PictureBox;

// One technical trace of the strip chart; y runs from minimum (0) to maximum (1).
struct TraceChannel {
  std::int32_t colour = 0;
  float last_y = 0;
  float maximum = 1;
  float minimum = 0;
  std::string unit;
  std::string name;
};

// The technical values drawn as traces beside a sample, in the traces' order.
struct TraceValues {
  float coil_power = 0;
  float coil_voltage = 0;
  float supply_voltage = 0;
  float product_x = 0;
  float duty_ratio = 0;
  float power_rate = 0;  // drawn as its frequency, 60000 / rate kHz; not drawn at 0.01 or less
  float fidelity = 0;
  float rotor_temperature = 0;
  float coil_current = 0;
};

class StripChart {
 public:
  // The picture box drawn on; set once the window's controls exist.
  void attach(PictureBox* picture) {
    pic_ = picture;
    forget_erased();
  }

  // Adds a technical trace channel and its entry of the legend.
  void add_trace(std::int32_t colour, std::int16_t index, float maximum, float minimum,
                 const std::string& unit, const std::string& name, const std::string& colour_name);
  void clear_legend() { legend_.clear(); }
  // "name(min-max unit colour)," for every trace added.
  const std::string& legend() const { return legend_; }

  // Draws one sample. traces: the technical values to draw with it, null for
  // none. second_sample: asked, after the traces, for a second sample drawn
  // grey; it gives false when there is none to draw.
  void plot_sample(double value, const TraceValues* traces,
                   const std::function<bool(double&)>& second_sample);
  // Clears the chart for a span of seconds across it (refused below 0.1 s) and
  // draws the grid's ticks for that span; false when refused.
  bool set_seconds_per_screen(double seconds);
  // The cursor is three pixels wide in the chart's scale.
  void fit_cursor();
  // The next sample restarts the sweep at the left edge.
  void restart_sweep();

  // Each text a number that a single holds sets its limit unless it equals the
  // other limit; gives whether the upper and the lower text were such numbers.
  std::pair<bool, bool> apply_limit_texts(const std::string& upper, const std::string& lower);
  void set_limits(float lower, float upper) {
    lower_ = lower;
    upper_ = upper;
  }
  float upper() const { return upper_; }
  float lower() const { return lower_; }

  bool dots() const { return dots_; }
  void set_dots(bool on) { dots_ = on; }
  void set_back_colour(std::int32_t colour) {
    back_colour_ = colour;
    forget_erased();
  }

 private:
  friend struct frm_main_test_access;
  friend struct frm_main_loop_test_access;

  void plot_trace_channel(float value, std::int16_t channel);
  // Erases the chart from x_from to x_to and draws the cursor at x_cursor, each
  // only where its pixels are not already drawn so.
  void erase_ahead(double x_from, double x_to, double x_cursor);
  // The next erase and cursor are drawn whatever the picture holds.
  void forget_erased();

  PictureBox* pic_ = nullptr;
  float upper_ = 10000;
  float lower_ = -10000;
  double sweep_origin_ = 0;
  float erased_to_ = -1;
  // Pixel columns of the last erase and of the cursor, valid while the
  // picture's serial is erased_serial_; between, only traces left of the
  // erase are drawn, so the same erase or cursor again would change nothing.
  int erased_left_px_ = 0;
  int erased_right_px_ = -1;
  int cursor_px_ = -1;
  std::uint32_t erased_serial_ = 0;
  float cursor_width_ = 0;
  float grid_interval_ = 1000;
  float next_tick_ = 1000;
  std::int32_t back_colour_ = 0xFFFFFF;
  bool dots_ = false;
  double prev_x_ = 0;
  double prev_y_ = 0;
  float prev_second_y_ = 0;
  std::string legend_;
  float trace_x_prev_ = 0;
  float trace_x_now_ = 0;
  std::array<TraceChannel, 9> channels_{};
};

}  // namespace qor
