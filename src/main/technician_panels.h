#pragma once
// The main window's technician surface: the rotor and power panels, the
// technician's buttons beside the chart, and what they keep between refreshes
// (the rotor's message counter, the technician summary and its periodic log,
// the chart's second-sample switch, the Signal-RF range mode). The window
// makes the controls among its own, lays them out and shows them at
// technician level; the panels talk to the instrument through
// link/axo_window.h.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "main/strip_chart.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace qor {

struct AxoDataWords;

// What the panels' refresh reads of the window around them and shows on it.
class TechnicianHost {
 public:
  // CAL buttons by the rotor's shunt bits: 3 "+CAL", 1 "-CAL", else "0CAL" green.
  virtual void main_light_shunt_buttons(std::int32_t bits) = 0;
  // The degree-C toggle of the Units menu.
  virtual bool deg_c_ticked() const = 0;
  // A temperature in degrees F as the window shows it (value becomes the shown number).
  virtual std::string main_format_rotor_temperature(float& value, bool is_difference) const = 0;
  virtual void show_rotor_temperature(const std::string& caption) = 0;
  // An "AI*" reply other than empty: the scaling read again and the range captions.
  virtual void show_output_range(const std::string& reply) = 0;
  // lb_data in the button-face colour while the rotor's messages arrive, red when they stopped.
  virtual void show_rotor_data_fresh(bool fresh) = 0;
  virtual std::string main_check_shaft_numbers() = 0;
  // The window is leaving: long exchanges stop asking.
  virtual bool leaving() const = 0;

 protected:
  ~TechnicianHost() = default;
};

class TechnicianPanels {
 public:
  // Made and placed by the window (frm_main_create.cpp, frm_main_layout.cpp).
  struct Controls {
    QLabel* lb_techy_rotor_config = nullptr;  // the rotor panel
    QLabel* lb_techy_other = nullptr;         // the power panel
    std::array<QPushButton*, 5> btn_pwm{};    // rate, 117.19 kHz, duty, duty 0, automatic duty
    QCheckBox* cb_preserve_duty = nullptr;    // "Fixed %"
    std::array<QPushButton*, 2> btn_ofb{};    // RF frequency steps
    QPushButton* btn_os = nullptr;            // the RF register in use
    QPushButton* btn_ruxa = nullptr;          // the periodic technician log
    QPushButton* btn_shift_zero = nullptr;
    QPushButton* btn_pwc = nullptr;  // the supply compensation's next point
  };
  Controls ui;

  // At technician level on a full display refresh: the rotor and power panels,
  // the CAL buttons by the rotor's shunt state, the rotor temperature label,
  // the range captions, the stale-data mark on lb_data, the technical values of
  // the chart's traces and the technician summary. fraction: the sample as a
  // fraction of full scale; new_data is set when the rotor's message counter
  // moved, left as it was when "RB" cannot be read. Gives the rotor
  // temperature text, empty when it could not be had.
  std::string main_update_techy_panels(TechnicianHost& host, double fraction, bool& new_data,
                                       TraceValues& values);
  // At engineering level n right-aligned in width and a blank; else empty text.
  static std::string main_developer_number_text(std::int32_t n, std::int32_t width);
  // The ordinary panel's look at the rotor's message counter: true when it moved.
  bool note_message_counter(std::int32_t counter);
  // One line of the panels for the technician log; empty when the coil values could not be read.
  const std::string& technician_summary() const { return summary_; }

  // The periodic technician log, switched by btn_ruxa: its first line comes on the loop's next pass.
  void btn_ruxa_click();
  void stop_periodic_log() { periodic_log_on_ = false; }
  // On a loop pass at now_ms: true when a periodic line is due (then written, and
  // periodic_log_written counts it on btn_ruxa).
  bool periodic_log_due(double now_ms);
  void periodic_log_written(double now_ms);
  // Appends a line of the summary and the extra text to "Ruxa.txt".
  void main_save_info_to_ruxa_txt(const std::string& extra) const;

  // A click on the power panel switches the chart's grey trace of a second sample.
  void toggle_second_sample() { second_sample_ = !second_sample_; }
  bool second_sample_on() const { return second_sample_; }
  // A middle click on an RF step button: the next Signal-RF range mode 0..3 and its captions.
  void next_signal_range();
  std::int32_t tune_signal() const { return tune_signal_; }

  // The level colours of the technician's controls.
  void apply_mode_colours();
  // What the rotor-power presses (main/rotor_power.cpp) show.
  bool preserve_duty_ticked() const;
  void show_preserved_duty(const std::string& text);
  void show_techy_other(const std::string& text);
  void show_power_point(const std::string& caption);
  void show_rf_register(const std::string& caption);

 private:
  friend struct frm_main_test_access;
  friend struct frm_main_loop_test_access;

  // eng: the engineering level as the refresh began.
  // The rotor panel's lines from the "RCR" words w: the link and shunt state,
  // the temperature label, the range and the message counter. Sets temperature.
  std::string rotor_status_lines(TechnicianHost& host, const std::vector<std::int32_t>& w, bool eng,
                                 bool& new_data, TraceValues& values, std::string& temperature);
  // Shows the rotor temperature on its label and gives it as text.
  std::string show_rotor_temperature(TechnicianHost& host, const std::vector<std::int32_t>& w,
                                     TraceValues& values);
  // "#VR" and "ERchk" lines from "RB"; empty text when it cannot be read.
  std::string message_counter_lines(TechnicianHost& host, bool eng, bool& new_data);
  static std::string data_word_lines(const AxoDataWords& d, double fraction, bool eng);
  // The power panel's text from "PR", "PD", "AR" and the power coefficients;
  // colours the panel and fills the coil values and the summary.
  std::string power_text(TechnicianHost& host, TraceValues& values);
  std::string coil_lines(TechnicianHost& host, const std::array<std::int16_t, 3>& c, std::int32_t rate,
                         TraceValues& values);

  std::int32_t note_colour_ = 0;  // the power panel while the duty is 0, from the first level colouring
  std::int32_t prev_message_counter_ = 0;  // rotor message counter of the last "RB" reply
  double prev_message_ms_ = 0;             // when that counter was read
  std::string summary_;
  bool periodic_log_on_ = false;
  bool periodic_log_due_ = false;  // the first line is written on the next pass
  double last_log_ms_ = 0;
  std::int32_t log_count_ = 0;
  bool second_sample_ = false;
  std::int32_t tune_signal_ = 0;  // Signal-RF range mode 0..3
};

}  // namespace qor
