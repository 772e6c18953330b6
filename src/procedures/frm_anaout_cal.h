#pragma once
// The analog-output calibration window: trims the voltage output at its five
// points (+10, +5, 0, -5, -10 V) while the operator watches a voltmeter. Each
// step changes one point's value (the user's tweak "AC<x>" or the
// technician's converter value "AD<x>", by the main window's prefix), forces
// the output to the resulting converter code ("AX" + tweak + converter value,
// deci-DAC 0 to 655350) and lists the five values. Cancel writes back the
// values read when the window opened; Exit and closing keep the new ones;
// both release the forced output ("AX-1"). Nothing is committed here.
//
// Buttons only set aoc_state; the one timer tick runs the state loop that
// executes it, for the window's life.
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace qor {

inline constexpr char AOC_WINDOW_NAME[] = "frm_anaout_cal";
inline constexpr std::int32_t AOC_CODE_MAX = 655350;  // deci-DAC
inline constexpr std::int32_t AOC_CODE_MIDDLE = 327680;
inline constexpr int AOC_POINTS = 5;
inline constexpr int AOC_STEPS = 12;

// Shows the window modally through the prompts seam.
void aoc_show();

// The step sizes in deci-DAC: mv(i) x (ada - adc) / 10000 to the nearest whole
// number (halves to even), then index 5 := +1 and index 6 := -1.
std::array<std::int32_t, AOC_STEPS + 1> aoc_dac_steps(const std::array<float, AOC_STEPS>& mv, double ada,
                                                      double adc);
// The point's new value after a step: value + delta, at most 655350 (the top of
// the converter's range); a negative value passes, as a tweak may be one.
std::int32_t aoc_limit_value(std::int32_t value, std::int64_t delta);

class frm_anaout_cal : public QDialog {
  Q_OBJECT

 public:
  frm_anaout_cal();

  // 0 idle, 20 + i step by step i, 40 + i select point i, 60 leave, 80 cancel.
  std::int32_t aoc_state = 0;
  std::array<float, AOC_STEPS> aoc_step_mv{};
  std::array<std::int32_t, AOC_STEPS + 1> aoc_step_dac{};
  std::array<std::int32_t, AOC_POINTS> aoc_saved{};
  // Whether each saved value was read; Cancel writes back only those.
  std::array<bool, AOC_POINTS> aoc_saved_read{};

  QGroupBox* fr_choice = nullptr;
  std::vector<QRadioButton*> rb_volts;
  std::vector<QPushButton*> btn_ch;
  QPushButton* btn_cancel = nullptr;
  QPushButton* btn_exit = nullptr;
  QLabel* lb_info = nullptr;
  QTimer* Timer1 = nullptr;  // 100 ms, one tick

  void form_load();
  // The state loop; ends by releasing the output and closing the window.
  void timer1_timer();
  // True while the state loop runs (tests wait for it).
  bool loop_running() const { return loop_running_; }

  std::int32_t aoc_selected_point() const;
  void aoc_compute_dac_steps();
  void aoc_step_point(std::int32_t delta, std::int32_t point);
  double aoc_text_height(const std::string& text, QWidget* control);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  bool loop_running_ = false;
  bool unloading_ = false;
};

}  // namespace qor
