#pragma once
// Placing controls relative to one another, in twips (1440 per inch), around
// the one current layout margin.
//
// The geometry core works on plain `Geometry` records and needs no display;
// the overloads taking widgets read a control's twips, run the core and write
// the result back. Text is measured with Qt's metrics of the control's font.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qor {

// Whole twips; a window's top and left are its client area's.
struct Geometry {
  std::int32_t top = 0;
  std::int32_t left = 0;
  std::int32_t height = 0;
  std::int32_t width = 0;

  std::int32_t right() const { return left + width; }
  std::int32_t bottom() const { return top + height; }
};

// Vertical placement codes (justifttb).
enum : std::int32_t {
  ttb_above = 17564,
  ttb_tops_aligned = 17565,
  ttb_bottom_at_middle = 17566,
  ttb_centred = 17567,
  ttb_top_at_middle = 17568,
  ttb_bottoms_aligned = 17569,
  ttb_below = 17570,
  ttb_unchanged = 17571,
};
// Horizontal placement codes (justiftlr).
enum : std::int32_t {
  lr_left_of = 12803,
  lr_lefts_aligned = 12804,
  lr_right_at_middle = 12805,
  lr_centred = 12806,
  lr_left_at_middle = 12807,
  lr_rights_aligned = 12808,
  lr_right_of = 12809,
  lr_unchanged = 12810,
};

constexpr std::int16_t default_layout_margin = 60;

// ---- geometry core -------------------------------------------------------

std::int16_t layout_margin();
// Sets the margin (60 when negative) and puts the control at top, left; -1 stands for the margin.
void layout_start(Geometry& control, std::int16_t margin = -1, std::int16_t top = -1, std::int16_t left = -1);

// Sets Top and Left from the reference. A code outside the table shows
// "OOPS:JUSTIFTTB=" / "OOPS:JUSTIFTLR=" with the code in the system's message
// box and leaves that coordinate unchanged; returns false then.
bool place_relative(Geometry& control, const Geometry& reference, std::int32_t justiftlr,
                    std::int32_t justifttb, double gap_lr, double gap_tb);
bool place_left_of(Geometry& control, const Geometry& reference, std::int32_t justifttb, double gap_lr = 1);
bool place_right_of(Geometry& control, const Geometry& reference, std::int32_t justifttb, double gap_lr = 1);
bool place_below(Geometry& control, const Geometry& reference, std::int32_t justiftlr, double gap_tb = 1);
bool place_above(Geometry& control, const Geometry& reference, std::int32_t justiftlr, double gap_tb = 1);

// Height and width only when above 0.
void set_pos(Geometry& control, std::int32_t top, std::int32_t left, std::int32_t height = 0,
             std::int32_t width = 0);
void copy_size(Geometry& target, const Geometry& source);
// target.Width = floor(source.Width * factor + (factor - 1) * margin)
void width_multiple(Geometry& target, const Geometry& source, double factor);
void height_multiple(Geometry& target, const Geometry& source, double factor);

// The client size that ends one margin beyond the farther right edge and the
// lower bottom edge of the two controls.
void fit_client_size(const Geometry& a, const Geometry& b, std::int32_t& client_width,
                     std::int32_t& client_height);

// The text without its trailing CR and LF characters.
std::string trim_trailing_breaks(const std::string& text);

std::int16_t bool_to_checkvalue(std::int32_t flag);
bool checkvalue_to_bool(std::int32_t value);

// ---- widgets -------------------------------------------------------------

// A control's position and size in twips (exact when the layout placed it).
Geometry control_geometry(const QWidget* control);
void set_control_geometry(QWidget* control, const Geometry& g);
// A window's outer size and its client size, in twips.
void form_size(const QWidget* window, double& height, double& width);
void form_client_size(const QWidget* window, double& height, double& width);
// What borders, title and menu add to the client area, in twips.
void form_frame_extra(const QWidget* window, double& extra_height, double& extra_width);

void layout_start(QWidget* control, std::int16_t margin = -1, std::int16_t top = -1, std::int16_t left = -1);
bool place_relative(QWidget* control, const QWidget* reference, std::int32_t justiftlr,
                    std::int32_t justifttb, double gap_lr, double gap_tb);
bool place_left_of(QWidget* control, const QWidget* reference, std::int32_t justifttb, double gap_lr = 1);
bool place_right_of(QWidget* control, const QWidget* reference, std::int32_t justifttb, double gap_lr = 1);
bool place_below(QWidget* control, const QWidget* reference, std::int32_t justiftlr, double gap_tb = 1);
bool place_above(QWidget* control, const QWidget* reference, std::int32_t justiftlr, double gap_tb = 1);
void set_pos(QWidget* control, std::int32_t top, std::int32_t left, std::int32_t height = 0,
             std::int32_t width = 0);
void copy_size(QWidget* target, const QWidget* source);
void width_multiple(QWidget* target, const QWidget* source, double factor);
void height_multiple(QWidget* target, const QWidget* source, double factor);

// Sizes the window's client area around the two controls, then pumps events
// once. A call made while a fit is running (from the resize it raises) only
// clears the running mark.
void fit_form(QWidget* window, const QWidget* a, const QWidget* b);

// Sizes the label to fit text (without trailing line breaks) plus one margin
// each way; the label keeps its caption.
void label_autosize(QWidget* window, QLabel* label, const std::string& text);

// The caption of a label, button or group box, shown as written: its line
// breaks as lines, an "&" that marks no shortcut letter as "&"
// (platform::button_caption_to_qstring). Other controls are left alone.
void set_caption(QWidget* control, const std::string& text);

// Sets the caption of a label or button in its window's type; lines wider
// than the control are drawn in a smaller type, so none is cut off.
void fit_caption(QWidget* control, const std::string& text);

// Size of text in the control's font (name, weight, size; not italic or
// underline), twips; several lines measure as their block.
void text_extent(const QWidget* window, const QWidget* control, const std::string& text, double& height,
                 double& width);
// In the window's current font, twips.
double text_width(const QWidget* window, const std::string& text);
double text_height(const QWidget* window, const std::string& text);

enum : std::int32_t { font_bold = 1, font_italic = 2, font_underline = 4 };
void set_font(QWidget* control, const std::string& font_name, float size, std::int32_t style);
void set_form_font(QWidget* window, const std::string& font_name, float size, std::int32_t style);
void copy_font(QWidget* target, const QWidget* source);
void copy_form_font(QWidget* target, const QWidget* source_window);
void copy_font_to_form(QWidget* target_window, const QWidget* source);

void set_tooltip(QWidget* control, const std::string& text);

// A greyed (partly checked) box counts as ticked.
void set_checkbox(QAbstractButton* box, std::int16_t flag);
bool get_checkbox(const QAbstractButton* box);
bool get_option(const QAbstractButton* option);

// Creates a control-array element (and any missing one before it) when it
// does not exist yet, then makes it visible. New elements take the font, size,
// colours and enabled state of element 0.
QLabel* show_label(QWidget* window, std::vector<QLabel*>& array, std::size_t index);
QLineEdit* show_textbox(QWidget* window, std::vector<QLineEdit*>& array, std::size_t index);
QCheckBox* show_checkbox(QWidget* window, std::vector<QCheckBox*>& array, std::size_t index);
QPushButton* show_button(QWidget* window, std::vector<QPushButton*>& array, std::size_t index);
// Menu items are appended to the menu in index order.
QAction* show_menu(QMenu* menu, std::vector<QAction*>& array, std::size_t index);

}  // namespace qor
