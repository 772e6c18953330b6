#pragma once
// The RF tuning window: steps the stator's RF register in use ("OFA", or
// "OFB" when bit 0 of "OS" is set) across a band, reads the link fidelity
// "AA" (good rotor messages of 3000) at each step, plots it, and writes the
// centre of the widest run of steps that lost at most one message. Retune
// sweeps again (a step bad in any sweep stays bad), Okay keeps the result,
// Cancel puts both registers back as they were; on closing a picture of the
// window goes to the data folder as "<stator shaft>-<rotor shaft>.bmp".
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/axo_commands.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qor {

class PictureBox;

inline constexpr char TUNE_WINDOW_NAME[] = "frm_tune_rf";
inline constexpr int TUNE_MAX_STEPS = 502;
inline constexpr std::int32_t TUNE_FULL_FIDELITY = 3000;
inline constexpr std::int32_t TUNE_GOOD_FIDELITY = 2999;

void tune_show();

struct TuneBand {
  std::int32_t start = 0, stop = 0, step = 0;  // Hz
};
// The band for the main window's range mode and the "OS" and "MF" words.
TuneBand tune_band(std::int32_t tune_signal, std::int32_t os_state, std::int32_t mf_state);
// Step index of a frequency (nearest, halves to even) and back.
std::int16_t tune_freq_to_step(const TuneBand& band, double frequency);
std::int32_t tune_step_to_freq(const TuneBand& band, std::int32_t index);
// The centre of the widest run of good steps between the band's ends (the
// lower one of equal widths), a run from the band's first step included;
// -1 and half width 0 when no step is good.
std::int32_t tune_find_window(const TuneBand& band, const std::array<bool, TUNE_MAX_STEPS>& good,
                              std::int32_t& half_width);
// The sweep colour after a Retune: index - 1, 13 below 0, 10 skipped.
std::int16_t tune_next_colour(std::int16_t index);
// The palette entry as 0xBBGGRR.
std::int32_t tune_palette(std::int16_t index);
// The screenshot's path: the data folder, "/", and the file name made of the
// two shaft numbers, cleaned; a doubled separator collapsed.
std::string tune_screenshot_path(const std::string& data_dir, const std::string& stator_shaft,
                                 std::int32_t rotor_shaft);

class frm_tune_rf : public QDialog {
  Q_OBJECT

 public:
  frm_tune_rf();

  PictureBox* pic_graph = nullptr;
  QLabel* lb_rf = nullptr;
  QLabel* lb_info = nullptr;
  std::array<QLabel*, 2> lb_lim{};
  QLabel* lb_curr = nullptr;
  QLabel* lb_xy = nullptr;
  std::array<QLineEdit*, 2> txt_comment{};
  QPushButton* btn_retune = nullptr;
  QPushButton* btn_cancel = nullptr;
  QPushButton* btn_okay = nullptr;
  QTimer* Timer1 = nullptr;  // 100 ms, one tick

  TuneBand band;
  std::int16_t okay_flag = 0, cancel_flag = 0, retune_flag = 0;
  std::int32_t saved_ofa = 0, saved_ofb = 0;
  bool saved_ofa_read = false, saved_ofb_read = false;
  std::array<bool, TUNE_MAX_STEPS> step_good{};
  std::int16_t sweep_colour = 0;
  // The waits after setting a step, ms (the rotor needs them to settle on the new frequency).
  std::int32_t first_wait_ms = 600;
  std::int32_t step_wait_ms = 300;
  // What the last sweep ended with.
  bool window_found = false;
  std::int32_t written_centre = -1;
  int sweeps = 0;
  std::string screenshot_path;

  void form_load();
  void tune_layout();
  void timer1_timer();
  // One sweep; false when Cancel ended it.
  bool tune_sweep();
  void pic_graph_mouse_move(double x_px);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void write_back_saved();
  void save_window_picture();
  std::string register_name_ = axo_member(AXO_OF, 'A');
  bool unloading_ = false;
};

}  // namespace qor
