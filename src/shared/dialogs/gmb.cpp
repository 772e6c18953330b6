/*
 * Runs the message box behind gmb_box(), together with the button-list parser, font choice and
 * layout arithmetic that need no window. gmb_box() builds a prompt and a pending Call; when the
 * prompt is answered on screen, real_box() creates a frm_gib from the Call and either runs it
 * modally or leaves it showing. One shared State tracks the current window, the last result and
 * the windows awaiting deletion. Opening a box closes the current one first, and gmb_close()
 * decides who deletes a window by whether it is in a modal run or in one of its own handlers.
 */
#include "shared/dialogs/gmb.h"

#include <algorithm>
#include <cmath>

#include "platform/open_modals.h"
#include "platform/prompts.h"
#include "shared/dialogs/frm_gib.h"
#include "shared/dialogs/pending_call.h"
#include "shared/runtime.h"
#include "shared/text.h"
#include "shared/timing.h"

namespace qor {
namespace {

struct Call {
  std::string text;
  std::string buttons;
  std::int32_t style = 0;
  std::string title;
  std::string font;
  double wait = 0;
  std::int32_t min_size = 0;
  std::int32_t max_size = 0;
};

struct State {
  bool shown = false;
  bool titled = false;
  std::int16_t last_result = -1;
  frm_gib* window = nullptr;
  std::vector<frm_gib*> retired;  // closed from inside their own handlers; deleted later
  const Call* pending = nullptr;
};

State& st() {
  static State s;
  return s;
}

// Frees closed windows whose handlers have since returned. It runs when the next box opens, so a
// retired window can linger until then.
void delete_retired() {
  auto& r = st().retired;
  for (auto it = r.begin(); it != r.end();) {
    if ((*it)->in_handler == 0) {
      delete *it;
      it = r.erase(it);
    } else {
      ++it;
    }
  }
}

std::string join(const std::vector<std::string>& v, const std::string& sep) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? sep : std::string()) + v[i];
  return out;
}

platform::PromptAnswer real_box(const platform::Prompt& p) {
  State& s = st();
  // a prompt built elsewhere carries the prepared text and plain captions
  const Call c = s.pending ? *s.pending
                           : Call{p.text,
                                  join(p.buttons, "|"),
                                  p.style | gmb_raw_text,
                                  p.title,
                                  p.font,
                                  static_cast<double>(p.countdown),
                                  p.min_font,
                                  p.max_font};
  if (s.shown) gmb_close();
  // With a pending call gmb_box() has already set this from the caller's title.
  if (!s.pending) s.titled = !p.title.empty();
  delete_retired();
  // Allocated on the heap because a modeless box outlives this function.
  auto* w = new frm_gib();
  s.window = w;
  s.last_result = -1;
  w->gmb_init(c.text, c.buttons, c.style, c.title, c.font, c.wait, c.min_size, c.max_size);
  s.shown = true;
  platform::PromptAnswer a;
  // A modeless box stays in s.window after the return, until gmb_close() or the next box takes it
  // down. No button has been pressed yet, hence -1.
  if (c.style & gmb_modeless) {
    w->show();
    w->raise();
    do_events_sleep(0);
    a.button = -1;
    return a;
  }
  w->in_exec = true;
  {
    // leaving the program ends the box as though nothing was pressed (-1)
    const platform::OpenModal open([w] { w->close_window(); });
    w->exec();
  }
  w->in_exec = false;
  a.button = w->result();
  // gmb_close() may have run during exec(), and a handler may have opened another box since. The
  // shared state is cleared only if it still describes this window; the deletion falls to this
  // function either way, because gmb_close() leaves a window in exec() alone.
  if (s.window == w) {
    s.window = nullptr;
    s.shown = false;
  }
  delete w;
  return a;
}

const bool registered = [] {
  platform::set_real_prompt(platform::PromptKind::message_box, real_box);
  return true;
}();

}  // namespace

namespace gib_internal {
void record_result(std::int16_t r) { st().last_result = r; }
}  // namespace gib_internal

