#pragma once
// What the two noise-histogram windows share: their frame, the plot colours,
// the number text of their read-outs and the layout of their controls.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

class QTimer;

namespace qor {

class PictureBox;

// The frame of both windows: the controls they share, the one-tick timer that
// starts the sampling run, the filters held while it reads, and a close that
// lets the run stop after its current reading and put the filters back.
class HistogramWindow : public QDialog {
  Q_OBJECT

 public:
  QLabel* lb_count = nullptr;
  QLabel* lb_static = nullptr;
  PictureBox* pic_histy = nullptr;
  QPushButton* btn_reset = nullptr;
  std::vector<QCheckBox*> cb_cmd;
  QTimer* tmr_timer = nullptr;  // 100 ms, one tick

  std::int16_t stop_flag = 0;
  std::int32_t reset_request = 0;

  virtual void form_resize() = 0;
  // The sampling run, until the first close request.
  virtual void tmr_timer_timer() = 0;

  // Refreshes drawn so far (tests wait for them).
  int refresh_count() const { return refreshes_; }

 protected:
  HistogramWindow();
  // The instrument on its fast filter and widest filter setting for the run.
  void begin_run();
  // The filters put back and the window closed.
  void end_run();
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

  int refreshes_ = 0;

 private:
  bool unloading_ = false;
};

// 0xBBGGRR
inline constexpr std::int32_t HIST_RED = 0x0000FF;
inline constexpr std::int32_t HIST_GREEN = 0x00FF00;
inline constexpr std::int32_t HIST_GREY = 0x7F7F7F;
inline constexpr std::int32_t HIST_BLUE = 0xFF0000;

// format_number with width 6, default decimals, blank filler.
std::string hist_fmt6(double x);

// lb_count, pic_histy, lb_static, btn_reset and lb_mouse (when given) from
// the window's client size; the plot leaves room below it for the check
// boxes' rows.
void hist_layout(QWidget* window, QLabel* lb_count, QLabel* lb_static, PictureBox* pic_histy,
                 QPushButton* btn_reset, const std::vector<QCheckBox*>& cb_cmd, QLabel* lb_mouse);
// cb_cmd(0) right of Reset, (1) below (0), (2) right of (0), each sized to its caption.
void hist_place_checkboxes(QWidget* window, QPushButton* btn_reset, const std::vector<QCheckBox*>& cb_cmd);

}  // namespace qor
