/*
 * Builds the common window of the noise histograms, brackets their sampling run and places their
 * controls. The timer's tick enters the derived window's run, which is to call begin_run before
 * reading and end_run after it. A close request during the run only raises stop_flag, and end_run
 * does the actual closing. For the layout, hist_layout comes first, because hist_place_checkboxes
 * lines its boxes up with the Reset button placed there.
 */
#include "procedures/histogram_window.h"

#include <QCloseEvent>
#include <QTimer>
#include <algorithm>

#include "link/filters.h"
#include "platform/screen.h"
#include "platform/text_qt.h"
#include "shared/dialogs/drawing.h"
#include "shared/dialogs/layout.h"
#include "shared/numfmt.h"

namespace qor {

HistogramWindow::HistogramWindow() : QDialog(nullptr) {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
  setWindowTitle("Form1");
  lb_count = new QLabel(this);
  set_font(lb_count, "MS Sans Serif", 12, font_bold);
  lb_count->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lb_static = new QLabel(this);
  lb_static->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  pic_histy = new PictureBox(this);
  btn_reset = new QPushButton("Reset", this);
  btn_reset->setAutoDefault(false);
  connect(btn_reset, &QPushButton::clicked, this, [this] { reset_request = 1; });
  cb_cmd.push_back(new QCheckBox(this));
  tmr_timer = new QTimer(this);
  tmr_timer->setSingleShot(true);
  tmr_timer->setInterval(100);
  // The lambda makes the virtual call at the tick, long after construction, so it reaches the
  // derived window's override.
  connect(tmr_timer, &QTimer::timeout, this, [this] { tmr_timer_timer(); });
  resize(platform::twips_to_px(12000), platform::twips_to_px(8000));
}

void HistogramWindow::begin_run() {
  // closeEvent takes an active timer to mean that the run has not started, so it must be stopped
  // from here on.
  tmr_timer->stop();
  reset_request = 0;
  tmi_set_fast_filter(true);
  tmi_push_filter(-1);
}

// Undoes begin_run, so the two must be paired or the pushed filter setting stays behind.
// unloading_ is set before done so that closeEvent lets the window go.
void HistogramWindow::end_run() {
  tmi_set_fast_filter(false);
  tmi_pop_filter();
  unloading_ = true;
  done(0);
}

void HistogramWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  form_resize();
}

// Returning without ignore leaves the event accepted, which is Qt's default for a close event.
void HistogramWindow::closeEvent(QCloseEvent* event) {
  if (unloading_) return;
  // the run stops after its current reading, puts the filters back and closes the window
  event->ignore();
  stop_flag = 1;
  if (!tmr_timer->isActive()) return;
  // closed before the run started: there is nothing to put back
  tmr_timer->stop();
  unloading_ = true;
  done(0);
}

// Escape ends a QDialog through reject; passing it to close makes it follow the same path as the
// close button.
void HistogramWindow::reject() { close(); }

namespace {

std::int32_t whole(double twips) { return static_cast<std::int32_t>(twips); }

double box_height(QWidget* window, QWidget* box) {
  double h = 0, w = 0;
  text_extent(window, box, "Mj", h, w);
  return 1.5 * h;
}

}  // namespace

std::string hist_fmt6(double x) { return format_number(x, 6, -2, false, " "); }

void hist_layout(QWidget* window, QLabel* lb_count, QLabel* lb_static, PictureBox* pic_histy,
                 QPushButton* btn_reset, const std::vector<QCheckBox*>& cb_cmd, QLabel* lb_mouse) {
  const double m = layout_margin();
  double client_h = 0, client_w = 0;
  form_client_size(window, client_h, client_w);
  double th = 0, tw = 0;
  text_extent(window, lb_count, "Mj", th, tw);
  Geometry count;
  count.top = whole(m);
  count.left = whole(m);
  // Room for six lines of text with a tenth to spare.
  count.height = whole(1.1 * 6 * th);
  Geometry pic;
  pic.top = count.bottom() + whole(m);
  pic.left = count.left;
  // the check boxes take two rows under the plot when there are more than one
  const double box_h = cb_cmd.empty() ? 0 : box_height(window, cb_cmd[0]);
  // With box_h 300 and a margin of 60, two or more boxes reserve 780 below the plot and a single
  // one 645.
  const double below = cb_cmd.size() > 1 ? 2 * box_h + 3 * m : std::max(box_h, 1.75 * box_h) + 2 * m;
  // A minimized window has no useful client size, so the plot keeps its present place. Otherwise
  // 20 margins is the least height and width, which keeps both positive in a tiny window.
  if (!window->isMinimized()) {
    pic.height = std::max(whole(client_h - pic.top - below), whole(20 * m));
    pic.width = std::max(whole(client_w - pic.left - 2 * m), whole(20 * m));
  } else {
    pic = control_geometry(pic_histy);
  }
  set_control_geometry(pic_histy, pic);
  count.width = whole(0.6 * pic.width - m);
  set_control_geometry(lb_count, count);
  lb_static->setFont(lb_count->font());
  Geometry stat;
  stat.top = count.top;
  stat.left = count.right() + whole(m);
  stat.height = count.height;
  // The second limit stops the label at the window's edge. With a margin of 60 and a client width
  // of 6180, the plot is 6000 wide, lb_count 3540, and this label gets 2460 instead of 5310.
  stat.width = std::min(whole(1.5 * count.width), whole(client_w - stat.left - m));
  set_control_geometry(lb_static, stat);
  Geometry reset;
  double bh = 0, bw = 0;
  text_extent(window, btn_reset, "Reset", bh, bw);
  reset.height = whole(box_h);
  reset.width = whole(bw + 4 * m);
  reset.top = pic.bottom() + whole(m);
  reset.left = pic.left;
  set_control_geometry(btn_reset, reset);
  if (lb_mouse != nullptr) {
    Geometry mouse;
    // Measured on a sample text, so the label's width does not change with the number shown.
    text_extent(window, lb_mouse, "-00.000 uV/V", bh, bw);
    mouse.height = whole(bh);
    mouse.width = whole(bw + m);
    mouse.top = reset.top;
    mouse.left = pic.right() - mouse.width;
    set_control_geometry(lb_mouse, mouse);
  }
}

// All boxes get their size first, then their place, and box 0 goes before the two that are placed
// against it. A fourth box would be sized but not placed.
void hist_place_checkboxes(QWidget* window, QPushButton* btn_reset, const std::vector<QCheckBox*>& cb_cmd) {
  for (std::size_t i = 0; i < cb_cmd.size(); ++i) {
    QCheckBox* c = cb_cmd[i];
    double h = 0, w = 0;
    text_extent(window, c, platform::from_qstring(c->text()), h, w);
    Geometry g;
    g.height = whole(box_height(window, c));
    // The four text heights leave room for the check mark and its gap beside the caption.
    g.width = whole(w + 4 * h);
    set_control_geometry(c, g);
  }
  if (!cb_cmd.empty()) place_right_of(cb_cmd[0], btn_reset, ttb_tops_aligned);
  if (cb_cmd.size() > 1) place_below(cb_cmd[1], cb_cmd[0], lr_lefts_aligned, 0);
  if (cb_cmd.size() > 2) place_right_of(cb_cmd[2], cb_cmd[0], ttb_tops_aligned);
}

}  // namespace qor
