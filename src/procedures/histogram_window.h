#pragma once
// What the two noise-histogram windows share: the plot colours, the number
// text of their read-outs and the layout of their controls.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

namespace qor {

class PictureBox;

// 0xBBGGRR
inline constexpr std::int32_t HIST_RED = 0x0000FF;
inline constexpr std::int32_t HIST_GREEN = 0x00FF00;
inline constexpr std::int32_t HIST_GREY = 0x7F7F7F;
inline constexpr std::int32_t HIST_BLUE = 0xFF0000;

// format_number with width 6, default decimals, blank filler.
std::string hist_fmt6(double x);

// lb_count, pic_histy, lb_static, btn_reset and lb_mouse (when given) from
// the window's client size; the plot leaves room below it for the check
// boxes' rows.
void hist_layout(QWidget* window, QLabel* lb_count, QLabel* lb_static, PictureBox* pic_histy,
                 QPushButton* btn_reset, const std::vector<QCheckBox*>& cb_cmd, QLabel* lb_mouse);
// cb_cmd(0) right of Reset, (1) below (0), (2) right of (0), each sized to its caption.
void hist_place_checkboxes(QWidget* window, QPushButton* btn_reset, const std::vector<QCheckBox*>& cb_cmd);

}  // namespace qor
