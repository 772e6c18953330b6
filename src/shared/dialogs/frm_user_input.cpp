/*
 * Shows rows of title, text box and comment read from the field table of user_input.h, and writes
 * edited text back to it. The constructor makes the buttons and the first row's controls;
 * lay_out() then has to run before the dialog is of use, because it fills in the captions and
 * values, sizes the columns and sets tab order and focus. Keys typed in the boxes pass through
 * eventFilter(), which moves the focus or accepts. The dialog ends through ok(), which stores the
 * boxes, or through cancel(), which sets the cancelled flag.
 */
#include "shared/dialogs/frm_user_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/screen.h"
#include "platform/text_qt.h"
#include "shared/dialogs/layout.h"
#include "shared/dialogs/user_input.h"

namespace qor {
namespace {

QFont dialog_font() {
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPointSizeF(13.5);
  f.setBold(true);
  return f;
}

}  // namespace

frm_user_input::frm_user_input() : QDialog(nullptr) {
  // With CustomizeWindowHint only the listed decorations are requested. The close button among
  // them ends in reject().
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Identifiers"));
  // Entry 0 of each list has to exist from the start: lay_out() measures text with it even when
  // the field table is empty. It stays hidden until a row needs it.
  lb_title.push_back(new QLabel(this));
  lb_title[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lb_title[0]->setFont(dialog_font());
  txt_input.push_back(new QLineEdit(this));
  txt_input[0]->setFont(dialog_font());
  lb_uicomment.push_back(new QLabel(this));
  lb_uicomment[0]->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (QWidget* w : {static_cast<QWidget*>(lb_title[0]), static_cast<QWidget*>(txt_input[0]),
                     static_cast<QWidget*>(lb_uicomment[0])}) {
    w->hide();
  }
  btn_exit = new QPushButton(QStringLiteral("OK"), this);
  btn_exit->setFont(dialog_font());
  btn_cancel = new QPushButton(QStringLiteral("Cancel"), this);
  btn_cancel->setFont(dialog_font());
  connect(btn_exit, &QPushButton::clicked, this, [this] { ok(); });
  connect(btn_cancel, &QPushButton::clicked, this, [this] { cancel(); });
}

void frm_user_input::lay_out() {
  setWindowTitle(platform::to_qstring(user_input_title()));
  const std::int16_t n = user_input_count();
  for (std::int16_t i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    QLabel* lb = show_label(this, lb_title, k);
    lb->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    show_label(this, lb_uicomment, k)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QLineEdit* t = show_textbox(this, txt_input, k);
    // Routes the box's focus and key events through eventFilter(). Qt keeps a single entry when
    // the same filter is installed again, so repeated layouts do not handle a key twice.
    t->installEventFilter(this);
  }
  const std::string ok_caption = user_input_get_button(0), cancel_caption = user_input_get_button(1);
  set_caption(btn_exit, ok_caption.empty() ? "OK" : ok_caption);
  set_caption(btn_cancel, cancel_caption.empty() ? "Cancel" : cancel_caption);

  double H = 0, L = 0;
  // The ten-character sample gives both the title and the box column a minimum width, and the rows
  // a minimum height.
  text_extent(this, lb_title[0], "j234567890", H, L);
  double I = L;
  const double start_width = L;
  for (std::int16_t i = 0; i < n; ++i) {
    double h = 0, w = 0;
    text_extent(this, lb_title[0], user_input_get_label(i), h, w);
    L = std::max(L, w);
    H = std::max(H, h);
  }
  // the boxes follow the widest value, within reason; longer values scroll
  const double widest_allowed = std::max(start_width, 0.4 * platform::screen_width_twips());
  for (std::int16_t i = 0; i < n; ++i) {
    std::string v;
    user_input_get_value(i, v);
    double h = 0, w = 0;
    // The extra "MM" leaves some room after the value. Only the width counts here; row height
    // comes from the titles and comments.
    text_extent(this, txt_input[0], v + "MM", h, w);
    I = std::max(I, std::min(w, widest_allowed));
  }
  double C = 0;
  bool any_comment = false;
  for (std::int16_t i = 0; i < n; ++i) {
    const std::string c = user_input_get_comment(i);
    if (c.empty()) continue;
    any_comment = true;
    double h = 0, w = 0;
    text_extent(this, lb_uicomment[0], c, h, w);
    C = std::max(C, w);
    H = std::max(H, h);
  }
  // Sizes are rounded down to whole twips: a text height of 251 gives 1.2 * 251 = 301.2, so rows
  // of 301.
  const auto whole = [](double v) { return static_cast<std::int32_t>(std::floor(v)); };
  const std::int32_t row_h = whole(1.2 * H);

  bool editable_any = false;
  for (std::int16_t i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // Each column gets one shared width, which is what makes the rows line up. Sizes are set
    // before placing, because each control is placed against its neighbour: title, then box, then
    // comment.
    set_pos(lb_title[k], 0, 0, row_h, whole(1.1 * L));
    set_pos(txt_input[k], 0, 0, row_h, whole(1.1 * I));
    set_pos(lb_uicomment[k], 0, 0, row_h, whole(1.1 * C));
    if (i == 0)
      layout_start(lb_title[0]);
    else
      place_below(lb_title[k], lb_title[k - 1], lr_lefts_aligned);
    place_right_of(txt_input[k], lb_title[k], ttb_tops_aligned);
    place_right_of(lb_uicomment[k], txt_input[k], ttb_tops_aligned);
    lb_title[k]->setText(platform::to_qstring(user_input_get_label(i)));
    std::string v;
    user_input_get_value(i, v);
    bool editable = false;
    user_input_get_editable(i, editable);
    editable_any = editable_any || editable;
    txt_input[k]->setText(platform::to_qstring(v));
    txt_input[k]->setCursorPosition(0);
    txt_input[k]->setEnabled(editable);
    lb_uicomment[k]->setText(platform::to_qstring(user_input_get_comment(i)));
    lb_uicomment[k]->setEnabled(true);
  }

  double bh = 0, bw = 0, ch = 0, cw = 0;
  text_extent(this, btn_exit, platform::from_qstring(btn_exit->text()), bh, bw);
  text_extent(this, btn_cancel, platform::from_qstring(btn_cancel->text()), ch, cw);
  // Both buttons take the width of the longer caption plus "MM", so they match whatever the
  // captions are.
  const std::int32_t button_w = whole(std::max(bw, cw) + text_width(btn_exit, "MM"));
  set_pos(btn_exit, 0, 0, row_h, button_w);
  set_pos(btn_cancel, 0, 0, row_h, button_w);
  // Cancel stands to the left of OK in both cases. With rows, OK lines up with the right edge of
  // the last box; without rows there is nothing to align to, so Cancel starts the layout.
  if (n > 0) {
    place_below(btn_exit, txt_input[static_cast<std::size_t>(n - 1)], lr_rights_aligned);
    place_left_of(btn_cancel, btn_exit, ttb_tops_aligned);
  } else {
    layout_start(btn_cancel);
    place_right_of(btn_exit, btn_cancel, ttb_tops_aligned);
  }
  // Tab runs through the boxes from top to bottom, then to Cancel and then to OK.
  QWidget* previous = nullptr;
  for (std::int16_t i = 0; i < n; ++i) {
    QWidget* t = txt_input[static_cast<std::size_t>(i)];
    if (previous) setTabOrder(previous, t);
    previous = t;
  }
  if (previous) setTabOrder(previous, btn_cancel);
  setTabOrder(btn_cancel, btn_exit);
  // With no editable row there is nothing to accept, so only cancelling can end the dialog.
  // eventFilter() checks the same state before it lets Enter accept.
  btn_exit->setEnabled(editable_any);

  const std::int32_t m = layout_margin();
  std::int32_t right = 0;
  for (std::int16_t i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    right = std::max(right, any_comment ? control_geometry(lb_uicomment[k]).right()
                                        : control_geometry(txt_input[k]).right());
  }
  right = std::max({right, control_geometry(btn_exit).right(), control_geometry(btn_cancel).right()});
  const std::int32_t want_w = right + m;
  const std::int32_t want_h = control_geometry(btn_exit).bottom() + m;
  double have_h = 0, have_w = 0;
  form_client_size(this, have_h, have_w);
  // Differences of up to 10 twips are ignored, so rounding between twips and pixels does not cause
  // a resize.
  if (std::abs(have_w - want_w) > 10 || std::abs(have_h - want_h) > 10) {
    setFixedSize(platform::twips_to_px(want_w), platform::twips_to_px(want_h));
  }
  // Comes after the resize because centring uses the final width and height.
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  for (std::int16_t i = 0; i < n; ++i) {
    if (txt_input[static_cast<std::size_t>(i)]->isEnabled()) {
      txt_input[static_cast<std::size_t>(i)]->setFocus();
      break;
    }
  }
}

int frm_user_input::row_of(QObject* box) const {
  for (std::size_t i = 0; i < txt_input.size(); ++i) {
    if (txt_input[i] == box) return static_cast<int>(i);
  }
  return -1;
}

// Looks for the next enabled box in the given direction, skipping disabled ones: from row 0 with
// step 1 and row 1 disabled, row 2 gets the focus. Past the last row the focus goes to Cancel,
// before the first row to OK, as in the tab order.
void frm_user_input::move_focus(int from, int step) {
  const int n = user_input_count();
  for (int j = from + step; j >= 0 && j < n; j += step) {
    if (txt_input[static_cast<std::size_t>(j)]->isEnabled()) {
      txt_input[static_cast<std::size_t>(j)]->setFocus(Qt::TabFocusReason);
      return;
    }
  }
  (step > 0 ? btn_cancel : btn_exit)->setFocus(Qt::TabFocusReason);
}

bool frm_user_input::eventFilter(QObject* watched, QEvent* event) {
  const int row = row_of(watched);
  if (row >= 0) {
    if (event->type() == QEvent::FocusIn) {
      auto* box = txt_input[static_cast<std::size_t>(row)];
      // Selecting is put off until the current event is done, since a mouse press that brought the
      // focus would otherwise clear the selection again. Passing the box as context drops the call
      // if the box is deleted first.
      QTimer::singleShot(0, box, [box] { box->selectAll(); });
    } else if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Down || key == Qt::Key_Up) {
        move_focus(row, key == Qt::Key_Down ? 1 : -1);
        return true;
      }
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (btn_exit->isEnabled()) ok();
        // Enter is consumed even while OK is disabled, so QDialog cannot use it to press a default
        // button.
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Storing stops at the first empty label, and disabled boxes are left out, so their table values
// stay as they were.
void frm_user_input::ok() {
  const std::int16_t n = user_input_count();
  for (std::int16_t i = 0; i < n && !user_input_get_label(i).empty(); ++i) {
    QLineEdit* t = txt_input[static_cast<std::size_t>(i)];
    if (t->isEnabled()) user_input_set_value(i, platform::from_qstring(t->text()));
  }
  done(1);
}

void frm_user_input::cancel() {
  user_input_set_cancelled(true);
  done(0);
}

// QDialog calls this for Escape and the close button. Without the override those would end the
// dialog with the cancelled flag unset.
void frm_user_input::reject() { cancel(); }

}  // namespace qor
