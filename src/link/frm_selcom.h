#pragma once
// The port and address chooser window "Choose COM Port". It owns the
// program's serial-port control; the search itself is in selcom.h.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/serial_port.h"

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

  std::string comm_app_name;
  std::vector<std::int16_t> port_numbers;  // COM number behind each entry of ls_comport
  bool is_loading = false;

  void set_info(const std::string& text);
  std::string info() const;
  void show_id_list(bool on);
  bool id_list_shown() const;
  void lay_out();
  // Binds the port, scans the COM ports and fills both lists.
  void load();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool laying_out_ = false;
};

}  // namespace qor
