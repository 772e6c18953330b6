/*
 * Runs a modal step prompt whose arguments and answer live in one static state. ddat_show fills
 * the state, describes the prompt to platform::ask and returns the result kept in the state. The
 * function registered at program start is the real window: it runs the form and marks the prompt
 * as answered. When that mark is missing, ddat_show copies the returned answer into the state
 * itself, so both ways end with the same variables set.
 */
#include "procedures/display_data.h"

#include "platform/open_modals.h"
#include "platform/prompts.h"
#include "procedures/frm_display_data.h"
#include "shared/runtime.h"

namespace qor {
namespace {

// The module variables of the step prompt, kept from one ddat_show to the next.
struct State {
  std::string g_ddat_info;
  std::string g_ddat_units;
  std::int32_t g_ddat_button_mask = 0;
  std::string g_ddat_caption;
  std::string g_ddat_input_value;
  std::string g_ddat_input_label;
  std::string g_ddat_value_format;
  std::int32_t g_ddat_result = 0;
  // Tells ddat_show that the real window ran and the state already holds the answer.
  bool window_answered = false;
  // Points to a local variable of real_window, so it is null whenever no window is up.
  frm_display_data* window = nullptr;
};

State& st() {
  static State s;
  return s;
}

// Indexed by the DDAT_ button numbers, as are the tooltips, so the order must follow that enum.
const char* const kCaptions[DDAT_BUTTON_COUNT] = {"<< Back", "Skip", "Continue", "OK", "Cancel"};
const char* const kTooltips[DDAT_BUTTON_COUNT] = {"Go back to previous step", "Skip this step and proceed",
                                                  "Continue Anyway", "Perform this operation",
                                                  "Cancel this Adjustment"};

// Ignores the prompt it is given, since ddat_show has put the same data into the state.
platform::PromptAnswer real_window(const platform::Prompt&) {
  State& s = st();
  frm_display_data w;
  s.window = &w;
  w.form_load();
  {
    // a close request ends the prompt by its Cancel, which starts nothing
    const platform::OpenModal open([&w] {
      // A prompt already finished keeps its result; a late close request must not turn it into
      // Cancel.
      if (w.prompt_done) return;
      ddat_set_result(DDAT_CANCEL);
      w.prompt_done = true;
    });
    w.exec();
  }
  // Cleared before w is destroyed at the return, so that ddat_window() does not hand out a dead
  // form.
  s.window = nullptr;
  s.window_answered = true;
  platform::PromptAnswer a;
  a.button = s.g_ddat_result;
  a.text = s.g_ddat_input_value;
  a.accepted = true;
  return a;
}

// The initializer exists for its side effect: it registers the window before any prompt is asked
// from main.
const bool registered = [] {
  platform::set_real_window(DDAT_WINDOW_NAME, real_window);
  return true;
}();

}  // namespace

std::int32_t ddat_show(std::string& info, std::string& units, std::int32_t& mask, std::string& caption,
                       std::string& input_value, std::string& input_label, std::string& value_format) {
  State& s = st();
  s.g_ddat_info = info;
  s.g_ddat_units = units;
  s.g_ddat_button_mask = mask;
  // The test covers bits 0 to 4, (1 << 5) - 1 = 31. A mask of 64, the warning bit alone, becomes
  // 64 + 16 = 80; a mask of 24 stays. This must come before the mask and captions are copied into
  // the prompt.
  if ((s.g_ddat_button_mask & ((1 << DDAT_BUTTON_COUNT) - 1)) == 0) s.g_ddat_button_mask |= 1 << DDAT_CANCEL;
  s.g_ddat_caption = caption;
  s.g_ddat_input_value = input_value;
  s.g_ddat_input_label = input_label;
  s.g_ddat_value_format = value_format;

  platform::Prompt p;
  p.kind = platform::PromptKind::window;
  p.form = DDAT_WINDOW_NAME;
  p.title = DDAT_WINDOW_NAME;
  p.text = s.g_ddat_info;
  p.default_text = s.g_ddat_input_value;
  p.mask = static_cast<std::uint32_t>(s.g_ddat_button_mask);
  // Hidden buttons are added as empty texts so that positions remain button indexes: mask 24 gives
  // three empty texts, then "OK" and "Cancel".
  for (std::int32_t i = 0; i < DDAT_BUTTON_COUNT; ++i)
    p.buttons.push_back(ddat_button_on(i) ? kCaptions[i] : "");
  p.items = {s.g_ddat_caption, s.g_ddat_units, s.g_ddat_input_label, s.g_ddat_value_format};
  // Still true from an earlier window, so it is reset before each question.
  s.window_answered = false;
  const platform::PromptAnswer a = platform::ask(p);
  if (!s.window_answered) {
    // an answer by script does what the window's button would
    if (a.button == DDAT_OK && !s.g_ddat_input_label.empty() && ddat_entry_is_numeric(a.text)) {
      // Text that fails the check leaves the initial value in place, while the result still
      // becomes OK.
      ddat_set_input_value(a.text);
    }
    ddat_set_result(a.button);
  }
  return s.g_ddat_result;
}

std::string ddat_input_value() { return st().g_ddat_input_value; }
void ddat_set_result(std::int32_t index) { st().g_ddat_result = index; }
void ddat_set_input_value(const std::string& text) { st().g_ddat_input_value = text; }
// The upper limit keeps the shift off the sign bit of a 32-bit number. Bits above the buttons,
// such as the warning bit, can be tested too.
bool ddat_button_on(std::int32_t n) { return n >= 0 && n < 31 && (st().g_ddat_button_mask & (1 << n)) != 0; }

std::string ddat_info() { return st().g_ddat_info; }
std::string ddat_units() { return st().g_ddat_units; }
std::int32_t ddat_button_mask() { return st().g_ddat_button_mask; }
std::string ddat_caption() { return st().g_ddat_caption; }
std::string ddat_input_label() { return st().g_ddat_input_label; }
std::string ddat_value_format() { return st().g_ddat_value_format; }
std::int32_t ddat_result() { return st().g_ddat_result; }

// An index outside 0 to 4 gives an empty text rather than a read past the table.
std::string ddat_button_caption(std::int32_t index) {
  return index >= 0 && index < DDAT_BUTTON_COUNT ? kCaptions[index] : "";
}
std::string ddat_button_tooltip(std::int32_t index) {
  return index >= 0 && index < DDAT_BUTTON_COUNT ? kTooltips[index] : "";
}

std::string ddat_format_reading(double lbfin) {
  const std::string& f = st().g_ddat_value_format;
  return f.empty() ? general_text(lbfin) : format_pattern(lbfin, f);
}

bool ddat_entry_is_numeric(const std::string& text) { return is_numeric(text); }

frm_display_data* ddat_window() { return st().window; }

}  // namespace qor
