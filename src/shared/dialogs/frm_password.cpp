/*
 * Asks for one password, or for the current one and a new one typed twice, depending on
 * pwd_mode(). The constructor builds the whole window, so the mode and the prompt must be set
 * before the dialog is created. The outcome leaves in two ways that have to agree: the dialog's
 * return code, 1 or 0, and the values stored with pwd_set_result().
 */
#include "shared/dialogs/frm_password.h"

#include <QScreen>

#include "platform/screen.h"
#include "platform/text_qt.h"
#include "shared/dialogs/layout.h"
#include "shared/dialogs/password.h"

namespace qor {

frm_password::frm_password() : QDialog(nullptr) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(QStringLiteral("Change Password"));
  set_form_font(this, "MS Sans Serif", 9.75f, 0);
  lb_title.push_back(new QLabel(this));
  txt_password.push_back(new QLineEdit(this));
  btn_ok = new QPushButton(this);
  btn_cancel = new QPushButton(this);
  btn_ok->setDefault(true);
  connect(btn_ok, &QPushButton::clicked, this, [this] { ok(); });
  connect(btn_cancel, &QPushButton::clicked, this, [this] { cancel(); });
  build();
}

void frm_password::build() {
  // Stores a refusal first, so that each way of closing without an accepted entry already has the
  // right result.
  pwd_set_result(false, "", "");
  const bool change = pwd_mode() != 0;
  const std::size_t rows = change ? 3 : 1;
  const std::vector<std::string> labels =
      change ? std::vector<std::string>{"Current password", "New password", "Retype New password"}
             : std::vector<std::string>{"Enter password"};
  double label_w = 0;
  for (const std::string& l : labels) label_w = std::max(label_w, text_width(this, l));
  const auto m = static_cast<std::int32_t>(default_layout_margin);
  const auto box_h = static_cast<std::int32_t>(text_height(this, "Mj") + 2 * m);
  const auto box_w = static_cast<std::int32_t>(text_width(this, "MMMMMMMMMMMMMMMM"));
  for (std::size_t i = 0; i < rows; ++i) {
    QLabel* lb = show_label(this, lb_title, i);
    QLineEdit* t = show_textbox(this, txt_password, i);
    lb->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lb->setText(platform::to_qstring(labels[i]));
    t->setEchoMode(QLineEdit::Password);
    // Character 42 is the asterisk, shown in place of each typed character.
    t->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    t->clear();
    set_pos(t, 0, 0, box_h, box_w);
    set_pos(lb, 0, 0, box_h, static_cast<std::int32_t>(label_w + m));
    if (i == 0)
      layout_start(lb);
    else
      place_below(lb, lb_title[i - 1], lr_lefts_aligned);
    place_right_of(t, lb, ttb_tops_aligned);
    if (i > 0) setTabOrder(txt_password[i - 1], t);
  }
  setWindowTitle(platform::to_qstring(pwd_prompt()));
  btn_ok->setText(QStringLiteral("O&k"));
  btn_cancel->setText(QStringLiteral("&Cancel"));
  const auto button_w = static_cast<std::int32_t>(text_width(this, "MM&Cancel") + m);
  set_pos(btn_ok, 0, 0, box_h, button_w);
  set_pos(btn_cancel, 0, 0, box_h, button_w);
  place_below(btn_ok, lb_title[rows - 1], lr_centred);
  place_below(btn_cancel, txt_password[rows - 1], lr_centred);
  setTabOrder(txt_password[rows - 1], btn_ok);
  setTabOrder(btn_ok, btn_cancel);
  std::int32_t w = 0, h = 0;
  // The first text box marks the right edge and the OK button the bottom, so these two are enough
  // to size the window.
  fit_client_size(control_geometry(txt_password[0]), control_geometry(btn_ok), w, h);
  setFixedSize(platform::twips_to_px(w), platform::twips_to_px(h));
  if (const QScreen* s = screen()) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  txt_password[0]->setFocus();
}

void frm_password::ok() {
  if (pwd_mode() == 0) {
    pwd_set_result(true, platform::from_qstring(txt_password[0]->text()), "");
    done(1);
    return;
  }
  const std::string current = platform::from_qstring(txt_password[0]->text());
  const std::string typed = platform::from_qstring(txt_password[1]->text());
  const std::string again = platform::from_qstring(txt_password[2]->text());
  // Only the two new entries are compared here; the current password is passed on with the result.
  // stay_open leaves the dialog up with its fields as typed, and give_up keeps the refusal stored
  // by build().
  switch (pwd_check_change(typed, again)) {
    case PwdCheck::stay_open:
      return;
    case PwdCheck::give_up:
      done(0);
      return;
    case PwdCheck::accept:
      pwd_set_result(true, current, typed);
      done(1);
      return;
  }
}

void frm_password::cancel() { done(0); }

// QDialog calls this for the Escape key, which therefore acts like the Cancel button. cancel()
// must go on using done(), since calling reject() there would recurse without end.
void frm_password::reject() { cancel(); }

}  // namespace qor
