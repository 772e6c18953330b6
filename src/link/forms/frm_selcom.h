#pragma once
// The port and address chooser window "Choose COM Port": it draws the
// chooser's state and reports the user's picks back; the search itself and
// the serial-port control are in link/selcom.h.
#include <QDialog>
#include <string>

#include "platform/serial_port.h"

class QKeyEvent;
class QLabel;
class QListWidget;
class QPushButton;

namespace qor {

class frm_selcom : public QDialog {
  Q_OBJECT

 public:
  // The control lives beside the window, so unloading the window never
  // leaves the link with a dangling port.
  explicit frm_selcom(platform::SerialPort& port, QWidget* parent = nullptr);
  ~frm_selcom() override;

  QLabel* lb_commport = nullptr;
  QListWidget* ls_comport = nullptr;
  QLabel* lb_id = nullptr;
  QListWidget* ls_id = nullptr;
  QLabel* lb_info = nullptr;
  QPushButton* btn_retry = nullptr;
  QPushButton* btn_abort = nullptr;
  QPushButton* btn_ip = nullptr;
  platform::SerialPort& MSComm1;

  // The failure, shown whole: lines break inside a word too long for one.
  void set_info(const std::string& text);
  std::string info() const;
  void show_id_list(bool on);
  bool id_list_shown() const;
  void lay_out();
  // Shows the chooser's state: title, both lists with their picked entries,
  // the failure and which of the address list and the TCP/IP button show.
  void load();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Escape presses Abort, the cancel button, instead of closing the window.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Shows the failure in lines that fit a box this wide (twips).
  void show_info(std::int32_t width);

  bool laying_out_ = false;
  std::string info_;
};

// Makes the window the real port_chooser prompt; the program calls it once at
// start. Each showing builds the window anew from the chooser's state.
void selcom_register_window();
// The window while it is shown, else null.
frm_selcom* selcom_form();

}  // namespace qor
