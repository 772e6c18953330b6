#pragma once
// "Save Options": the data folder, the save rate and the further data-logging
// options. Shown modally by the data logger.
#include <QDialog>
#include <string>

#include "platform/prompts.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qor {

class frm_data_dir : public QDialog {
  Q_OBJECT

 public:
  explicit frm_data_dir(QWidget* parent = nullptr);

  QLabel* lb_desc = nullptr;
  QPushButton* btn_fn = nullptr;
  QLabel* lb_save_rate = nullptr;
  QLineEdit* txt_save_rate = nullptr;
  QCheckBox* cb_specify = nullptr;
  QCheckBox* cb_event_save = nullptr;
  QCheckBox* cb_logic_io = nullptr;
  QPushButton* btn_cancel = nullptr;
  QPushButton* btn_exit = nullptr;
  // The save-file dialog of "Change Save Directory" (title, file name, folder).
  platform::Prompt cmmndlg_file;

  // Empty text, or the first failing check's message.
  std::string dtdr_check_save_options() const;
  void dtdr_update_description();

  void btn_fn_click();
  void btn_exit_click();
  void btn_cancel_click();
  void cb_event_save_click();
  void cb_logic_io_click();

  // The data folder and the base name joined by "/".
  const std::string& current_choice() const { return current_choice_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void apply_enabling(bool logic_io_stays_enabled);
  std::string current_choice_;
};

}  // namespace qor
