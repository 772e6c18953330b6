/*
 * Turns a text and a "|"-separated list of captions into a message box prompt and gives back the
 * button number of the answer.
 */
#include "shared/gmb_prompt.h"

#include <algorithm>

#include "platform/prompts.h"
#include "shared/text.h"

namespace qor {

std::string gmb_prepare_text(const std::string& text, std::int32_t style) {
  // Unescaping comes first, so line ends it produces at the end of the text are trimmed too.
  std::string t = (style & gmb_raw_text) ? text : unescape_c(text);
  while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
  t.erase(std::remove(t.begin(), t.end(), '\v'), t.end());
  return t;
}

std::int16_t gmb_ask_plain(const std::string& text, const std::string& buttons, std::int32_t style) {
  platform::Prompt p;
  p.kind = platform::PromptKind::message_box;
  p.text = gmb_prepare_text(text, style);
  PieceArray parts(gmb_max_buttons + 1);
  const std::int32_t n = split(buttons, "|", parts);
  // Empty captions are dropped, so the buttons after one move up a place.
  for (std::int32_t i = 0; i < n; ++i)
    if (!parts[static_cast<std::size_t>(i)].empty()) p.buttons.push_back(parts[static_cast<std::size_t>(i)]);
  p.style = style;
  p.font = "Courier New";
  p.min_font = 8;
  p.max_font = 36;
  return static_cast<std::int16_t>(platform::ask(p).button);
}

}  // namespace qor
