/*
 * Shows an instruction text, a live reading and, when a label is given, an entry field, and waits
 * for the operator's choice. form_load pulls texts and button settings from the ddat_ functions,
 * finds a font that fits the screen, lays out the rows and starts the timer. The tick then loops,
 * refreshing the reading while do_events_sleep lets clicks through. btn_cmd_click hands the entry
 * and the choice back to the ddat_ functions and sets prompt_done, which ends the loop and the
 * dialog.
 */
#include "procedures/frm_display_data.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "link/readings.h"
#include "platform/screen.h"
#include "platform/text_qt.h"
#include "procedures/display_data.h"
#include "procedures/tool_window_util.h"
#include "shared/dialogs/gmb.h"
#include "shared/dialogs/layout.h"
#include "shared/timing.h"

namespace qor {
namespace {

constexpr std::int32_t kYellow = 0x00FFFF;  // 0xBBGGRR

// Rounds down for negative values too, where a plain cast would round toward zero.
std::int32_t whole(double twips) { return static_cast<std::int32_t>(std::floor(twips)); }

// Sizes the control to the text in its font plus one margin each way.
void size_to_text(QWidget* window, QWidget* control, const std::string& text) {
  double h = 0, w = 0;
  // Trailing line breaks are trimmed so they add no empty height.
  text_extent(window, control, trim_trailing_breaks(text), h, w);
  Geometry g = control_geometry(control);
  g.height = whole(h + layout_margin());
  g.width = whole(w + layout_margin());
  set_control_geometry(control, g);
}

}  // namespace

frm_display_data::frm_display_data() : QDialog(nullptr) {
  // fixed border, title only: the window closes through its buttons alone
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  lb_info = new QLabel(this);
  lb_input = new QLabel(this);
  txt_input = new QLineEdit(this);
  txt_input->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lb_units2 = new QLabel(this);
  lb_data = new QLabel(this);
  lb_data->setFrameStyle(QFrame::Box | QFrame::Plain);
  lb_data->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  set_tooltip(lb_data, "Current channel data");
  lb_units = new QLabel(this);
  for (int i = 0; i < DDAT_BUTTON_COUNT; ++i) {
    auto* b = new QPushButton(this);
    b->setAutoDefault(false);
    // Hidden until form_load has asked which buttons are on.
    b->hide();
    connect(b, &QPushButton::clicked, this, [this, i] { btn_cmd_click(i); });
    btn_cmd[static_cast<std::size_t>(i)] = b;
  }
  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { timer1_timer(); });
}

