#pragma once
// The message box's window: text box, rows of buttons and the countdown strip.
#include <QTextEdit>
#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/dialogs/button_box.h"
#include "shared/dialogs/drawing.h"
#include "shared/dialogs/gmb.h"

namespace qor {

class frm_gib : public ButtonBoxDialog {
  Q_OBJECT
 public:
  frm_gib();
  ~frm_gib() override;

  // Stores the call's arguments and prepares the text; builds the window.
  void gmb_init(const std::string& prompt_text, const std::string& pipe_delimited_button_text,
                std::int32_t window_style, const std::string& window_title, const std::string& font_name,
                double wait_time_sec, std::int32_t min_font_size, std::int32_t max_font_size);
  // The result of the last box (-1 while none was pressed).
  static std::int16_t gmb_ret();
  std::int16_t result() const { return result_; }

  // Presses the button with this caption (first match); false when there is
  // none that is visible and enabled.
  bool press_caption(const std::string& caption);
  void gmb_focus_button();
  void gmb_use_scrolling_text();

  QTextEdit* txt_mssga = nullptr;
  QTextEdit* txt_mssgb = nullptr;
  PictureBox* pic_timeline = nullptr;
  QTimer* gibTimer1 = nullptr;

  const std::string& prepared_text() const { return text_; }
  const GibButtons& parsed_buttons() const { return parsed_; }
  std::int32_t countdown() const { return countdown_; }
  int chosen_font_size() const { return font_size_; }

  // Set by the module around a handler; closing respects it.
  int in_handler = 0;

 protected:
  bool pressable(int index) const override;
  void press(int index) override;
  int default_button() const override { return parsed_.default_index; }
  int cancel_button() const override { return parsed_.cancel_index; }
  void stop_before_close() override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void build();
  void fit_window();
  void grow_to_document();
  void tick();

  std::int16_t result_ = -1;
  std::string text_;
  std::string button_list_;
  std::string title_;
  std::int32_t style_ = 0;
  std::int16_t focus_index_ = 0;
  std::string font_name_;
  std::int32_t countdown_ = 0;
  std::int32_t min_font_size_ = 6;
  std::int32_t max_font_size_ = 36;
  double bar_position_ = 0;
  double bar_step_ = 0;
  std::int16_t button_count_ = 0;
  GibButtons parsed_;
  int font_size_ = 0;
  bool overflow_ = false;
  bool fitting_ = false;
};

}  // namespace qor