// 2.5 seconds become 25, the unit gmb_countdown_caption() counts in.
std::int32_t gmb_countdown_tenths(double wait_time_sec) { return clng(wait_time_sec / 0.1); }

// Splits the list at "|" and strips each entry's tooltip and "?x" prefixes into fields. A button's
// result is its position among the non-empty entries, so in "A||B" the button B returns 1. When
// closable_otherwise is false and no button can be pressed, an OK is added so the box can be
// ended.
GibButtons gmb_parse_buttons(const std::string& list, std::int32_t style, bool closable_otherwise) {
  GibButtons out;
  // Only a style equal to gmb_modeless skips the list; combined with other bits, the buttons are
  // still read.
  if (style != gmb_modeless) {
    PieceArray parts(gmb_max_buttons + 1);
    const std::int32_t n = split(list, "|", parts);
    for (std::int32_t i = 0; i < n; ++i) {
      std::string cap = parts[static_cast<std::size_t>(i)];
      if (cap.empty()) continue;
      GibButton b;
      // The tooltip is cut off before the prefixes are read: "Run?:Starts it" leaves the caption
      // "Run" and the tooltip "Starts it".
      const std::size_t tip = cap.find("?:");
      if (tip != std::string::npos) {
        b.tooltip = cap.substr(tip + 2);
        cap.erase(tip);
      }
      const bool first = out.buttons.empty();
      // A row prefix on a later button starts a new row, or restyles the last one once
      // gmb_max_rows is reached. On the first button it restyles the row already there, so
      // out.rows must not start empty.
      auto row_prefix = [&](GibAlign align, bool half) {
        if (!first && static_cast<std::int32_t>(out.rows.size()) < gmb_max_rows) out.rows.push_back(GibRow{});
        out.rows.back().align = align;
        if (half || !first) out.rows.back().half_height = half;
      };
      // Prefixes can be stacked: "?g?!Go" as the third button is coloured and sets focus_index to
      // 2. An unknown letter ends the loop and stays in the caption, so "?zGo" is shown whole.
      while (cap.size() >= 2 && cap[0] == '?') {
        const char k = cap[1];
        if (k == '.')
          row_prefix(GibAlign::centred, false);
        else if (k == '<')
          row_prefix(GibAlign::left, false);
        else if (k == '>')
          row_prefix(GibAlign::right, false);
        else if (k == ' ')
          row_prefix(GibAlign::centred, true);
        else if (k == 'i')
          b.hidden = true;
        else if (k == '_')
          b.disabled = true;
        else if (k == '!')
          out.focus_index = static_cast<std::int16_t>(out.buttons.size());
        else if (k == 'g')
          b.coloured = true, b.back_colour = 0xFF00;
        else if (k == 'r')
          b.coloured = true, b.back_colour = 0xFF;
        else if (k == 'b')
          b.coloured = true, b.back_colour = 0xFF0000;
        else if (k == 'y')
          b.coloured = true, b.back_colour = 0xFFFF;
        else if (k == '/')
          b.font_style |= font_italic;
        else
          break;
        cap.erase(0, 2);
      }
      b.caption = cap;
      b.row = static_cast<std::int32_t>(out.rows.size()) - 1;
      b.result = static_cast<std::int16_t>(out.buttons.size());
      out.buttons.push_back(b);
    }
  }
  const auto pressable = [](const GibButton& b) { return !b.disabled && !b.hidden; };
  // none_of is also true for an empty list, so a box without buttons gets its OK here too.
  if (!closable_otherwise && std::none_of(out.buttons.begin(), out.buttons.end(), pressable)) {
    GibButton ok;
    ok.caption = "OK";
    // In a list with only hidden or disabled buttons, index 0 belongs to one of those, so the
    // added OK reports -1. For "?_Wait" the OK sits at index 1 with result -1; for an empty list
    // it returns 0.
    ok.result = out.buttons.empty() ? 0 : -1;
    if (!out.buttons.empty() && static_cast<std::int32_t>(out.rows.size()) < gmb_max_rows)
      out.rows.push_back(GibRow{});
    ok.row = static_cast<std::int32_t>(out.rows.size()) - 1;
    out.buttons.push_back(ok);
    out.added_ok = true;
    out.focus_index = static_cast<std::int16_t>(out.buttons.size() - 1);
    out.default_index = out.cancel_index = static_cast<int>(out.buttons.size() - 1);
    return out;
  }
  // A lone button serves as both default and cancel. Otherwise only the exact captions "OK" and
  // "Cancel" count, compared after the prefixes are gone, and the last match wins.
  if (out.buttons.size() == 1) {
    out.default_index = out.cancel_index = 0;
  } else {
    for (std::size_t i = 0; i < out.buttons.size(); ++i) {
      if (out.buttons[i].caption == "Cancel") out.cancel_index = static_cast<int>(i);
      if (out.buttons[i].caption == "OK") out.default_index = static_cast<int>(i);
    }
  }
  return out;
}

