#pragma once
// The check-box dialog's window.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <cstdint>
#include <string>
#include <vector>

namespace qor {

class frm_gibcb : public QDialog {
  Q_OBJECT
 public:
  frm_gibcb();

  // Stores the arguments and builds the caption tables, then lays out the window.
  void gibcb_init(const std::string& cb_pipe_joined_text, std::int32_t cb_return,
                  const std::string& window_title, const std::string& font_name, std::int32_t disabled_mask,
                  const std::string& pipe_joined_button);

  bool press_caption(const std::string& caption);  // first visible, enabled button with it
  void toggle(std::size_t setting);                // as a click on the setting

  QLabel* lb_info = nullptr;
  std::vector<QPushButton*> cb_arr;
  std::vector<QPushButton*> btn_arr;
  int chosen_font_size() const { return font_size_; }
  int default_index() const { return default_index_; }
  int cancel_index() const { return cancel_index_; }

  bool in_exec = false;
  void close_window();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void showEvent(QShowEvent* event) override;

 private:
  void build();
  void fit_window();
  void show_state(std::size_t setting);
  void press(int index);

  std::string title_;
  std::string settings_;
  std::string font_name_;
  std::string buttons_;
  std::int32_t initial_mask_ = 0;
  std::int32_t disabled_mask_ = 0;
  std::int16_t setting_count_ = 0;
  std::int16_t button_count_ = 0;
  std::vector<std::string> cleared_;
  std::vector<std::string> set_;
  std::vector<std::string> captions_;
  int font_size_ = 0;
  int default_index_ = -1;
  int cancel_index_ = -1;
  bool closing_ = false;
  bool fitting_ = false;
};

}  // namespace qor
