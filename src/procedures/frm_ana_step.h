#pragma once
// The analog-output stepper: 33 output levels (the top of the range, +15 V
// down to -15 V in 1 V steps, the bottom of the range). Choosing one forces
// the voltage output ("AX" + code) to the converter code the technician's
// five points "ADA".."ADE" give for that voltage and, on I/O boards above
// version 48, the frequency output ("FX" + divisor of the 60 MHz clock) to a
// matching frequency. Exit releases both ("AX-1", "FX-1").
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

inline constexpr char AST_WINDOW_NAME[] = "frm_ana_step";
inline constexpr int AST_LEVELS = 33;
inline constexpr double AST_CLOCK_HZ = 60000000.0;

void ast_show();

// Volts of level i (1 to 31): 16 - i.
double ast_level_volts(int i);
// The converter code of level i from the five points' codes at +10, +5, 0,
// -5 and -10 V: 655360 for the top level, 0 for the bottom, else the line
// through the two points around the level (the outer lines extended).
std::int32_t ast_level_code(int i, const std::array<std::int32_t, 5>& codes);
// The frequency-output divisor of level i: (32 - i) x 2 kHz (60 MHz / 32767
// for the bottom level), the divisor whose frequency lies nearer.
std::int32_t ast_level_divisor(int i);
// The option's caption; with the frequency also " or " and the frequency in kHz.
std::string ast_level_caption(int i, bool with_frequency, std::int32_t divisor);

class frm_ana_step : public QDialog {
  Q_OBJECT

 public:
  frm_ana_step();

  std::array<std::int32_t, AST_LEVELS> ast_dac{};
  std::array<std::int32_t, AST_LEVELS> ast_divisor{};
  bool ast_has_freq = false;
  bool ast_resizing = false;

  QGroupBox* Frame1 = nullptr;
  std::vector<QRadioButton*> rb_val;
  QPushButton* btn_exit = nullptr;
  QLabel* lb_info = nullptr;
  QTimer* Timer1 = nullptr;  // 50 ms, one tick

  void form_load();
  void timer1_timer();
  void rb_val_click(int index);
  void btn_exit_click();
  void form_resize();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  bool unloading_ = false;
  double option_height_ = 0;  // twips
};

}  // namespace qor
