/*
 * Turns delimited text into a table of labelled fields, shows them in one dialog and keeps the
 * values for callers to read afterwards. user_input_lists and user_input_grouped refill the shared
 * table, title and button captions, then show_dialog sends them through platform::ask. The real
 * window works on that shared state, and a scripted answer is written into it here. The indexed
 * getters and setters reach the same table, so changes made between two calls show up in
 * user_input_show_again.
 */
#include "shared/dialogs/user_input.h"

#include <algorithm>
#include <array>

#include "platform/prompts.h"
#include "shared/dialogs/frm_user_input.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {
namespace {

struct State {
  std::array<std::string, 2> buttons{"Ok", "Cancel"};
  std::int16_t count = 0;
  // The extra entry leaves room for an empty field after the last one when user_input_max_fields
  // fields are in use.
  std::array<UserInputField, user_input_max_fields + 1> table{};
  std::string title;
  bool cancelled = false;
  bool window_answered = false;
  frm_user_input* window = nullptr;
};

State& st() {
  static State s;
  return s;
}

// Title and button captions are left alone; the callers set those themselves.
void empty_table() {
  State& s = st();
  s.cancelled = false;
  s.table.fill(UserInputField{});
  s.count = 0;
}

bool any_editable() {
  const State& s = st();
  for (std::int16_t i = 0; i < s.count; ++i) {
    if (s.table[static_cast<std::size_t>(i)].editable) return true;
  }
  return false;
}

platform::PromptAnswer real_dialog(const platform::Prompt&) {
  State& s = st();
  frm_user_input w;
  s.window = &w;
  w.lay_out();
  w.exec();
  s.window = nullptr;
  s.window_answered = true;
  platform::PromptAnswer a;
  a.accepted = !s.cancelled;
  // The values are copied after a cancel too, so accepted has to be checked first.
  for (std::int16_t i = 0; i < s.count; ++i) a.values.push_back(s.table[static_cast<std::size_t>(i)].value);
  return a;
}

const bool registered = [] {
  platform::set_real_prompt(platform::PromptKind::input_dialog, real_dialog);
  return true;
}();

bool show_dialog() {
  State& s = st();
  platform::Prompt p;
  p.kind = platform::PromptKind::input_dialog;
  p.title = s.title;
  for (std::int16_t i = 0; i < s.count; ++i) {
    const UserInputField& f = s.table[static_cast<std::size_t>(i)];
    p.items.push_back(f.label);
    p.values.push_back(f.value);
    // Bit i marks field i as read-only: fields 0 and 2 give a mask of 5. Shifting a 32-bit 1u by
    // 32 or more is undefined, so later fields get no bit.
    if (!f.editable && i < 32) p.mask |= 1u << i;
    p.text += (i ? "\n" : "") + f.label;
  }
  p.buttons = {s.buttons[0], s.buttons[1]};
  // Cleared before each request, as a true left from an earlier window would make a scripted
  // answer be ignored.
  s.window_answered = false;
  const platform::PromptAnswer a = platform::ask(p);
  if (!s.window_answered) {
    // an answer by script does what the window's OK or Cancel does
    if (a.accepted && any_editable()) {
      // Stops at the first empty label. Read-only fields and fields without a supplied value keep
      // what they had.
      for (std::int16_t i = 0; i < s.count && !s.table[static_cast<std::size_t>(i)].label.empty(); ++i) {
        if (s.table[static_cast<std::size_t>(i)].editable && static_cast<std::size_t>(i) < a.values.size()) {
          user_input_set_value(i, a.values[static_cast<std::size_t>(i)]);
        }
      }
    } else {
      s.cancelled = true;
    }
  }
  return !s.cancelled;
}

bool fill_lists(const std::string& delimiter, const std::string& labels, const std::string& values,
                const std::string& title, const std::string& comments) {
  State& s = st();
  empty_table();
  PieceArray l(user_input_max_fields + 1), v(user_input_max_fields + 1), c(user_input_max_fields + 1);
  const std::int32_t nl = split(labels, delimiter, l);
  const std::int32_t nv = split(values, delimiter, v);
  const std::int32_t nc = split(comments, delimiter, c);
  s.count = static_cast<std::int16_t>(nl);
  // The labels decide the number of fields: surplus values and comments are ignored, and a field
  // without a value stays empty and editable. With delimiter "," the labels "Name,Age" and values
  // "Bob,)42" give an editable "Bob" and a read-only "42".
  for (std::int32_t i = 0; i < nl; ++i) {
    const auto k = static_cast<std::size_t>(i);
    UserInputField f = user_input_make_field(l[k]);
    if (i < nv) {
      f.value = v[k];
      if (user_input_strip_readonly(f.value)) f.editable = false;
    }
    if (i < nc) f.comment = c[k];
    s.table[k] = f;
  }
  s.table[static_cast<std::size_t>(s.count)] = UserInputField{};
  s.title = title;
  return true;
}

}  // namespace

frm_user_input* user_input_window() { return st().window; }

bool user_input_strip_readonly(std::string& value) {
  if (value.empty()) return false;
  const char c = value[0];
  // A leading closing bracket marks a value as read-only. Only one is removed, so "))x" becomes
  // ")x".
  if (c != ')' && c != ']' && c != '}') return false;
  value.erase(0, 1);
  return true;
}

