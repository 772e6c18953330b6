#pragma once
// The step prompt: the instruction of a guided procedure's next step, the live
// torque reading, up to five buttons and an optional number entry (the applied
// load). ddat_show keeps its arguments in module variables, which the window
// frm_display_data reads when it loads; they keep their values after the
// window has gone, so the entry can be read after ddat_show returned.
//
// The window is shown through the prompts seam: kind window, title
// "frm_display_data", text the instruction, default_text the input value,
// mask the button mask, buttons the five captions ("" for a hidden one),
// items the caption, units, input label and value format. An answer by script
// gives the pressed index in `button` and, for OK with an input row, the
// typed text in `text` (kept only when it passes OK's numeric check).
#include <cstdint>
#include <string>

namespace qor {

inline constexpr char DDAT_WINDOW_NAME[] = "frm_display_data";

// Button indexes (bit n of the mask shows button n).
enum : std::int32_t {
  DDAT_BACK = 0,
  DDAT_SKIP = 1,
  DDAT_CONTINUE = 2,
  DDAT_OK = 3,
  DDAT_CANCEL = 4,
};
inline constexpr std::int32_t DDAT_BUTTON_COUNT = 5;
// Mask bit 6: the window and its controls are yellow.
inline constexpr std::int32_t DDAT_WARNING_BIT = 6;
inline constexpr std::int32_t DDAT_MASK_OK_CANCEL = 24;

// Shows the prompt modally; returns the index of the pressed button. A mask
// without any of bits 0 to 4 shows Cancel, so the window can always be closed.
std::int32_t ddat_show(std::string& info, std::string& units, std::int32_t& mask, std::string& caption,
                       std::string& input_value, std::string& input_label, std::string& value_format);
// After OK with an input row the accepted text, otherwise the caller's initial text.
std::string ddat_input_value();

void ddat_set_result(std::int32_t index);
void ddat_set_input_value(const std::string& text);
bool ddat_button_on(std::int32_t n);

std::string ddat_info();
std::string ddat_units();
std::int32_t ddat_button_mask();
std::string ddat_caption();
std::string ddat_input_label();
std::string ddat_value_format();
std::int32_t ddat_result();

std::string ddat_button_caption(std::int32_t index);
std::string ddat_button_tooltip(std::int32_t index);
// A reading as the prompt shows it: in the value format, or its general text
// when the format is empty.
std::string ddat_format_reading(double lbfin);
// What OK accepts in the input row.
bool ddat_entry_is_numeric(const std::string& text);

}  // namespace qor
