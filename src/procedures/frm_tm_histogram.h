#pragma once
// The live noise histogram: raw readings one after the other, in uV/V,
// counted into a histogram that is redrawn every 50 readings with three bell
// curves (the measured deviation in grey, the highest acceptable noise in
// red, the lowest in green), a strip of the deviation's recent history in
// blue and the running statistics. While the window is open the instrument
// runs with its fast filter and its widest filter setting; both are put back
// when it closes. Readings the link gave up on are left out.
#include <cstdint>
#include <string>
#include <vector>

#include "procedures/histogram.h"
#include "procedures/histogram_window.h"

namespace qor {

inline constexpr char HIST_WINDOW_NAME[] = "frm_tm_histogram";

void hist_show();

class frm_tm_histogram : public HistogramWindow {
  Q_OBJECT

 public:
  frm_tm_histogram();

  QLabel* lb_mouse = nullptr;
  HistLive run;

  void form_load();
  void form_resize() override;
  void tmr_timer_timer() override;
  void hist_reset();
  void hist_refresh();
  void pic_histy_mouse_move(double x_px);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  std::string limit_text_;
};

}  // namespace qor
