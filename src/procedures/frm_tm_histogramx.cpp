/*
 * Feeds raw readings one by one into the ring held by run until stop_flag is set. run.add answers
 * true when a redraw is due, and histx_refresh then recomputes the buckets, draws them with the
 * curves and leaves the figures to histx_show_stats. Resets wait in reset_request for the top of
 * the next pass, and begin_run and end_run enclose the loop.
 */
#include "procedures/frm_tm_histogramx.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "link/filters.h"
#include "link/readers.h"
#include "link/readings.h"
#include "link/tmi_record.h"
#include "platform/open_modals.h"
#include "platform/prompts.h"
#include "platform/text_qt.h"
#include "procedures/histogram_window.h"
#include "procedures/tool_window_util.h"
#include "shared/dialogs/drawing.h"
#include "shared/dialogs/layout.h"
#include "shared/dialogs/plot.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/timing.h"

namespace qor {
namespace {

// The handler only asks the loop to stop; the reading in progress is finished first and end_run
// follows.
const bool registered =
    proc_register_window<frm_tm_histogramx>(HISTX_WINDOW_NAME, [](frm_tm_histogramx& w) { w.stop_flag = 1; });

}  // namespace

void histx_show() { proc_show_form(HISTX_WINDOW_NAME); }

// A QLabel normally leaves its background to the parent; filling it lets the colour set in
// histx_refresh show.
frm_tm_histogramx::frm_tm_histogramx() { lb_static->setAutoFillBackground(true); }

void frm_tm_histogramx::form_load() {
  tmr_timer->stop();
  stop_flag = 0;
  show_checkbox(this, cb_cmd, 0);
  cb_cmd[0]->setChecked(false);
  form_resize();
  tmr_timer->start();
}

void frm_tm_histogramx::form_resize() {
  // This window has no label for the value under the mouse, hence the null.
  hist_layout(this, lb_count, lb_static, pic_histy, btn_reset, cb_cmd, nullptr);
  cb_cmd[0]->setText("Show Empty Buckets");
  hist_place_checkboxes(this, btn_reset, cb_cmd);
}

void frm_tm_histogramx::tmr_timer_timer() {
  begin_run();
  // Read once per run, so histx_refresh judges the deviation by the same limits until the loop
  // ends.
  run.max_noise = tmi_get_number(TMI_MAX_UVPV_NOISE);
  run.min_noise = tmi_get_number(TMI_MIN_UVPV_NOISE);
  sprite_clear(*pic_histy);
  run.stats = stts_new();
  reset_request = 1;
  run.reset();
  rate_text.clear();
  while (stop_flag == 0) {
    if (reset_request != 0) {
      reset_request = 0;
      run.reset();
    }
    const double raw = tmi_read_data_raw();
    // a reading the link gave up on is no reading: counting it as 0 would bend the histogram
    if (last_read_gave_up()) continue;
    if (run.add(raw * tmi_get_number(TMI_PUVPV_PER_PX))) histx_refresh();
  }
  end_run();
}

void frm_tm_histogramx::histx_refresh() {
  const double now = ms_counter();
  // Zero means that no refresh has taken place yet, so there is no interval and no rate to show.
  if (last_refresh_ms != 0) {
    // 30 readings times 1000 ms: if they took 600 ms, the rate is 30000 / 600 = 50 Hz. The clock
    // is read on entry, so the interval also holds the drawing time of the refresh before.
    const double rate = divi(30000.0, now - last_refresh_ms, 0);
    rate_text = format_number(rate, 7, 2, false, " ") + " Hz";
  }
  last_refresh_ms = now;
  // Must come before the captions, the colour and the plots, which use the top, bucket width and
  // deviation it leaves in run.
  run.refresh(get_checkbox(cb_cmd[0]));
  sprite_clear(*pic_histy);
  proc_set_caption(lb_static, "YAXIS=" + format_number(run.top, 10, 4, false, " ") + "\r\nBucketSize:" +
                                  format_number(run.w, 8, 4, false, " ") + sym_uvpv() + "\r\n" + rate_text);
  // -1 stands for the window's own colour. Both comparisons are strict, so with limits of 0.01 and
  // 0.05 a deviation of exactly 0.05 stays neutral and 0.06 turns red.
  std::int32_t colour = -1;
  if (run.sd < run.min_noise)
    colour = HIST_BLUE;
  else if (run.sd > run.max_noise)
    colour = HIST_RED;
  proc_set_back_colour(lb_static, colour < 0 ? proc_back_colour(this) : colour);

  // The plot calls are given vectors of double, so the contents of run are copied for each
  // drawing.
  std::vector<double> v(run.values.begin(), run.values.end());
  std::vector<double> g1(run.g1.begin(), run.g1.end()), g2(run.g2.begin(), run.g2.end()),
      g3(run.g3.begin(), run.g3.end());
  // The index of the last bucket: 101 buckets end at 100.
  const std::int32_t n = HistRolling::kBuckets - 1;
  sprite_plot_xy(*pic_histy, n, v, g2, 0, 0, 0, run.top, HIST_RED, sprite_line, 0, sprite_no_centre);
  sprite_plot_xy(*pic_histy, n, v, g3, 0, 0, 0, run.top, HIST_GREEN, sprite_line, 0, sprite_no_centre);
  sprite_plot_xy(*pic_histy, n, v, g1, 0, 0, 0, run.top, HIST_GREY, sprite_line, 0, sprite_no_centre);
  sprite_plot_xy(*pic_histy, static_cast<std::int32_t>(run.x.size()), run.x, run.y, 0, 0, 0, 0, -1,
                 sprite_line_and_boxes, 0, sprite_no_centre);
  // The bucket index is narrowed to 16 bits, which is ample for 101 buckets.
  histx_show_stats(run.stats, static_cast<std::int16_t>(run.peak_bucket), run.peak_value, run.peak);
  ++refreshes_;
}

// Works only on the figures handed in. The Graphin line is the mean plus and minus three
// deviations: a mean of 1 and a deviation of 0.1 give 0.7 and 1.3.
void frm_tm_histogramx::histx_show_stats(const RunningStats& stats, std::int16_t peak_bucket,
                                         double peak_value, std::int32_t peak_count) {
  const double mean = stts_mean(stats), sd = stts_stdev(stats);
  proc_set_caption(lb_count, "Samples:" + int_text(static_cast<std::int64_t>(stts_count(stats))) +
                                 "\r\nMean=" + hist_fmt6(mean) + sym_uvpv() + "\r\nStdev=" + hist_fmt6(sd) +
                                 sym_uvpv() + " (blue)\r\nMin,Max=[" + hist_fmt6(stts_min(stats)) + "," +
                                 hist_fmt6(stts_max(stats)) + "]\r\nGraphin=[" + hist_fmt6(mean - 3 * sd) +
                                 "," + hist_fmt6(mean + 3 * sd) + "]\r\nBucket[" + int_text(peak_bucket) +
                                 "]=" + int_text(peak_count) + "@" + hist_fmt6(peak_value) + sym_uvpv());
}

}  // namespace qor