namespace {

// Adds up the caption widths of each row with one margin between neighbours: 100 and 80 with
// margin 10 give 100 + 80 + 10 = 190. Rows without buttons stay 0, and a missing width counts as
// 0.
std::vector<double> row_widths(const GibButtons& b, const GibMeasures& m, double margin) {
  std::vector<double> w(b.rows.size(), 0.0);
  std::vector<bool> any(b.rows.size(), false);
  for (std::size_t i = 0; i < b.buttons.size(); ++i) {
    const auto r = static_cast<std::size_t>(b.buttons[i].row);
    w[r] += margin + (i < m.caption_widths.size() ? m.caption_widths[i] : 0.0);
    any[r] = true;
  }
  for (std::size_t r = 0; r < w.size(); ++r) {
    if (any[r]) w[r] -= margin;
  }
  return w;
}

// Buttons are stored in row order, so the last one gives the row count: row 1 with height 25 and
// margin 10 needs 2 * 35 = 70. Half-height rows are counted in full, so the result can exceed the
// space really used.
double buttons_height(const GibButtons& b, double bh, double margin) {
  return b.buttons.empty() ? 0.0 : (margin + bh) * (b.buttons.back().row + 1);
}

}  // namespace

// Tries sizes upwards and returns the one before the first that does not fit: with 8 to 36 and a
// first failure at 15, the answer is 14. Fitting means 90% of the screen's width and 85% of its
// height. min_size is returned when even it does not fit or when it exceeds max_size.
int gmb_choose_font_size(const GibButtons& b, int min_size, int max_size, double margin,
                         const GibScreen& screen, const GibMeasure& measure) {
  if (min_size > max_size) return min_size;
  for (int s = min_size; s <= max_size; ++s) {
    const GibMeasures m = measure(s);
    const double bh = 1.25 * m.mj_height;
    const std::vector<double> rows = row_widths(b, m, margin);
    const double rmax = rows.empty() ? 0.0 : *std::max_element(rows.begin(), rows.end());
    const double tw = m.text_width + margin;
    const double ht = screen.frame_height + buttons_height(b, bh, margin) + m.text_height + 4 * margin;
    const bool fits = rmax <= 0.9 * screen.width && tw <= 0.9 * screen.width && ht <= 0.85 * screen.height;
    if (!fits) return s == min_size ? min_size : s - 1;
  }
  return max_size;
}