void frm_display_data::form_load() {
  setWindowTitle(platform::to_qstring(ddat_caption()));
  const std::string info = ddat_info();
  const std::string units = ddat_units();
  const std::string label = ddat_input_label();

  layout_start(lb_info);
  const double m = layout_margin();
  const double screen_w = platform::screen_width_twips();
  const double screen_h = platform::screen_height_twips();
  double allowed_h = 0;
  // Tries sizes from 32 points down and stops at the first where the info text fits the screen. If
  // none fits, 6 points stays in force.
  for (int n = 32; n >= 6; --n) {
    set_form_font(this, "Courier New", static_cast<float>(n), font_bold);
    font_points_ = n;
    // The height kept free is 1.75 text lines, the factor used for the button height below, so it
    // shrinks with the font.
    allowed_h = screen_h - 1.75 * text_height(this, "Mj");
    const double allowed_w = screen_w - m;
    if (text_width(this, info) + m < allowed_w && text_height(this, info) + m < allowed_h) break;
  }
  for (QWidget* c :
       std::initializer_list<QWidget*>{lb_info, lb_input, txt_input, lb_units2, lb_data, lb_units}) {
    // The children take the font after the search, because the sizes below are measured in each
    // control's own font.
    copy_form_font(c, this);
  }
  for (QPushButton* b : btn_cmd) copy_form_font(b, this);

  size_to_text(this, lb_info, info);
  layout_start(lb_info);
  set_caption(lb_info, info);

  double input_row_w = 0;
  if (!label.empty()) {
    size_to_text(this, lb_input, label);
    place_below(lb_input, lb_info, lr_lefts_aligned);
    set_caption(lb_input, label);
    lb_input->show();
    // Sample text that sets the field's width, whatever value is put in it.
    size_to_text(this, txt_input, "-1000000.0");
    place_right_of(txt_input, lb_input, ttb_tops_aligned);
    txt_input->setText(platform::to_qstring(ddat_input_value()));
    txt_input->show();
    size_to_text(this, lb_units2, units);
    place_right_of(lb_units2, txt_input, ttb_tops_aligned);
    set_caption(lb_units2, units);
    lb_units2->show();
    // one margin in and one between each pair: the unit ends at the row's edge
    input_row_w = control_geometry(lb_input).width + control_geometry(txt_input).width +
                  control_geometry(lb_units2).width + 3 * m;
    size_to_text(this, lb_data, "+0.00000000");
    place_below(lb_data, lb_input, lr_lefts_aligned);
  } else {
    lb_input->hide();
    txt_input->hide();
    lb_units2->hide();
    size_to_text(this, lb_data, "+0.00000000");
    place_below(lb_data, lb_info, lr_lefts_aligned);
  }
  Geometry data = control_geometry(lb_data);
  data.left = whole(m);
  set_control_geometry(lb_data, data);
  // Sized here but placed later, once lb_data has its final position.
  size_to_text(this, lb_units, units);
  set_caption(lb_units, units);

  double row_w = 2 * m;
  // Stands as the window's lower edge when no button is on; otherwise the last shown button
  // replaces it.
  double bottom = allowed_h;
  for (int i = 0; i < DDAT_BUTTON_COUNT; ++i) {
    QPushButton* b = btn_cmd[static_cast<std::size_t>(i)];
    const std::string caption = ddat_button_caption(i);
    set_caption(b, caption);
    set_tooltip(b, ddat_button_tooltip(i));
    if (!ddat_button_on(i)) {
      b->hide();
      continue;
    }
    Geometry g = control_geometry(b);
    g.width = whole(1.75 * text_width(b, caption));
    g.height = whole(1.75 * text_height(b, caption));
    set_control_geometry(b, g);
    // Sets the vertical place; the left edge waits until the width of the whole row is known.
    place_below(b, lb_data, lr_unchanged);
    b->show();
    // Two buttons 1000 wide with a margin of 100 give 200 + 1100 + 1100 = 2400.
    row_w += g.width + m;
    bottom = control_geometry(b).bottom();
  }

  const Geometry info_g = control_geometry(lb_info);
  const Geometry units_g = control_geometry(lb_units);
  data = control_geometry(lb_data);
  // The widest of the button row, the reading with its units, the info text and the entry row
  // decides the window's width.
  const double content_w =
      std::max({row_w, 3 * m + data.width + units_g.width, 2 * m + info_g.width, input_row_w});

  Geometry g = info_g;
  g.left = whole((content_w - info_g.width) / 2);
  set_control_geometry(lb_info, g);
  data.left = whole((content_w - data.width - m - units_g.width) / 2);
  set_control_geometry(lb_data, data);
  place_right_of(lb_units, lb_data, ttb_tops_aligned);
  // the row's width counts two margins and one after each button, so the row
  // sits a margin and a half left of the true middle
  double x = (content_w - row_w) / 2;
  for (QPushButton* b : btn_cmd) {
    // isHidden reflects the button's own setting; isVisible would be false for every button while
    // the dialog itself is not on screen.
    if (b->isHidden()) continue;
    Geometry bg = control_geometry(b);
    bg.left = whole(x);
    set_control_geometry(b, bg);
    x += bg.width + m;
  }

  const bool warn = (ddat_button_mask() & (1 << DDAT_WARNING_BIT)) != 0;
  // -1 means no warning, and the default colours are left untouched.
  const std::int32_t back = warn ? kYellow : -1;
  for (QWidget* c :
       std::initializer_list<QWidget*>{this, lb_info, lb_data, lb_units, lb_input, txt_input, lb_units2}) {
    if (back >= 0) proc_set_back_colour(c, back);
  }
  for (QPushButton* b : btn_cmd) {
    if (back >= 0) proc_set_back_colour(b, back);
  }

  const int client_w = platform::twips_to_px(content_w);
  const int client_h = platform::twips_to_px(bottom + m);
  setFixedSize(client_w, client_h);
  const int left = platform::twips_to_px((screen_w - content_w) / 2);
  const int top = platform::twips_to_px((screen_h - bottom) / 2);
  // Keeps the title bar on the screen when the content is larger than it.
  move(std::max(0, left), std::max(0, top));

  // Cleared before the timer starts, or the loop would end at once with an earlier answer.
  prompt_done = false;
  refreshes_ = 0;
  Timer1->start();
}

void frm_display_data::timer1_timer() {
  Timer1->stop();
  // If a button was already accepted before the tick, the loop is skipped and the dialog ends
  // without a reading.
  while (!prompt_done) {
    lb_data->setText(platform::to_qstring(ddat_format_reading(tmi_read_data_lbfin())));
    ++refreshes_;
    do_events_sleep(50);
  }
  done(ddat_result());
}

void frm_display_data::btn_cmd_click(int index) {
  if (prompt_done) return;
  // The entry is checked and stored for OK alone; the other buttons leave the stored value as it
  // was. A non-numeric entry shows a message and keeps the prompt open.
  if (index == DDAT_OK && !ddat_input_label().empty()) {
    const std::string text = platform::from_qstring(txt_input->text());
    if (!ddat_entry_is_numeric(text)) {
      gmb_box(ddat_input_label() + " must be numeric", "OK", 0, "", "Courier New", 0, 8, 36);
      return;
    }
    ddat_set_input_value(text);
  }
  // The result is stored before prompt_done is set, since timer1_timer reads it as soon as the
  // loop ends.
  ddat_set_result(index);
  prompt_done = true;
}

void frm_display_data::closeEvent(QCloseEvent* event) {
  // A close request is refused until a choice has been accepted, so the caller gets a result that
  // a button set.
  if (!prompt_done) event->ignore();
}

// Keeps Escape, which Qt routes to reject, from ending the prompt without a choice.
void frm_display_data::reject() {}

}  // namespace qor
