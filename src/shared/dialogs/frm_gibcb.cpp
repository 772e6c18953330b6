/*
 * Shows a list of on/off settings as checkable push buttons, with a note above and a row of
 * ordinary buttons below. gibcb_init() stores the arguments, fills the two caption tables and
 * calls build(), which finds a font size that fits and places everything from top to bottom.
 * Setting i is tied to bit i of the masks and to entry i of cleared_, set_ and cb_arr. Clicking a
 * setting only changes its caption; press() gathers the states into a mask and hands it over with
 * the button's index before closing.
 */
#include "shared/dialogs/frm_gibcb.h"

#include <QScreen>
#include <algorithm>

#include "platform/screen.h"
#include "platform/text_qt.h"
#include "shared/dialogs/gibcb.h"
#include "shared/dialogs/layout.h"

namespace qor {

frm_gibcb::frm_gibcb() {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(QStringLiteral("GIBCB"));
  lb_info = new QLabel(this);
  cb_arr.push_back(new QPushButton(this));
  cb_arr[0]->setCheckable(true);
  cb_arr[0]->hide();
  btn_arr.push_back(new QPushButton(this));
  btn_arr[0]->hide();
}

void frm_gibcb::gibcb_init(const std::string& cb_pipe_joined_text, std::int32_t cb_return,
                           const std::string& window_title, const std::string& font_name,
                           std::int32_t disabled_mask, const std::string& pipe_joined_button) {
  settings_ = cb_pipe_joined_text;
  initial_mask_ = cb_return;
  title_ = window_title;
  font_name_ = font_name;
  disabled_mask_ = disabled_mask;
  buttons_ = pipe_joined_button;
  gibcb_caption_tables(settings_, cleared_, set_);
  setting_count_ = static_cast<std::int16_t>(cleared_.size());
  build();
}

namespace {

// The range test comes first because shifting a 32-bit value by 32 or more is undefined. A mask of
// 5 gives true for settings 0 and 2; from setting 32 on the answer is false, so those start
// cleared and enabled.
bool bit_set(std::int32_t mask, std::size_t i) {
  return i < 32 && (static_cast<std::uint32_t>(mask) & (1u << i)) != 0;
}

}  // namespace

namespace {
constexpr const char* info_text = "Current settings are displayed on button text.";
}  // namespace

void frm_gibcb::build() {
  setWindowTitle(platform::to_qstring(title_));
  captions_ = gibcb_button_captions(buttons_);
  button_count_ = static_cast<std::int16_t>(captions_.size());
  btn_arr[0]->hide();

  const double m = layout_margin();
  double frame_h = 0, frame_w = 0;
  form_frame_extra(this, frame_h, frame_w);
  const double sw = platform::screen_width_twips(), sh = platform::screen_height_twips();
  double bh = 0, C = 0;
  font_size_ = 6;
  // Tries sizes from 36 down and stops at the first where the height, the settings column and the
  // button row all fit within nine tenths of the screen.
  for (int size = 36; size >= 6; --size) {
    set_form_font(this, font_name_, static_cast<float>(size), font_bold);
    bh = 1.25 * text_height(this, "Mj");
    double row = 0;
    for (const std::string& c : captions_) row += m + text_width(this, c + "MM");
    row -= captions_.empty() ? 0 : m;
    C = 0;
    for (std::size_t i = 0; i < cleared_.size(); ++i) {
      // Takes the wider of both captions for each setting, so a toggle never needs a wider button.
      C = std::max({C, text_width(this, cleared_[i] + "MM"), text_width(this, set_[i] + "MM")});
    }
    const double n = setting_count_;
    // The two extra rows are the note and the button row: three settings need five button heights,
    // three margins and the window frame.
    const double height = (n + 2) * bh + frame_h + n * m;
    // the note above the settings is shown whole, so it has to fit as well
    const double info = text_width(this, info_text) + m;
    // Stored before the test, so that size 6 remains when even that does not fit.
    font_size_ = size;
    if (height < 0.9 * sh && 3 * m + std::max(C, info) < 0.9 * sw && row < 0.9 * sw) break;
  }
  set_form_font(this, font_name_, static_cast<float>(font_size_), font_bold);
  bh = 1.25 * text_height(this, "Mj");

  const auto bh_tw = static_cast<std::int32_t>(bh);
  set_pos(btn_arr[0], 0, 0, bh_tw, 0);
  set_pos(cb_arr[0], 0, 0, bh_tw, static_cast<std::int32_t>(C));
  for (std::size_t i = 0; i < captions_.size(); ++i) show_button(this, btn_arr, i);

  lb_info->setFont(font());
  lb_info->setText(platform::to_qstring(info_text));
  // the note is never clipped by narrow settings
  const double info_w = std::max(C, text_width(this, info_text) + m);
  set_pos(lb_info, 0, 0, static_cast<std::int32_t>(text_height(this, "Mj") + m / 2),
          static_cast<std::int32_t>(info_w));
  layout_start(lb_info);

  QWidget* previous = lb_info;
  for (std::size_t i = 0; i < cleared_.size(); ++i) {
    QPushButton* cb = show_button(this, cb_arr, i);
    cb->setCheckable(true);
    cb->setFont(font());
    set_pos(cb, 0, 0, bh_tw, static_cast<std::int32_t>(C));
    place_below(cb, previous, lr_lefts_aligned);
    cb->setChecked(bit_set(initial_mask_, i));
    cb->setEnabled(!bit_set(disabled_mask_, i));
    // Called directly because toggled is connected only on the next line, and setChecked() emits
    // nothing when the state stays the same; without it a cleared setting would have no caption.
    show_state(i);
    connect(cb, &QPushButton::toggled, this, [this, i] { show_state(i); });
    previous = cb;
  }
  if (cleared_.empty()) cb_arr[0]->hide();

  QWidget* left = previous;
  for (std::size_t i = 0; i < captions_.size(); ++i) {
    QPushButton* b = btn_arr[i];
    b->setFont(font());
    set_caption(b, captions_[i]);
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setEnabled(true);
    b->setVisible(true);
    set_pos(b, 0, 0, bh_tw, static_cast<std::int32_t>(text_width(this, captions_[i] + "MM")));
    if (i == 0)
      place_below(b, left, lr_lefts_aligned);
    else
      place_right_of(b, btn_arr[i - 1], ttb_tops_aligned);
    if (i > 0) setTabOrder(btn_arr[i - 1], b);
    const int index = static_cast<int>(i);
    connect(b, &QPushButton::clicked, this, [this, index] { press(index); });
  }
  // A single button serves as both default and cancel, whatever its caption. Otherwise the
  // captions must match exactly: OK and Cancel in that order give default 0 and cancel 1, and an
  // index without a match stays -1.
  default_index_ = cancel_index_ = -1;
  if (captions_.size() == 1) {
    default_index_ = cancel_index_ = 0;
  } else {
    for (std::size_t i = 0; i < captions_.size(); ++i) {
      if (captions_[i] == "Cancel") cancel_index_ = static_cast<int>(i);
      if (captions_[i] == "OK") default_index_ = static_cast<int>(i);
    }
  }
  fit_window();
}

void frm_gibcb::show_state(std::size_t i) {
  QPushButton* cb = cb_arr[i];
  const bool on = cb->isChecked();
  set_caption(cb, on ? set_[i] : cleared_[i]);
  cb->setToolTip(platform::to_qstring("Other setting is \"" + (on ? cleared_[i] : set_[i]) + "\""));
}

void frm_gibcb::fit_window() {
  if (fitting_) return;
  fitting_ = true;
  const QWidget* last_button =
      captions_.empty() ? static_cast<QWidget*>(lb_info) : btn_arr[captions_.size() - 1];
  const QWidget* last_setting =
      cleared_.empty() ? static_cast<QWidget*>(lb_info) : cb_arr[cleared_.size() - 1];
  std::int32_t w = 0, h = 0;
  Geometry info = control_geometry(lb_info);
  Geometry a = control_geometry(last_button), b = control_geometry(last_setting);
  // the info line is never outside the window either
  if (info.right() > b.right()) b.width += info.right() - b.right();
  fit_client_size(a, b, w, h);
  setFixedSize(platform::twips_to_px(w), platform::twips_to_px(h));
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  fitting_ = false;
}

void frm_gibcb::toggle(std::size_t setting) {
  // The click flips the check state, and the toggled signal then updates the caption through
  // show_state().
  if (setting < cleared_.size() && cb_arr[setting]->isEnabled()) cb_arr[setting]->click();
}

bool frm_gibcb::press_caption(const std::string& caption) {
  for (std::size_t i = 0; i < captions_.size(); ++i) {
    if (captions_[i] == caption && btn_arr[i]->isEnabled()) {
      btn_arr[i]->click();
      return true;
    }
  }
  return false;
}

// Disabled settings count too, with the state they were given. Settings 0 and 2 checked give a
// mask of 5; settings past the 32nd have no bit and are left out.
void frm_gibcb::press(int index) {
  std::uint32_t mask = 0;
  for (std::size_t i = 0; i < cleared_.size() && i < 32; ++i) {
    if (cb_arr[i]->isChecked()) mask |= 1u << i;
  }
  gibcb_set_result(static_cast<std::int32_t>(mask), static_cast<std::int16_t>(index));
  gibcb_close();
}

void frm_gibcb::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  fit_window();
}

}  // namespace qor
