#pragma once
// The multi-field input dialog: one row per field with a right-aligned label,
// a text box with the value and a comment, and OK and Cancel under the rows.
// A filling call describes the fields in delimited lists and shows the
// dialog; the field table lives on after it closed, so callers read the
// values back by index, check them and show the dialog again.
//
// Asks through the prompts seam (kind input_dialog): the prompt's items are
// the labels, its values the values, its mask has bit i set for a read-only
// field i, its buttons the two captions; an accepted answer's values are what
// the text boxes hold at OK.
#include <cstdint>
#include <string>

namespace qor {

struct UserInputField {
  std::string label;  // trimmed
  std::string comment;
  std::string value;
  bool editable = false;
};

constexpr std::int16_t user_input_max_fields = 50;

// A value beginning with ")", "]" or "}" loses that character and makes its
// field read-only; returns true then. An empty value carries no mark.
bool user_input_strip_readonly(std::string& value);

// Labels, values and comments are lists separated by the delimiter and matched
// by position; buttons gives the OK and Cancel captions ("Ok" and "Cancel"
// without it). True unless the user cancelled.
bool user_input_lists(const std::string& delimiter, const std::string& labels, const std::string& values,
                      const std::string& title, const std::string& comments);
bool user_input_lists(const std::string& delimiter, const std::string& labels, const std::string& values,
                      const std::string& title, const std::string& comments, const std::string& buttons);
// One list holding, per field, the label, the value and the comment; an empty
// item ends a field.
bool user_input_grouped(const std::string& delimiter, const std::string& list, const std::string& title);
// Shows the dialog again with the current table; false when it has been
// cancelled since the last filling call, whatever is pressed now.
bool user_input_show_again();

// True for 0 <= index < field count, with the value; false and empty text otherwise.
bool user_input_get_value(std::int16_t index, std::string& value);
std::string user_input_get_label(std::int16_t index);  // empty outside the fields
void user_input_set_comment(std::int16_t index, const std::string& text);
bool user_input_get_editable(std::int16_t index, bool& editable);
std::string user_input_get_comment(std::int16_t index);
std::int16_t user_input_count();
std::string user_input_title();
// Applies the read-only mark, then stores the value; an invalid index does nothing.
void user_input_set_value(std::int16_t index, const std::string& value);
void user_input_set_button(std::int16_t index, const std::string& caption);  // 0 OK, 1 Cancel
std::string user_input_get_button(std::int16_t index);
void user_input_set_cancelled(bool cancelled = true);
bool user_input_index_ok(std::int16_t index, std::int16_t count);
// A new editable record with the label trimmed (also in the caller's variable).
UserInputField user_input_make_field(std::string& label);

}  // namespace qor
