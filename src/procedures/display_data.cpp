#include "procedures/display_data.h"

#include "platform/prompts.h"
#include "procedures/frm_display_data.h"
#include "shared/runtime.h"

namespace qor {
namespace {

struct State {
  std::string info;
  std::string units;
  std::int32_t button_mask = 0;
  std::string caption;
  std::string input_value;
  std::string input_label;
  std::string value_format;
  std::int32_t result = 0;
  bool window_answered = false;
  frm_display_data* window = nullptr;
};

State& st() {
  static State s;
  return s;
}

const char* const kCaptions[DDAT_BUTTON_COUNT] = {"<< Back", "Skip", "Continue", "OK", "Cancel"};
const char* const kTooltips[DDAT_BUTTON_COUNT] = {"Go back to previous step", "Skip this step and proceed",
                                                  "Continue Anyway", "Perform this operation",
                                                  "Cancel this Adjustment"};

platform::PromptAnswer real_window(const platform::Prompt&) {
  State& s = st();
  frm_display_data w;
  s.window = &w;
  w.form_load();
  w.exec();
  s.window = nullptr;
  s.window_answered = true;
  platform::PromptAnswer a;
  a.button = s.result;
  a.text = s.input_value;
  a.accepted = true;
  return a;
}

const bool registered = [] {
  platform::set_real_window(DDAT_WINDOW_NAME, real_window);
  return true;
}();

}  // namespace

std::int32_t ddat_show(std::string& info, std::string& units, std::int32_t& mask, std::string& caption,
                       std::string& input_value, std::string& input_label, std::string& value_format) {
  State& s = st();
  s.info = info;
  s.units = units;
  s.button_mask = mask;
  if ((s.button_mask & ((1 << DDAT_BUTTON_COUNT) - 1)) == 0) s.button_mask |= 1 << DDAT_CANCEL;
  s.caption = caption;
  s.input_value = input_value;
  s.input_label = input_label;
  s.value_format = value_format;

  platform::Prompt p;
  p.kind = platform::PromptKind::window;
  p.form = DDAT_WINDOW_NAME;
  p.title = DDAT_WINDOW_NAME;
  p.text = s.info;
  p.default_text = s.input_value;
  p.mask = static_cast<std::uint32_t>(s.button_mask);
  for (std::int32_t i = 0; i < DDAT_BUTTON_COUNT; ++i)
    p.buttons.push_back(ddat_button_on(i) ? kCaptions[i] : "");
  p.items = {s.caption, s.units, s.input_label, s.value_format};
  s.window_answered = false;
  const platform::PromptAnswer a = platform::ask(p);
  if (!s.window_answered) {
    // an answer by script does what the window's button would
    if (a.button == DDAT_OK && !s.input_label.empty() && ddat_entry_is_numeric(a.text)) {
      ddat_set_input_value(a.text);
    }
    ddat_set_result(a.button);
  }
  return s.result;
}

std::string ddat_input_value() { return st().input_value; }
void ddat_set_result(std::int32_t index) { st().result = index; }
void ddat_set_input_value(const std::string& text) { st().input_value = text; }
bool ddat_button_on(std::int32_t n) { return n >= 0 && n < 31 && (st().button_mask & (1 << n)) != 0; }

std::string ddat_info() { return st().info; }
std::string ddat_units() { return st().units; }
std::int32_t ddat_button_mask() { return st().button_mask; }
std::string ddat_caption() { return st().caption; }
std::string ddat_input_label() { return st().input_label; }
std::string ddat_value_format() { return st().value_format; }
std::int32_t ddat_result() { return st().result; }

std::string ddat_button_caption(std::int32_t index) {
  return index >= 0 && index < DDAT_BUTTON_COUNT ? kCaptions[index] : "";
}
std::string ddat_button_tooltip(std::int32_t index) {
  return index >= 0 && index < DDAT_BUTTON_COUNT ? kTooltips[index] : "";
}

std::string ddat_format_reading(double lbfin) {
  const std::string& f = st().value_format;
  return f.empty() ? general_text(lbfin) : format_pattern(lbfin, f);
}

bool ddat_entry_is_numeric(const std::string& text) { return is_numeric(text); }

frm_display_data* ddat_window() { return st().window; }

}  // namespace qor
