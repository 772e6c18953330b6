#pragma once
// The check-box dialog: a column of on/off settings shown as toggle buttons,
// each with a caption per state, and a row of command buttons under them.
// Asks through the prompts seam (kind check_box): the prompt's items are the
// captions of the cleared states, its values those of the set states, its
// mask the initial mask and its style the disabled mask; the answer gives the
// pressed button and the final mask.
#include <cstdint>
#include <string>
#include <vector>

namespace qor {

class frm_gibcb;

constexpr int gibcb_max_items = 101;

// Settings separated by "|", each split at "^": part k goes to both captions
// when k mod 3 is 0, to the cleared caption when 1, to the set caption when 2
// ("^Do^Don't^ Tare on Shunt"). Bit i of the masks belongs to setting i.
// Returns the index from 0 of the pressed button; cb_return carries the
// initial mask in and the final mask out (a disabled setting keeps its bit).
// An empty title becomes "Info Box", an empty font "Courier New", written back.
std::int16_t gibcb_box(std::string& cb_pipe_joined_text, std::int32_t& cb_return, std::string& window_title,
                       std::string& font_name, std::int32_t& disabled_mask, std::string& pipe_joined_button);
std::int16_t gibcb_box(const std::string& cb_pipe_joined_text, std::int32_t& cb_return,
                       const std::string& window_title, const std::string& font_name,
                       const std::int32_t& disabled_mask, const std::string& pipe_joined_button);

// Stores the result of a press (used by the window).
void gibcb_set_result(std::int32_t mask, std::int16_t index);
void gibcb_close();
frm_gibcb* gibcb_window();  // the dialog on screen, null when none

// ---- parts without a display ----------------------------------------------

// The two captions of one setting; both empty for more than 21 parts.
void gibcb_captions(const std::string& setting, std::string& cleared, std::string& set);
void gibcb_caption_tables(const std::string& settings, std::vector<std::string>& cleared,
                          std::vector<std::string>& set);
// Button captions with their leading "?x" prefixes dropped.
std::vector<std::string> gibcb_button_captions(const std::string& buttons);
// The mask bits that settings 0 to count - 1 own.
std::uint32_t gibcb_valid_bits(std::size_t count);

}  // namespace qor
