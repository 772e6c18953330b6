#pragma once
// The rolling noise histogram: the last 1000 raw readings (uV/V) in a ring;
// every 30 readings their statistics, 101 buckets over the mean +-3 standard
// deviations and the three bell curves of the live histogram are drawn
// again, with the refresh rate, and lb_static turns blue or red when the
// deviation lies below or above the instrument's acceptable noise. The fast
// filter and the widest filter setting hold while the window is open.
#include <cstdint>
#include <string>
#include <vector>

#include "procedures/histogram.h"
#include "procedures/histogram_window.h"

namespace qor {

inline constexpr char HISTX_WINDOW_NAME[] = "frm_tm_histogramx";

void histx_show();

class frm_tm_histogramx : public HistogramWindow {
  Q_OBJECT

 public:
  frm_tm_histogramx();

  HistRolling run;
  double last_refresh_ms = 0;
  std::string rate_text;

  void form_load();
  void form_resize() override;
  void tmr_timer_timer() override;
  void histx_refresh();
  void histx_show_stats(const RunningStats& stats, std::int16_t peak_bucket, double peak_value,
                        std::int32_t peak_count);
};

}  // namespace qor
