/*
 * Declares a dialog that edits a bit mask through checkable buttons, keeping the call's arguments,
 * the captions derived from them and the widgets side by side, so that one index finds a setting
 * in all of them.
 */
#pragma once
// The check-box dialog's window.
#include <QLabel>
#include <QPushButton>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/dialogs/button_box.h"

namespace qor {

class frm_gibcb : public ButtonBoxDialog {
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
  // Holds one hidden button even when there are no settings, so count settings with
  // cleared_.size().
  std::vector<QPushButton*> cb_arr;
  int chosen_font_size() const { return font_size_; }
  int default_index() const { return default_index_; }
  int cancel_index() const { return cancel_index_; }

 protected:
  // A range check is enough, as build() shows and enables a button for each caption.
  bool pressable(int index) const override {
    return index >= 0 && static_cast<std::size_t>(index) < captions_.size();
  }
  void press(int index) override;
  int default_button() const override { return default_index_; }
  int cancel_button() const override { return cancel_index_; }
  void showEvent(QShowEvent* event) override;

 private:
  void build();
  void fit_window();
  void show_state(std::size_t setting);

  std::string title_;
  std::string settings_;
  std::string font_name_;
  std::string buttons_;
  std::int32_t initial_mask_ = 0;
  std::int32_t disabled_mask_ = 0;
  std::int16_t setting_count_ = 0;
  std::int16_t button_count_ = 0;
  // Captions of each setting in its off state; set_ holds the on state under the same index.
  std::vector<std::string> cleared_;
  std::vector<std::string> set_;
  std::vector<std::string> captions_;
  int font_size_ = 0;
  // Both stay -1 when no button has that role.
  int default_index_ = -1;
  int cancel_index_ = -1;
  bool fitting_ = false;
};

}  // namespace qor
