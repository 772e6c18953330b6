#pragma once
// A dialog that only its buttons end: Escape presses the cancel button, Enter
// the focused button or else the default one, and the window's close button
// does nothing; the module that shows it ends it with close_window.
#include <QDialog>
#include <QPushButton>
#include <vector>

namespace qor {

class ButtonBoxDialog : public QDialog {
 public:
  std::vector<QPushButton*> btn_arr;

  // Set by the module around a modal run; close_window then ends the run.
  bool in_exec = false;
  void close_window();

 protected:
  ButtonBoxDialog();

  // Whether the keys may press button index (in range, shown and enabled).
  virtual bool pressable(int index) const = 0;
  virtual void press(int index) = 0;
  virtual int default_button() const = 0;  // -1: none
  virtual int cancel_button() const = 0;   // -1: none
  // What stops with the window (a countdown), before it closes.
  virtual void stop_before_close() {}

  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  bool closing_ = false;
};

}  // namespace qor
