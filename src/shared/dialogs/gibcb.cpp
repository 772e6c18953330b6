/*
 * Runs the check-box dialog behind gibcb_box(). The caller's arguments are turned into a prompt
 * and also kept as a pending Call; if the prompt is answered on screen, real_dialog() takes the
 * Call, runs the window modally and returns the state that gibcb_set_result() recorded.
 * gibcb_box() then filters the answer's mask and hands it back. One shared State links these
 * steps, so there is one current dialog at a time, and opening another closes it first.
 */
#include "shared/dialogs/gibcb.h"

#include "platform/prompts.h"
#include "shared/dialogs/frm_gibcb.h"
#include "shared/dialogs/pending_call.h"
#include "shared/text.h"

namespace qor {
namespace {

struct Call {
  std::string settings;
  std::int32_t mask = 0;
  std::string title;
  std::string font;
  std::int32_t disabled = 0;
  std::string buttons;
};

struct State {
  bool shown = false;
  std::int32_t result_mask = 0;
  std::int16_t result_index = -1;
  frm_gibcb* window = nullptr;
  // Points at a local of gibcb_box(), so it must not outlive that call.
  const Call* pending = nullptr;
};

State& st() {
  static State s;
  return s;
}

std::string join(const std::vector<std::string>& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? "|" : "") + v[i];
  return out;
}

platform::PromptAnswer real_dialog(const platform::Prompt& p) {
  State& s = st();
  Call c;
  if (s.pending) {
    c = *s.pending;
  } else {
    // settings rebuilt from the two caption lists
    for (std::size_t i = 0; i < p.items.size(); ++i) {
      // Without a set caption the cleared one serves for both states. Items "On" and "Tare" with
      // the single value "Off" become "^On^Off|^Tare^Tare".
      const std::string set = i < p.values.size() ? p.values[i] : p.items[i];
      c.settings += (i ? "|^" : "^") + p.items[i] + "^" + set;
    }
    c.mask = static_cast<std::int32_t>(p.mask);
    c.title = p.title;
    c.font = p.font;
    c.disabled = p.style;
    c.buttons = join(p.buttons);
  }
  frm_gibcb w;
  s.window = &w;
  // Preset so that a run in which no result is recorded reports index -1, not accepted, with the
  // initial mask.
  s.result_index = -1;
  s.result_mask = c.mask;
  w.gibcb_init(c.settings, c.mask, c.title, c.font, c.disabled, c.buttons);
  s.shown = true;
  w.in_exec = true;
  w.exec();
  w.in_exec = false;
  s.window = nullptr;
  s.shown = false;
  platform::PromptAnswer a;
  a.button = s.result_index;
  a.mask = static_cast<std::uint32_t>(s.result_mask);
  a.accepted = s.result_index >= 0;
  return a;
}

// The initialiser runs for its side effect: it installs real_dialog at program start, without an
// explicit call.
const bool registered = [] {
  platform::set_real_prompt(platform::PromptKind::check_box, real_dialog);
  return true;
}();

}  // namespace

// "^Do^Don't^ Tare on Shunt" splits into "", "Do", "Don't" and " Tare on Shunt". Parts 0 and 3 go
// to both captions, giving "Do Tare on Shunt" and "Don't Tare on Shunt".
void gibcb_captions(const std::string& setting, std::string& cleared, std::string& set) {
  cleared.clear();
  set.clear();
  PieceArray parts(23);
  const std::int32_t n = split(setting, "^", parts);
  if (n > 21) return;
  for (std::int32_t k = 0; k < n; ++k) {
    const std::string& part = parts[static_cast<std::size_t>(k)];
    if (k % 3 != 2) cleared += part;
    if (k % 3 != 1) set += part;
  }
}

void gibcb_caption_tables(const std::string& settings, std::vector<std::string>& cleared,
                          std::vector<std::string>& set) {
  cleared.clear();
  set.clear();
  PieceArray parts(gibcb_max_items + 1);
  const std::int32_t n = split(settings, "|", parts);
  for (std::int32_t i = 0; i < n; ++i) {
    std::string c, s;
    gibcb_captions(parts[static_cast<std::size_t>(i)], c, s);
    cleared.push_back(c);
    set.push_back(s);
  }
}

