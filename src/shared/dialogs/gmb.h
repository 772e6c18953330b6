#pragma once
// The program's own message box: a text, any number of buttons given as one
// "|"-separated list with "?" prefixes for rows, colours and states, colours
// by style, the largest font that fits the screen, a countdown, and a modeless
// "please wait" form that stays up until the next box or gmb_close. One box
// exists at a time.
//
// gmb_box asks through the prompts seam (kind message_box), so tests answer
// it by script; the real window is frm_gib. The prompt carries the prepared
// text, every caption (prefixes taken off) and the countdown in whole
// seconds. A modeless box is asked too; its answer is ignored (-1).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shared/dialogs/layout.h"
#include "shared/gmb_prompt.h"

namespace qor {

class frm_gib;

// Returns the index from 0 of the pressed button among the non-empty captions,
// 0 when a countdown ran out, -1 when nothing was pressed (always so for a
// modeless box). An empty font_name becomes "Courier New", and a countdown
// empties the button list; both are written back.
std::int16_t gmb_box(std::string& prompt_text, std::string& pipe_delimited_button_text,
                     std::int32_t& window_style, std::string& window_title, std::string& font_name,
                     double& wait_time_sec, std::int32_t& min_font_size, std::int32_t& max_font_size);
// The same for values that need nothing written back; defaults are the usual call.
std::int16_t gmb_box(const std::string& prompt_text, const std::string& pipe_delimited_button_text,
                     const std::int32_t& window_style = 0, const std::string& window_title = "",
                     const std::string& font_name = "Courier New", const double& wait_time_sec = 0,
                     const std::int32_t& min_font_size = 8, const std::int32_t& max_font_size = 36);
// Style 48 (yellow) / 64 (green), "Courier New", no countdown, sizes 8 to 36;
// an empty text shows nothing and returns -1.
std::int16_t gmb_warn(const std::string& text, const std::string& buttons, const std::string& title = "");
std::int16_t gmb_info(const std::string& text, const std::string& buttons, const std::string& title = "");
// Closes the box on screen, if any.
void gmb_close();
// Whether the box on screen was given a title.
bool gmb_has_title();
// The result of the last box; stays readable after it closed, until the next box loads.
std::int16_t gmb_last_result();
// The box on screen, null when none (for tests and for windows that must raise it).
frm_gib* gmb_window();

// ---- the box's parts, without a display -----------------------------------

// Tenths of a second, halves to even.
std::int32_t gmb_countdown_tenths(double wait_time_sec);

constexpr std::int32_t gmb_max_rows = 41;

struct GibButton {
  std::string caption;  // without tooltip and prefixes
  std::string tooltip;
  bool coloured = false;
  std::int32_t back_colour = 0;  // when coloured
  std::int32_t row = 0;
  std::int32_t font_style = font_bold;  // bold, plus italic for "?/"
  bool disabled = false;
  bool hidden = false;      // keeps its place in the row
  std::int16_t result = 0;  // what pressing it returns
};

enum class GibAlign { centred, left, right };

struct GibRow {
  GibAlign align = GibAlign::centred;
  bool half_height = false;
};

struct GibButtons {
  std::vector<GibButton> buttons;
  std::vector<GibRow> rows{GibRow{}};
  std::int16_t focus_index = 0;
  int default_index = -1;  // Enter
  int cancel_index = -1;   // Esc
  bool added_ok = false;   // the box had no way to be closed; an OK was added
};

// Splits and parses the list. `closable_otherwise` is true when the box closes
// without a button (a countdown or a modeless box); when it is false and no
// button could be pressed, a working "OK" is added (returning 0 when it is the
// only button, else -1).
GibButtons gmb_parse_buttons(const std::string& list, std::int32_t style, bool closable_otherwise);

// Text measures at one font size, in twips.
struct GibMeasures {
  double mj_height = 0;                // height of "Mj"
  double text_width = 0;               // the text's longest line
  double text_height = 0;              // all its lines
  std::vector<double> caption_widths;  // "MM" followed by each caption
};
using GibMeasure = std::function<GibMeasures(int points)>;

struct GibScreen {
  double width = 0;  // twips
  double height = 0;
  double frame_width = 0;   // window width less client width
  double frame_height = 0;  // window height less client height
};

// The largest size from min to max at which the box fits the screen; the
// minimum when even it does not fit or when min is above max.
int gmb_choose_font_size(const GibButtons& b, int min_size, int max_size, double margin,
                         const GibScreen& screen, const GibMeasure& measure);

struct GibLayout {
  Geometry text_box;
  bool overflow = false;  // the scrolling text box is used
  std::vector<Geometry> buttons;
  bool has_timeline = false;
  Geometry timeline;
  std::int32_t client_width = 0;
  std::int32_t client_height = 0;
};

// Places text box, buttons and countdown strip at the chosen size; margin is
// the layout margin (60 twips).
GibLayout gmb_compute_layout(const GibButtons& b, const GibMeasures& at_size, double margin,
                             const GibScreen& screen, bool countdown);

// Caption of an untitled counting box: "<= 2.9 seconds left " and the stamp.
std::string gmb_countdown_caption(std::int32_t tenths_left, const std::string& stamp);

}  // namespace qor
