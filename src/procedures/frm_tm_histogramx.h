#pragma once
// The rolling noise histogram: the last 1000 raw readings (uV/V) in a ring;
// every 30 readings their statistics, 101 buckets over the mean +-3 standard
// deviations and the three bell curves of the live histogram are drawn
// again, with the refresh rate, and lb_static turns blue or red when the
// deviation lies below or above the instrument's acceptable noise. The fast
// filter and the widest filter setting hold while the window is open.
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

inline constexpr char HISTX_WINDOW_NAME[] = "frm_tm_histogramx";

void histx_show();

class frm_tm_histogramx : public QDialog {
  Q_OBJECT

 public:
  frm_tm_histogramx();

  QLabel* lb_count = nullptr;
  QLabel* lb_static = nullptr;
  PictureBox* pic_histy = nullptr;
  QPushButton* btn_reset = nullptr;
  std::vector<QCheckBox*> cb_cmd;
  QTimer* tmr_timer = nullptr;  // 100 ms, one tick

  std::int16_t stop_flag = 0;
  std::int32_t reset_request = 0;
  HistRolling run;
  double last_refresh_ms = 0;
  std::string rate_text;

  void form_load();
  void form_resize();
  void tmr_timer_timer();
  void histx_refresh();
  void histx_show_stats(const RunningStats& stats, std::int16_t peak_bucket, double peak_value,
                        std::int32_t peak_count);

  int refresh_count() const { return refreshes_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  bool unloading_ = false;
  int refreshes_ = 0;
};

}  // namespace qor