GibLayout gmb_compute_layout(const GibButtons& b, const GibMeasures& m, double margin,
                             const GibScreen& screen, bool countdown) {
  GibLayout L;
  const auto whole = [](double v) { return static_cast<std::int32_t>(std::lround(v)); };
  const std::vector<double> rows = row_widths(b, m, margin);
  const double rmax = rows.empty() ? 0.0 : *std::max_element(rows.begin(), rows.end());
  double W = std::max(rmax, m.text_width + 3 * margin);
  double tb_height = m.text_height + 3 * margin;
  double tb_width = W;
  const double bh = 1.25 * m.mj_height;
  const double B = buttons_height(b, bh, margin);
  // The height left for the text within 85% of the screen. For a screen of 1000, frame 30, buttons
  // 70 and margin 10 that is 850 - 30 - 70 - 20 = 730; taller text gets a box of that height, made
  // wider, and overflow is set.
  const double A = 0.85 * screen.height - screen.frame_height - B - 2 * margin;
  if (A < tb_height) {
    tb_height = A;
    tb_width += 4 * margin;
    L.overflow = true;
  }
  double window_width = 0;
  // Too wide for the screen: the window is brought to 90% of its width. At 1000 with margin 10 the
  // text box becomes 900 - 20 = 880 wide, and four margins taller.
  if (screen.frame_width + W + 2 * margin > screen.width) {
    tb_width = 0.9 * screen.width - 2 * margin;
    tb_height += 4 * margin;
    window_width = tb_width + 2 * margin;
    W = window_width - screen.frame_width;
    L.overflow = true;
  } else {
    window_width = screen.frame_width + W + 2 * margin;
  }
  L.text_box = {whole(margin), whole(margin), whole(tb_height), whole(tb_width)};
  const double client_width = window_width - screen.frame_width;

  std::vector<double> row_top(b.rows.size(), 0.0);
  double top = L.text_box.top + L.text_box.height + margin;
  for (std::size_t r = 0; r < b.rows.size(); ++r) {
    row_top[r] = top;
    // A half-height row moves the next row down by half a step; its own buttons keep their full
    // height.
    top += b.rows[r].half_height ? (margin + bh) / 2 : margin + bh;
  }
  std::vector<double> x(b.rows.size(), 0.0);
  for (std::size_t r = 0; r < b.rows.size(); ++r) {
    switch (b.rows[r].align) {
      case GibAlign::left:
        x[r] = margin;
        break;
      case GibAlign::right:
        x[r] = client_width - margin - rows[r];
        break;
      case GibAlign::centred:
        x[r] = (screen.frame_width + W + 2 * margin - rows[r]) / 2;
        break;
    }
  }
  // x[r] holds the next free position in row r and moves on by width plus margin, so buttons have
  // to be placed in list order.
  for (std::size_t i = 0; i < b.buttons.size(); ++i) {
    const auto r = static_cast<std::size_t>(b.buttons[i].row);
    const double w = i < m.caption_widths.size() ? m.caption_widths[i] : 0.0;
    L.buttons.push_back({whole(row_top[r]), whole(x[r]), whole(bh), whole(w)});
    x[r] += w + margin;
  }
  if (countdown) {
    L.has_timeline = true;
    // The countdown bar takes the place of the first button row, or of the spot below the text
    // when there are no rows.
    L.timeline = {whole(row_top.empty() ? top : row_top[0]), whole(margin), whole(bh / 2),
                  whole(m.text_width + 3 * margin)};
  }
  // The client size is taken from the controls' real edges, because the widened text box or a long
  // button row can reach past the width estimated above. The timeline lies below the text box, so
  // its bottom can stand in for the text box's.
  std::int32_t right = L.text_box.right();
  std::int32_t bottom = L.has_timeline ? L.timeline.bottom() : L.text_box.bottom();
  for (const Geometry& g : L.buttons) {
    right = std::max(right, g.right());
    bottom = std::max(bottom, g.bottom());
  }
  L.client_width = right + whole(margin);
  L.client_height = bottom + whole(margin);
  return L;
}

std::string gmb_countdown_caption(std::int32_t tenths_left, const std::string& stamp) {
  return "<= " + format_pattern(tenths_left * 0.1, "#.0") + " seconds left " + stamp;
}

