#pragma once
// The step prompt's window. It lays itself out from the module variables of
// display_data.h when it loads; its one timer tick runs the refresh of the
// live reading until a button press is accepted, then the window unloads.
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace qor {

class frm_display_data : public QDialog {
  Q_OBJECT

 public:
  frm_display_data();

  QLabel* lb_info = nullptr;
  QLabel* lb_input = nullptr;
  QLineEdit* txt_input = nullptr;
  QLabel* lb_units2 = nullptr;
  QLabel* lb_data = nullptr;
  QLabel* lb_units = nullptr;
  std::array<QPushButton*, 5> btn_cmd{};
  QTimer* Timer1 = nullptr;  // 100 ms, one tick
  // A button press was accepted; the refresh loop ends.
  bool prompt_done = false;

  void form_load();
  // The refresh loop: one reading, then events and 50 ms, until prompt_done.
  void timer1_timer();
  void btn_cmd_click(int index);

  int font_points() const { return font_points_; }
  // Readings shown since the window loaded.
  int refresh_count() const { return refreshes_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  int font_points_ = 0;
  int refreshes_ = 0;
};

// The prompt on screen, null when none (for tests and screenshots).
frm_display_data* ddat_window();

}  // namespace qor