// Prefixes go two characters at a time, so "?g?!Run" becomes "Run" and a lone "?" becomes empty.
// Empty captions are kept so that positions still match the button list.
std::vector<std::string> gibcb_button_captions(const std::string& buttons) {
  PieceArray parts(gibcb_max_items + 1);
  const std::int32_t n = split(buttons, "|", parts);
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < n; ++i) {
    std::string c = parts[static_cast<std::size_t>(i)];
    while (!c.empty() && c[0] == '?') c.erase(0, std::min<std::size_t>(2, c.size()));
    out.push_back(c);
  }
  return out;
}

// Three settings give 7. Counts from 32 up are handled apart because shifting a 32-bit value by 32
// is undefined.
std::uint32_t gibcb_valid_bits(std::size_t count) { return count >= 32 ? 0xFFFFFFFFu : ((1u << count) - 1u); }

std::int16_t gibcb_box(std::string& cb_pipe_joined_text, std::int32_t& cb_return, std::string& window_title,
                       std::string& font_name, std::int32_t& disabled_mask, std::string& pipe_joined_button) {
  State& s = st();
  if (s.shown) gibcb_close();
  if (window_title.empty()) window_title = "Info Box";
  if (font_name.empty()) font_name = "Courier New";

  platform::Prompt p;
  p.kind = platform::PromptKind::check_box;
  p.title = window_title;
  p.text = cb_pipe_joined_text;
  gibcb_caption_tables(cb_pipe_joined_text, p.items, p.values);
  p.buttons = gibcb_button_captions(pipe_joined_button);
  p.mask = static_cast<std::uint32_t>(cb_return);
  p.style = disabled_mask;
  p.font = font_name;

  const Call call{cb_pipe_joined_text, cb_return, window_title, font_name, disabled_mask, pipe_joined_button};
  const platform::PromptAnswer a = ask_with_pending_call(s.pending, call, p);

  // whatever answered, a disabled setting keeps its initial state
  const auto disabled = static_cast<std::uint32_t>(disabled_mask);
  // With initial mask 5, disabled mask 4 and answer 2, bit 1 comes from the answer and bit 2 from
  // the initial mask, giving 6. The last step drops bits that belong to no setting.
  const std::uint32_t mask = ((a.mask & ~disabled) | (static_cast<std::uint32_t>(cb_return) & disabled)) &
                             gibcb_valid_bits(p.items.size());
  s.result_mask = static_cast<std::int32_t>(mask);
  s.result_index = static_cast<std::int16_t>(a.button);
  cb_return = s.result_mask;
  return s.result_index;
}

// Works on copies so the default title and font are not written to the caller; cb_return is still
// updated. The non-const locals also select the other overload, where the parameters themselves
// would call this one again.
std::int16_t gibcb_box(const std::string& cb_pipe_joined_text, std::int32_t& cb_return,
                       const std::string& window_title, const std::string& font_name,
                       const std::int32_t& disabled_mask, const std::string& pipe_joined_button) {
  std::string settings = cb_pipe_joined_text;
  std::string title = window_title;
  std::string font = font_name;
  std::int32_t disabled = disabled_mask;
  std::string buttons = pipe_joined_button;
  return gibcb_box(settings, cb_return, title, font, disabled, buttons);
}

void gibcb_set_result(std::int32_t mask, std::int16_t index) {
  st().result_mask = mask;
  st().result_index = index;
}

void gibcb_close() {
  State& s = st();
  if (!s.shown) return;
  // Cleared before the window closes, so a nested call returns at once. The window is a local of
  // real_dialog() and is not deleted here.
  s.shown = false;
  if (s.window) s.window->close_window();
}

frm_gibcb* gibcb_window() { return st().window; }

}  // namespace qor
