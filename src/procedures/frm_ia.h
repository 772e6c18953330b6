#pragma once
// The input-actions window: a grid with one column per digital input and one
// row per action; the cell of each input's action ("IA" + the input's index
// letter, read back from the instrument) is green. A click sends that
// input's new action at once; OK keeps what was sent, Cancel sends back the
// actions read when the window opened.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace qor {

inline constexpr char IA_WINDOW_NAME[] = "frm_ia";
inline constexpr std::int32_t IA_GREEN = 0x00FF00;   // the input's action
inline constexpr std::int32_t IA_YELLOW = 0x00FFFF;  // a disabled cell

void ia_show();

class frm_ia : public QDialog {
  Q_OBJECT

 public:
  frm_ia();

  std::vector<QLabel*> lb_pin;
  std::vector<QLabel*> lb_ia;
  std::vector<QPushButton*> btn_ii;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;

  // Inputs and actions of the grid; cell i is input i mod P, action i div P.
  std::int32_t input_count = 0;
  std::int32_t action_count = 0;
  // The commands that put each input's opening action back ("IA", letter,
  // number), in input order; an input whose action could not be read has
  // none, so Cancel leaves it alone.
  std::vector<std::string> opening_commands;

  void form_load();
  void ia_paint_grid();
  void btn_ii_click(int index);
  void btn_ok_click();
  void btn_cancel_click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  bool closing_ = false;
};

}  // namespace qor