std::int16_t gmb_box(std::string& prompt_text, std::string& pipe_delimited_button_text,
                     std::int32_t& window_style, std::string& window_title, std::string& font_name,
                     double& wait_time_sec, std::int32_t& min_font_size, std::int32_t& max_font_size) {
  State& s = st();
  if (s.shown) gmb_close();
  if (font_name.empty()) font_name = "Courier New";
  // A wait time means the box ends by itself, so the buttons are dropped, in the caller's string
  // too. It also counts as another way to close, so the parser adds no OK.
  if (wait_time_sec != 0) pipe_delimited_button_text.clear();
  s.titled = !window_title.empty();

  // The Call keeps the raw text and button list for the real window, while the prompt below
  // carries the prepared text and plain captions.
  const Call call{prompt_text,   pipe_delimited_button_text,
                  window_style,  window_title,
                  font_name,     wait_time_sec,
                  min_font_size, max_font_size};
  platform::Prompt p;
  p.kind = platform::PromptKind::message_box;
  p.title = window_title;
  p.text = gmb_prepare_text(prompt_text, window_style);
  const GibButtons parsed = gmb_parse_buttons(pipe_delimited_button_text, window_style,
                                              wait_time_sec != 0 || (window_style & gmb_modeless) != 0);
  // hidden buttons count for the result index, so a script sees them too
  for (const GibButton& b : parsed.buttons) p.buttons.push_back(b.caption);
  p.style = window_style;
  p.font = font_name;
  // Rounded up, so 2.3 seconds become 3; a negative wait gives 0.
  p.countdown = wait_time_sec > 0 ? static_cast<int>(std::ceil(wait_time_sec)) : 0;  // whole seconds
  p.min_font = min_font_size;
  p.max_font = max_font_size;

  const platform::PromptAnswer a = ask_with_pending_call(s.pending, call, p);
  if (window_style & gmb_modeless) return -1;
  return static_cast<std::int16_t>(a.button);
}

// Copies the arguments so that the defaults and the cleared button list stay out of the caller's
// variables. The non-const locals select the other overload.
std::int16_t gmb_box(const std::string& prompt_text, const std::string& pipe_delimited_button_text,
                     const std::int32_t& window_style, const std::string& window_title,
                     const std::string& font_name, const double& wait_time_sec,
                     const std::int32_t& min_font_size, const std::int32_t& max_font_size) {
  std::string text = prompt_text;
  std::string buttons = pipe_delimited_button_text;
  std::int32_t style = window_style;
  std::string title = window_title;
  std::string font = font_name;
  double wait = wait_time_sec;
  std::int32_t min_size = min_font_size;
  std::int32_t max_size = max_font_size;
  return gmb_box(text, buttons, style, title, font, wait, min_size, max_size);
}

// Empty text opens no box and returns -1, so a caller can pass on a message that may be empty.
std::int16_t gmb_warn(const std::string& text, const std::string& buttons, const std::string& title) {
  if (text.empty()) return -1;
  return gmb_box(text, buttons, gmb_style_yellow, title, "Courier New", 0.0, 8, 36);
}

std::int16_t gmb_info(const std::string& text, const std::string& buttons, const std::string& title) {
  if (text.empty()) return -1;
  return gmb_box(text, buttons, gmb_style_green, title, "Courier New", 0.0, 8, 36);
}

// The state is cleared before close_window(), so a nested call finds nothing to close. The window
// then has exactly one owner: real_box() if it is in exec(), the retired list if one of its
// handlers is running, since deleting it there would pull the object from under its own code, and
// otherwise this function.
void gmb_close() {
  State& s = st();
  if (!s.shown) return;
  s.shown = false;
  frm_gib* w = s.window;
  s.window = nullptr;
  if (!w) return;
  w->close_window();
  if (w->in_exec) return;  // its modal run deletes it once the run returns
  if (w->in_handler > 0) {
    s.retired.push_back(w);
  } else {
    delete w;
  }
}

// Keeps describing the latest box after it has closed.
bool gmb_has_title() { return st().titled; }
// Stays readable after the box is gone, until real_box() resets it to -1 for the next one.
std::int16_t gmb_last_result() { return st().last_result; }
frm_gib* gmb_window() { return st().window; }
std::int16_t frm_gib::gmb_ret() { return st().last_result; }

}  // namespace qor
