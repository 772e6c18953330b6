/*
 * Declares the password dialog as a QDialog with lists of labels and edit boxes; overriding
 * reject() lets the class itself handle Escape and the close button.
 */
#pragma once
// The password dialog's window.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

namespace qor {

class frm_password : public QDialog {
  Q_OBJECT
 public:
  frm_password();

  std::vector<QLabel*> lb_title;
  std::vector<QLineEdit*> txt_password;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;

  void ok();
  void cancel();

 protected:
  void reject() override;

 private:
  void build();
};

}  // namespace qor