bool user_input_lists(const std::string& delimiter, const std::string& labels, const std::string& values,
                      const std::string& title, const std::string& comments) {
  fill_lists(delimiter, labels, values, title, comments);
  // Puts the default captions back, which an earlier call or user_input_set_button may have
  // changed.
  st().buttons = {"Ok", "Cancel"};
  return show_dialog();
}

bool user_input_lists(const std::string& delimiter, const std::string& labels, const std::string& values,
                      const std::string& title, const std::string& comments, const std::string& buttons) {
  fill_lists(delimiter, labels, values, title, comments);
  PieceArray b(3);
  const std::int32_t n = split(buttons, delimiter, b);
  // With a single caption given, the second button's text is empty.
  st().buttons = {b[0], n > 1 ? b[1] : std::string()};
  return show_dialog();
}

// Each group is a label, a value and a comment, and an empty piece ends it. With delimiter "|",
// "Name|Bob||Age|)42|years" gives an editable field "Name" and a read-only "Age" of "42" with the
// comment "years". A value therefore can't be left empty ahead of a comment.
bool user_input_grouped(const std::string& delimiter, const std::string& list, const std::string& title) {
  State& s = st();
  empty_table();
  PieceArray parts(154);
  const std::int32_t n = split(list, delimiter, parts);
  std::int16_t i = 0;
  int k = 0;
  for (std::int32_t j = 0; j < n && i < user_input_max_fields; ++j) {
    std::string piece = parts[static_cast<std::size_t>(j)];
    UserInputField& f = s.table[static_cast<std::size_t>(i)];
    if (piece.empty()) {
      ++i;
      k = 0;
      continue;
    }
    if (k == 0) {
      f = user_input_make_field(piece);
    } else if (k == 1) {
      if (user_input_strip_readonly(piece)) f.editable = false;
      // Values are trimmed here, after the mark is removed; fill_lists keeps their spaces.
      f.value = trim(piece);
    } else if (k == 2) {
      f.comment = trim(piece);
    }
    // Counts on past 2, so pieces beyond the comment are ignored until the next empty one.
    ++k;
  }
  // i counts only groups closed by an empty piece, so a last group still open adds one. The
  // minimum below matters when the loop stopped at the field limit with pieces left over.
  const bool last_filled = n > 0 && !parts[static_cast<std::size_t>(n - 1)].empty();
  s.count = static_cast<std::int16_t>(std::min<int>(i + (last_filled ? 1 : 0), user_input_max_fields));
  s.title = title;
  s.buttons = {"Ok", "Cancel"};
  return show_dialog();
}

bool user_input_show_again() { return show_dialog(); }

bool user_input_get_value(std::int16_t index, std::string& value) {
  // A bad index also empties value, so the caller is not left with an old text.
  if (!user_input_index_ok(index, st().count)) {
    value.clear();
    return false;
  }
  value = st().table[static_cast<std::size_t>(index)].value;
  return true;
}

std::string user_input_get_label(std::int16_t index) {
  return user_input_index_ok(index, st().count) ? st().table[static_cast<std::size_t>(index)].label
                                                : std::string();
}

void user_input_set_comment(std::int16_t index, const std::string& text) {
  if (user_input_index_ok(index, st().count)) st().table[static_cast<std::size_t>(index)].comment = text;
}

bool user_input_get_editable(std::int16_t index, bool& editable) {
  editable = false;
  if (!user_input_index_ok(index, st().count)) return false;
  editable = st().table[static_cast<std::size_t>(index)].editable;
  return true;
}

std::string user_input_get_comment(std::int16_t index) {
  return user_input_index_ok(index, st().count) ? st().table[static_cast<std::size_t>(index)].comment
                                                : std::string();
}

std::int16_t user_input_count() { return st().count; }
std::string user_input_title() { return st().title; }

void user_input_set_value(std::int16_t index, const std::string& value) {
  if (!user_input_index_ok(index, st().count)) return;
  UserInputField& f = st().table[static_cast<std::size_t>(index)];
  std::string v = value;
  // A leading mark can make a field read-only here, but a value without one does not make it
  // editable again.
  if (user_input_strip_readonly(v)) f.editable = false;
  f.value = v;
}

void user_input_set_button(std::int16_t index, const std::string& caption) {
  if (index == 0 || index == 1) st().buttons[static_cast<std::size_t>(index)] = caption;
}

std::string user_input_get_button(std::int16_t index) {
  return (index == 0 || index == 1) ? st().buttons[static_cast<std::size_t>(index)] : std::string();
}

void user_input_set_cancelled(bool cancelled) { st().cancelled = cancelled; }

// Checked before the index is cast to std::size_t, where a negative number would become a huge
// one.
bool user_input_index_ok(std::int16_t index, std::int16_t count) { return index >= 0 && index < count; }

UserInputField user_input_make_field(std::string& label) {
  // Trims the caller's own string as well, since label is a reference.
  label = trim(label);
  UserInputField f;
  f.label = label;
  f.editable = true;
  return f;
}

}  // namespace qor
