#pragma once
// The multi-field input dialog's window; it lays out its rows from the
// field table of user_input.h.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

namespace qor {

class frm_user_input : public QDialog {
  Q_OBJECT
 public:
  frm_user_input();

  std::vector<QLabel*> lb_title;
  std::vector<QLineEdit*> txt_input;
  std::vector<QLabel*> lb_uicomment;
  QPushButton* btn_exit = nullptr;
  QPushButton* btn_cancel = nullptr;

  void lay_out();
  void ok();
  void cancel();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  int row_of(QObject* box) const;
  void move_focus(int from, int step);
};

// The dialog on screen, null when none (for tests).
frm_user_input* user_input_window();

}  // namespace qor
