/*
 * Sends Escape and Enter to the derived dialog's buttons and refuses other ways of closing until
 * close_window has set closing_.
 */
#include "shared/dialogs/button_box.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace qor {

ButtonBoxDialog::ButtonBoxDialog() : QDialog(nullptr) {}

void ButtonBoxDialog::close_window() {
  // Must be set before done or hide, since closeEvent and reject turn requests away while it is
  // false.
  closing_ = true;
  stop_before_close();
  if (in_exec)
    done(0);
  else
    hide();
}

void ButtonBoxDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (pressable(cancel_button())) press(cancel_button());
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // A focused button that may be pressed wins over the default one.
    for (std::size_t i = 0; i < btn_arr.size(); ++i) {
      if (btn_arr[i] == focusWidget() && pressable(static_cast<int>(i))) {
        press(static_cast<int>(i));
        event->accept();
        return;
      }
    }
    if (pressable(default_button())) press(default_button());
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ButtonBoxDialog::closeEvent(QCloseEvent* event) {
  if (closing_)
    event->accept();
  else
    event->ignore();
}

void ButtonBoxDialog::reject() {
  if (closing_) QDialog::reject();
}

}  // namespace qor
