#pragma once
// The message box's prompt without its window: the style bits, the text as
// the box shows it, and a box of plain captions asked through the prompts
// seam, for code that has no windows of its own (the link). The box itself
// is shared/dialogs/gmb.h; its real window shows these prompts too.
#include <cstdint>
#include <string>

namespace qor {

// Style bits of window_style; the low 24 bits choose the colours (16 red,
// 48 yellow, 64 green, 96 light red with yellow text).
enum : std::int32_t {
  gmb_style_red = 16,
  gmb_style_yellow = 48,
  gmb_style_green = 64,
  gmb_style_alarm = 96,
  gmb_centred = 0x1000000,
  gmb_border = 0x2000000,
  gmb_modeless = 0x4000000,
  gmb_raw_text = 0x8000000,
};

constexpr std::int32_t gmb_max_buttons = 100;

// The text as the box shows it: escapes decoded (unless gmb_raw_text),
// trailing CR and LF removed, vertical tabs removed.
std::string gmb_prepare_text(const std::string& text, std::int32_t style);

// Asks as gmb_box would ask a box without title and countdown, in "Courier
// New" sizes 8 to 36: the captions are "|"-separated and carry no "?"
// prefixes. Returns the index from 0 of the pressed button, -1 when none.
std::int16_t gmb_ask_plain(const std::string& text, const std::string& buttons, std::int32_t style = 0);

}  // namespace qor
