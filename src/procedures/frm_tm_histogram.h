#pragma once
// The live noise histogram: raw readings one after the other, in uV/V,
// counted into a histogram that is redrawn every 50 readings with three bell
// curves (the measured deviation in grey, the highest acceptable noise in
// red, the lowest in green), a strip of the deviation's recent history in
// blue and the running statistics. While the window is open the instrument
// runs with its fast filter and its widest filter setting; both are put back
// when it closes. Readings the link gave up on are left out.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "procedures/histogram.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace qor {

class PictureBox;

inline constexpr char HIST_WINDOW_NAME[] = "frm_tm_histogram";

void hist_show();

class frm_tm_histogram : public QDialog {
  Q_OBJECT

 public:
  frm_tm_histogram();

  QLabel* lb_count = nullptr;
  QLabel* lb_static = nullptr;
  PictureBox* pic_histy = nullptr;
  QLabel* lb_mouse = nullptr;
  QPushButton* btn_reset = nullptr;
  std::vector<QCheckBox*> cb_cmd;
  QTimer* tmr_timer = nullptr;  // 100 ms, one tick

  std::int16_t stop_flag = 0;
  std::int32_t reset_request = 0;
  HistLive run;

  void form_load();
  void form_resize();
  // The sampling run, until the first close request.
  void tmr_timer_timer();
  void hist_reset();
  void hist_refresh();
  void pic_histy_mouse_move(double x_px);

  // Refreshes drawn so far (tests wait for them).
  int refresh_count() const { return refreshes_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  std::string limit_text_;
  bool unloading_ = false;
  int refreshes_ = 0;
};

}  // namespace qor
