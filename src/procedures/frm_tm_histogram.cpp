/*
 * Runs the measuring loop inside tmr_timer_timer: it reads raw values until stop_flag is set and
 * redraws after every 50th accepted one. The counts, curves and statistics live in run, which
 * hist_reset restarts and hist_refresh draws. A reset is only requested through reset_request and
 * carried out at the top of the next pass, so the buckets are not replaced between a reading and
 * its redraw. begin_run and end_run enclose the loop.
 */
#include "procedures/frm_tm_histogram.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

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
#include "shared/runtime.h"

namespace qor {
namespace {

constexpr int kRefreshEvery = 50;
constexpr std::int32_t kResetEvery = 2000;

// The handler only raises the flag. The loop sees it after the reading in progress and then goes
// on to end_run.
const bool registered =
    proc_register_window<frm_tm_histogram>(HIST_WINDOW_NAME, [](frm_tm_histogram& w) { w.stop_flag = 1; });

}  // namespace

void hist_show() { proc_show_form(HIST_WINDOW_NAME); }

frm_tm_histogram::frm_tm_histogram() {
  // Without tracking, Qt reports moves only while a button is held. The picture needs it to show
  // the value, the window to clear it again.
  pic_histy->setMouseTracking(true);
  pic_histy->installEventFilter(this);
  setMouseTracking(true);
  lb_mouse = new QLabel(this);
  lb_mouse->stackUnder(btn_reset);
  lb_mouse->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void frm_tm_histogram::form_load() {
  tmr_timer->stop();
  stop_flag = 0;
  show_checkbox(this, cb_cmd, 1);
  show_checkbox(this, cb_cmd, 2);
  for (QCheckBox* c : cb_cmd) c->setChecked(false);
  form_resize();
  tmr_timer->start();
}

void frm_tm_histogram::form_resize() {
  // The third box is addressed below, so nothing is laid out until form_load has made boxes 1 and
  // 2.
  if (cb_cmd.size() < 3) return;
  hist_layout(this, lb_count, lb_static, pic_histy, btn_reset, cb_cmd, lb_mouse);
  cb_cmd[0]->setText("Reset every 2000 samples");
  cb_cmd[1]->setText("Show Empty Buckets");
  cb_cmd[2]->setText(platform::to_qstring("Reset to " + sym_plusminus() + "3*MaxAllowNoise"));
  for (QCheckBox* c : cb_cmd) c->adjustSize();
  hist_place_checkboxes(this, btn_reset, cb_cmd);
}

void frm_tm_histogram::tmr_timer_timer() {
  begin_run();
  run.start(tmi_get_number(TMI_MAX_UVPV_NOISE), tmi_get_number(TMI_MIN_UVPV_NOISE),
            tmi_get_number(TMI_UVPV_PER_RAW));
  // Built once per run, since the noise limits are read only here; hist_reset puts the same text
  // into each new caption.
  limit_text_ = "[" + hist_fmt6(run.min_noise) + "," + hist_fmt6(run.max_noise) + "] " + sym_uvpv();
  sprite_clear(*pic_histy);
  run.stats = stts_new();
  // Makes the first pass go through hist_reset before it takes a reading.
  reset_request = 1;
  while (stop_flag == 0) {
    if (reset_request != 0) hist_reset();
    const double raw = tmi_read_data_raw();
    // a reading the link gave up on is no reading: counting it as 0 would bend the histogram
    if (last_read_gave_up()) continue;
    run.add(raw * tmi_get_number(TMI_PUVPV_PER_PX));
    if (run.samples % kRefreshEvery != 0) continue;
    // The first 50 readings are drawn once and then dropped by the reset on the next pass. With
    // the box ticked, the same happens at 2000 samples; if it is ticked later, say at 3510, the
    // reset comes with the refresh at 3550.
    if (!run.first_refresh || (get_checkbox(cb_cmd[0]) && run.samples >= kResetEvery)) {
      run.first_refresh = true;
      reset_request = 1;
    }
    hist_refresh();
  }
  end_run();
}

void frm_tm_histogram::hist_reset() {
  reset_request = 0;
  run.reset(get_checkbox(cb_cmd[2]));
  // The value under the mouse belonged to the old range.
  lb_mouse->clear();
  const double per_raw = tmi_get_number(TMI_UVPV_PER_RAW);
  // Bucket width in raw counts: a width of 0.002 at 0.0005 per count gives 4. A zero scale gives 0
  // instead of a division by zero.
  const double per_bucket = per_raw != 0 ? run.w / per_raw : 0.0;
  proc_set_caption(lb_static, int_text(run.buckets) + " Buckets\r\n[" + format_pattern(run.lo, "0.0000") +
                                  "," + format_pattern(run.hi, "0.0000") + "] " + sym_uvpv() + "\r\n" +
                                  limit_text_ + "\r\n" + format_number(per_bucket, 6, 4, false, " ") +
                                  " RRC/Bucket");
  setWindowTitle(platform::to_qstring("Histogram " + tmi_get_text(TMI_UID)));
}

void frm_tm_histogram::hist_refresh() {
  run.refresh(get_checkbox(cb_cmd[1]));
  const double sd = stts_stdev(run.stats);
  proc_set_caption(lb_count, "Readings:" + int_text(run.samples) + "  Max=" + int_text(run.peak) +
                                 "\r\nMean=" + hist_fmt6(stts_mean(run.stats)) + sym_uvpv_sp() +
                                 "\r\nStdev=" + hist_fmt6(sd) + sym_uvpv_sp() + " (blue)\r\nRatio=" +
                                 hist_fmt6(stts_spread_ratio(run.stats)) + "\r\nMin,Max=[" +
                                 hist_fmt6(run.observed_min) + "," + hist_fmt6(run.observed_max) + "]\r\n" +
                                 format_number(run.latest, 8, -2, false, " ") + sym_uvpv_sp());
  sprite_clear(*pic_histy);
  const std::int32_t n = run.buckets;
  // The bell curves are drawn against bucket numbers 0 to n, hence one element more than there are
  // buckets.
  std::vector<double> numbers(static_cast<std::size_t>(n) + 1);
  for (std::size_t a = 0; a < numbers.size(); ++a) numbers[a] = static_cast<double>(a);
  sprite_plot_xy(*pic_histy, n, numbers, run.g2, 0, 0, 0, run.top, HIST_RED, sprite_line, 0,
                 sprite_no_centre);
  sprite_plot_xy(*pic_histy, n, numbers, run.g3, 0, 0, 0, run.top, HIST_GREEN, sprite_line, 0,
                 sprite_no_centre);
  sprite_plot_xy(*pic_histy, n, numbers, run.g1, 0, 0, 0, run.top, HIST_GREY, sprite_line, 0,
                 sprite_no_centre);
  // Stored before the strip is drawn, so the newest deviation is part of it. The strip is scaled
  // with max_noise, while the curves use run.top.
  run.record_deviation(sd);
  sprite_plot_xy(*pic_histy, n, numbers, run.deviation_history, 0, 0, 0, run.max_noise, HIST_BLUE,
                 sprite_line, 0, sprite_no_centre);
  sprite_plot_xy(*pic_histy, static_cast<std::int32_t>(run.x.size()), run.x, run.y, 0, 0, 0, 0, -1,
                 sprite_line_and_boxes, 0, sprite_no_centre);
  ++refreshes_;
}

void frm_tm_histogram::pic_histy_mouse_move(double x_px) {
  const double width = std::max(1, pic_histy->width());
  // Linear over the picture's width: pixel 250 of 1000 with a range of -2 to 2 gives -2 + 0.25 * 4
  // = -1. The width is taken as at least 1 to keep the division defined.
  const double v = run.lo + x_px / width * (run.hi - run.lo);
  lb_mouse->setText(platform::to_qstring(hist_fmt6(v) + sym_uvpv_sp()));
}

bool frm_tm_histogram::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pic_histy && event->type() == QEvent::MouseMove) {
    pic_histy_mouse_move(static_cast<QMouseEvent*>(event)->position().x());
  }
  // The move is only observed here and still takes its usual way.
  return QDialog::eventFilter(watched, event);
}

void frm_tm_histogram::mouseMoveEvent(QMouseEvent* event) {
  // A move that reaches the window itself is off the plot, so the last value goes.
  lb_mouse->clear();
  QDialog::mouseMoveEvent(event);
}

}  // namespace qor
