/*
 * Computes where controls go and how large they and their text are, in twips, and applies the
 * result to Qt widgets. The plain Geometry functions do the arithmetic; the widget overloads read
 * a control's twips, run the matching core function and write the twips back as pixels. One
 * margin, set by layout_start and shared by every window, feeds placement, size multiples, window
 * fitting and label sizing, so a form calls layout_start first and then sizes a control before
 * placing it against another. Font and text helpers supply the sizes, and the last functions grow
 * control arrays on demand.
 */
#include "shared/dialogs/layout.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QStyle>
#include <QVariant>
#include <algorithm>
#include <cmath>

#include "platform/prompts.h"
#include "platform/screen.h"
#include "platform/text_qt.h"
#include "shared/timing.h"

namespace qor {
namespace {

// Changed only by layout_start, so a value set for one form stays in force for the next until
// layout_start runs again.
std::int16_t g_margin = default_layout_margin;
bool g_fit_in_progress = false;

// Two properties kept on a widget as a pair: the twips it was asked to take, and the pixel
// rectangle it had right afterwards. control_geometry trusts the first only while the second still
// matches.
constexpr const char* twips_property = "qor_twips";
constexpr const char* px_property = "qor_twips_px";

// Offset of one direction; false for a code outside the table.
bool offset_for(std::int32_t code, std::int32_t base, std::int32_t ref_size, std::int32_t size, double gap,
                std::int32_t& offset) {
  // x is the part of the offset that comes from the two sizes, b the part counted in margins. With
  // margin 60, reference 1000, size 300 and gap 1 the cases give -360, 0, 170, 350, 530, 700 and
  // 1060.
  double x = 0;
  double b = 0;
  switch (code - base) {
    case 0:
      x = -size;
      b = -gap;
      break;
    case 1:
      // A gap of 1 is the neutral value here and in case 5: the edges line up exactly. A gap of 0
      // moves the control one margin inward, a gap of 2 one margin outward.
      x = 0;
      b = 1 - gap;
      break;
    case 2:
      // At gap 1 the control ends half a margin before the reference's middle, and case 4 starts
      // half a margin after it, so two controls placed this way are one margin apart.
      x = ref_size / 2 - size;
      b = 0.5 - gap;
      break;
    case 3:
      // Centring ignores the gap, and the result is negative when the control is larger than the
      // reference.
      x = (ref_size - size) / 2;
      b = 0;
      break;
    case 4:
      x = ref_size / 2;
      b = gap - 0.5;
      break;
    case 5:
      x = ref_size - size;
      b = gap - 1;
      break;
    case 6:
      x = ref_size;
      b = gap;
      break;
    default:
      return false;
  }
  // floor rounds towards minus infinity, so a fractional negative offset moves further up or left:
  // -90.5 becomes -91, where a plain cast would give -90.
  offset = static_cast<std::int32_t>(std::floor(g_margin * b + x));
  return true;
}

void oops(const char* what, std::int32_t code) {
  platform::system_message_box(std::string(what) + std::to_string(code), platform::mb_ok_only);
}

// pixels
qreal widest_line(const QFont& font, const QStringList& lines) {
  const QFontMetricsF fm(font);
  qreal w = 0;
  for (const QString& line : lines) w = std::max(w, fm.horizontalAdvance(line));
  return w;
}

// Splitting an empty text still yields one empty line, so its height is one line spacing and its
// width 0. Pixels become twips through the logical dpi: at 96 dpi one pixel is 15 twips.
void measure(const QFont& font, const std::string& text, double& height, double& width) {
  const QFontMetricsF fm(font);
  const QStringList lines = platform::caption_to_qstring(text).split(QChar('\n'));
  const double w = widest_line(font, lines);
  // a block of n lines is n line spacings high, as an empty text is one line
  const double h = fm.lineSpacing() * static_cast<double>(lines.size());
  width = w * 1440.0 / platform::logical_dpi();
  height = h * 1440.0 / platform::logical_dpi();
}

// A size of 0 or less keeps the point size Qt gives a new font. The style bits set all three
// attributes, so a bit that is absent switches its attribute off.
QFont font_of(const std::string& name, float size, std::int32_t style) {
  QFont f(platform::to_qstring(name));
  if (size > 0) f.setPointSizeF(size);
  f.setBold((style & font_bold) != 0);
  f.setItalic((style & font_italic) != 0);
  f.setUnderline((style & font_underline) != 0);
  return f;
}

// Fills the array up to index, so asking for element 3 of an array holding one creates 1, 2 and 3
// but shows only 3. The window is the Qt parent and deletes the widgets; the vector only points at
// them. Position is not copied, so new elements must still be placed.
template <class W>
W* show_element(QWidget* window, std::vector<W*>& array, std::size_t index) {
  while (array.size() <= index) {
    W* w = new W(window);
    if (!array.empty() && array[0]) {
      w->setFont(array[0]->font());
      w->resize(array[0]->size());
      w->setPalette(array[0]->palette());
      w->setAutoFillBackground(array[0]->autoFillBackground());
      w->setEnabled(array[0]->isEnabled());
    }
    // An explicit hide keeps the filler elements out of sight even when their window is first
    // shown after this call.
    w->hide();
    array.push_back(w);
  }
  if (!array[index]) array[index] = new W(window);
  array[index]->setVisible(true);
  return array[index];
}

}  // namespace

std::int16_t layout_margin() { return g_margin; }

// The margin is stored before the position is worked out, because -1 stands for the new margin.
// Only exactly -1 does so; other negative positions are used as given, and a margin of 0 is
// accepted.
void layout_start(Geometry& control, std::int16_t margin, std::int16_t top, std::int16_t left) {
  g_margin = margin < 0 ? default_layout_margin : margin;
  control.top = top == -1 ? g_margin : top;
  control.left = left == -1 ? g_margin : left;
}

// The offsets depend on the control's own height and width, so these must be final before the
// call. The two directions are independent: a bad vertical code is reported, yet the horizontal
// placement still happens.
bool place_relative(Geometry& control, const Geometry& reference, std::int32_t justiftlr,
                    std::int32_t justifttb, double gap_lr, double gap_tb) {
  bool ok = true;
  std::int32_t off = 0;
  if (justifttb != ttb_unchanged) {
    if (offset_for(justifttb, ttb_above, reference.height, control.height, gap_tb, off)) {
      control.top = reference.top + off;
    } else {
      oops("OOPS:JUSTIFTTB=", justifttb);
      ok = false;
    }
  }
  if (justiftlr != lr_unchanged) {
    if (offset_for(justiftlr, lr_left_of, reference.width, control.width, gap_lr, off)) {
      control.left = reference.left + off;
    } else {
      oops("OOPS:JUSTIFTLR=", justiftlr);
      ok = false;
    }
  }
  return ok;
}

// The four shorthands pass 1 for the gap of the other direction, so an edge-aligned code there
// lines up flush.
bool place_left_of(Geometry& c, const Geometry& r, std::int32_t justifttb, double gap_lr) {
  return place_relative(c, r, lr_left_of, justifttb, gap_lr, 1);
}
bool place_right_of(Geometry& c, const Geometry& r, std::int32_t justifttb, double gap_lr) {
  return place_relative(c, r, lr_right_of, justifttb, gap_lr, 1);
}
bool place_below(Geometry& c, const Geometry& r, std::int32_t justiftlr, double gap_tb) {
  return place_relative(c, r, justiftlr, ttb_below, 1, gap_tb);
}
bool place_above(Geometry& c, const Geometry& r, std::int32_t justiftlr, double gap_tb) {
  return place_relative(c, r, justiftlr, ttb_above, 1, gap_tb);
}

void set_pos(Geometry& c, std::int32_t top, std::int32_t left, std::int32_t height, std::int32_t width) {
  c.top = top;
  c.left = left;
  if (height > 0) c.height = height;
  if (width > 0) c.width = width;
}

void copy_size(Geometry& target, const Geometry& source) {
  target.height = source.height;
  target.width = source.width;
}

// Counts the margins that lie between repeated controls. With margin 60 and width 1000, factor 2
// gives 2060, as wide as two controls and their gap; factor 0.5 gives 470, so two halves and one
// gap fill the 1000 again.
void width_multiple(Geometry& target, const Geometry& source, double factor) {
  target.width = static_cast<std::int32_t>(std::floor(source.width * factor + (factor - 1) * g_margin));
}

void height_multiple(Geometry& target, const Geometry& source, double factor) {
  target.height = static_cast<std::int32_t>(std::floor(source.height * factor + (factor - 1) * g_margin));
}

void fit_client_size(const Geometry& a, const Geometry& b, std::int32_t& client_width,
                     std::int32_t& client_height) {
  // kept within 16 bits, as a window's size is
  client_width = std::clamp<std::int32_t>(std::max(a.right(), b.right()) + g_margin, 0, 32767);
  client_height = std::clamp<std::int32_t>(std::max(a.bottom(), b.bottom()) + g_margin, 0, 32767);
}

// Breaks inside the text stay, and a text made only of breaks becomes empty.
std::string trim_trailing_breaks(const std::string& text) {
  std::string t = text;
  while (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
  return t;
}

// Any non-zero flag, -1 included, becomes 1.
std::int16_t bool_to_checkvalue(std::int32_t flag) { return flag != 0 ? 1 : 0; }
bool checkvalue_to_bool(std::int32_t value) { return value != 0; }

// ---- widgets -------------------------------------------------------------

Geometry control_geometry(const QWidget* control) {
  // A null control yields an all-zero geometry.
  Geometry g;
  if (!control) return g;
  const QRect r = control->geometry();
  const QVariant px = control->property(px_property);
  // Twips turned into pixels and back lose precision: at 15 twips a pixel, 1000 twips would return
  // as 990 or 1005, and the error would grow along a chain of placements. Once something else
  // moves or resizes the control, the rectangles differ and the pixels are converted instead.
  if (px.isValid() && px.toRect() == r) {
    // QRect keeps x, y, width, height, while Geometry lists top, left, height, width; hence the
    // swapped order.
    const QRect t = control->property(twips_property).toRect();
    return {t.y(), t.x(), t.height(), t.width()};
  }
  g.top = static_cast<std::int32_t>(std::lround(platform::px_to_twips(r.y())));
  g.left = static_cast<std::int32_t>(std::lround(platform::px_to_twips(r.x())));
  g.height = static_cast<std::int32_t>(std::lround(platform::px_to_twips(r.height())));
  g.width = static_cast<std::int32_t>(std::lround(platform::px_to_twips(r.width())));
  return g;
}

void set_control_geometry(QWidget* control, const Geometry& g) {
  if (!control) return;
  const QRect r(platform::twips_to_px(g.left), platform::twips_to_px(g.top), platform::twips_to_px(g.width),
                platform::twips_to_px(g.height));
  control->setGeometry(r);
  // Qt may refuse a size (minimums); keep the exact twips only for what it took
  control->setProperty(twips_property, QRect(g.left, g.top, g.width, g.height));
  control->setProperty(px_property, control->geometry());
}

// A visible top-level window is measured as frame less client area. A child widget, a null window
// or a visible window without a frame adds 0.
void form_frame_extra(const QWidget* window, double& extra_height, double& extra_width) {
  extra_height = 0;
  extra_width = 0;
  if (!window) return;
  if (window->isVisible() && window->isWindow()) {
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    extra_height = platform::px_to_twips(outer.height() - inner.height());
    extra_width = platform::px_to_twips(outer.width() - inner.width());
    if (extra_height > 0 || extra_width > 0) return;
  }
  if (window->isWindow() && !window->isVisible()) {
    // before the window manager has framed it: a title bar's worth
    extra_height = platform::px_to_twips(window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
  }
}

void form_client_size(const QWidget* window, double& height, double& width) {
  height = window ? platform::px_to_twips(window->height()) : 0;
  width = window ? platform::px_to_twips(window->width()) : 0;
}

void form_size(const QWidget* window, double& height, double& width) {
  double eh = 0;
  double ew = 0;
  form_client_size(window, height, width);
  form_frame_extra(window, eh, ew);
  height += eh;
  width += ew;
}

namespace {

// Runs a core function on the control's twips. The result is written back even when f returns
// false, since one of the two directions may have been placed. A null control or reference returns
// false without a message.
template <class F>
bool apply(QWidget* control, const QWidget* reference, F&& f) {
  if (!control || !reference) return false;
  Geometry g = control_geometry(control);
  const bool ok = f(g, control_geometry(reference));
  set_control_geometry(control, g);
  return ok;
}

}  // namespace

void layout_start(QWidget* control, std::int16_t margin, std::int16_t top, std::int16_t left) {
  // With a null control the position is dropped but the margin is still set.
  Geometry g = control_geometry(control);
  layout_start(g, margin, top, left);
  set_control_geometry(control, g);
}

bool place_relative(QWidget* control, const QWidget* reference, std::int32_t justiftlr,
                    std::int32_t justifttb, double gap_lr, double gap_tb) {
  return apply(control, reference, [&](Geometry& g, const Geometry& r) {
    return place_relative(g, r, justiftlr, justifttb, gap_lr, gap_tb);
  });
}
bool place_left_of(QWidget* c, const QWidget* r, std::int32_t justifttb, double gap_lr) {
  return place_relative(c, r, lr_left_of, justifttb, gap_lr, 1);
}
bool place_right_of(QWidget* c, const QWidget* r, std::int32_t justifttb, double gap_lr) {
  return place_relative(c, r, lr_right_of, justifttb, gap_lr, 1);
}
bool place_below(QWidget* c, const QWidget* r, std::int32_t justiftlr, double gap_tb) {
  return place_relative(c, r, justiftlr, ttb_below, 1, gap_tb);
}
bool place_above(QWidget* c, const QWidget* r, std::int32_t justiftlr, double gap_tb) {
  return place_relative(c, r, justiftlr, ttb_above, 1, gap_tb);
}

void set_pos(QWidget* control, std::int32_t top, std::int32_t left, std::int32_t height, std::int32_t width) {
  if (!control) return;
  Geometry g = control_geometry(control);
  set_pos(g, top, left, height, width);
  set_control_geometry(control, g);
}

void copy_size(QWidget* target, const QWidget* source) {
  apply(target, source, [](Geometry& g, const Geometry& s) {
    copy_size(g, s);
    return true;
  });
}

void width_multiple(QWidget* target, const QWidget* source, double factor) {
  apply(target, source, [factor](Geometry& g, const Geometry& s) {
    width_multiple(g, s, factor);
    return true;
  });
}

void height_multiple(QWidget* target, const QWidget* source, double factor) {
  apply(target, source, [factor](Geometry& g, const Geometry& s) {
    height_multiple(g, s, factor);
    return true;
  });
}

void fit_form(QWidget* window, const QWidget* a, const QWidget* b) {
  // do_events_sleep below pumps events, so a resize handler can call back into this function. This
  // test comes before the null checks, so such a call ends here whatever its arguments; the mark
  // is shared by all windows.
  if (g_fit_in_progress) {
    g_fit_in_progress = false;
    return;
  }
  if (!window || !a || !b) return;
  g_fit_in_progress = true;
  std::int32_t w = 0;
  std::int32_t h = 0;
  fit_client_size(control_geometry(a), control_geometry(b), w, h);
  window->resize(platform::twips_to_px(w), platform::twips_to_px(h));
  do_events_sleep(0);
  g_fit_in_progress = false;
}

void label_autosize(QWidget* window, QLabel* label, const std::string& text) {
  if (!label) return;
  const std::string trimmed = trim_trailing_breaks(text);
  double h = 0;
  double w = 0;
  text_extent(window, label, trimmed, h, w);
  Geometry g = control_geometry(label);
  // One margin in total is added, not one on either side, and the fraction is cut off: a measured
  // 1234.7 with margin 60 gives 1294. The label's position is kept.
  g.height = static_cast<std::int32_t>(g_margin + h);
  g.width = static_cast<std::int32_t>(g_margin + w);
  set_control_geometry(label, g);
}

void set_caption(QWidget* control, const std::string& text) {
  // Push buttons, check boxes and radio buttons all match this first cast. A null control matches
  // none and nothing happens.
  if (auto* b = qobject_cast<QAbstractButton*>(control)) {
    b->setText(platform::button_caption_to_qstring(text));
  } else if (auto* l = qobject_cast<QLabel*>(control)) {
    l->setText(platform::caption_to_qstring(text));
  } else if (auto* g = qobject_cast<QGroupBox*>(control)) {
    g->setTitle(platform::button_caption_to_qstring(text));
  }
}

// Needs a non-null control that already has its final width, as the room is taken from its current
// contents. Only width is fitted, not height.
void fit_caption(QWidget* control, const std::string& text) {
  const QString s = platform::caption_to_qstring(text);
  const QStringList lines = s.split(QChar('\n'));
  // Starting from the parent's font rather than the control's own lets a shorter caption return to
  // full size; otherwise each call could only shrink the type further.
  const QFont base = control->parentWidget() != nullptr ? control->parentWidget()->font() : control->font();
  qreal room = control->contentsRect().width();
  auto* button = qobject_cast<QPushButton*>(control);
  auto* label = qobject_cast<QLabel*>(control);
  if (button != nullptr) {
    const QStyle* st = button->style();
    // A button's contents rectangle still includes the style's margin and frame, so both are taken
    // off on either side.
    room -= 2 * (st->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                 st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button));
  } else if (label != nullptr && label->frameWidth() > 0) {
    room -= QFontMetricsF(base).horizontalAdvance(QLatin1Char('x'));  // a framed label's indent
  }
  QFont f = base;
  const qreal wide = widest_line(base, lines);
  // A font set in pixels reports a point size of -1 and is left unscaled.
  if (wide > room && room > 0 && base.pointSizeF() > 0) {
    constexpr qreal kSmallest = 5.5;  // points; smaller would not be read
    // Scales in proportion first: 10 points, 200 pixels wide in a room of 150, becomes 7.5.
    qreal size = std::max(kSmallest, base.pointSizeF() * room / wide);
    f.setPointSizeF(size);
    // Glyph widths do not shrink exactly with the point size, so quarter-point steps finish the
    // job. The lower limit guarantees that the loop ends, even if the text is still too wide
    // there.
    while (widest_line(f, lines) > room && size > kSmallest) {
      size = std::max(kSmallest, size - 0.25);
      f.setPointSizeF(size);
    }
  }
  // Skips setFont when nothing changes, which avoids a needless font change event and repaint.
  if (control->font() != f) control->setFont(f);
  set_caption(control, text);
}

void text_extent(const QWidget* window, const QWidget* control, const std::string& text, double& height,
                 double& width) {
  // The control's font comes first, then the window's, then the application's, so both pointers
  // may be null.
  QFont f = control ? control->font() : (window ? window->font() : QApplication::font());
  f.setItalic(false);
  f.setUnderline(false);
  measure(f, text, height, width);
}

// Unlike text_extent, this measures the window's font with italic and underline as they stand.
double text_width(const QWidget* window, const std::string& text) {
  double h = 0;
  double w = 0;
  measure(window ? window->font() : QApplication::font(), text, h, w);
  return w;
}

double text_height(const QWidget* window, const std::string& text) {
  double h = 0;
  double w = 0;
  measure(window ? window->font() : QApplication::font(), text, h, w);
  return h;
}

void set_font(QWidget* control, const std::string& font_name, float size, std::int32_t style) {
  if (control) control->setFont(font_of(font_name, size, style));
}

void set_form_font(QWidget* window, const std::string& font_name, float size, std::int32_t style) {
  set_font(window, font_name, size, style);
}

// Starts from the target's own font, so attributes not named here, such as letter spacing,
// survive. Weight passes only as bold or not: a semi-bold source arrives as bold.
void copy_font(QWidget* target, const QWidget* source) {
  if (!target || !source) return;
  const QFont& s = source->font();
  QFont f = target->font();
  f.setFamily(s.family());
  // The point size is -1 when the source font was set in pixels; the pixel size is copied then.
  if (s.pointSizeF() > 0)
    f.setPointSizeF(s.pointSizeF());
  else
    f.setPixelSize(s.pixelSize());
  f.setBold(s.bold());
  f.setItalic(s.italic());
  f.setUnderline(s.underline());
  target->setFont(f);
}

void copy_form_font(QWidget* target, const QWidget* source_window) { copy_font(target, source_window); }
void copy_font_to_form(QWidget* target_window, const QWidget* source) { copy_font(target_window, source); }

void set_tooltip(QWidget* control, const std::string& text) {
  if (control) control->setToolTip(platform::to_qstring(text));
}

void set_checkbox(QAbstractButton* box, std::int16_t flag) {
  if (!box) return;
  // A check box gets its state set outright, so a partly checked one becomes fully ticked or
  // cleared.
  if (auto* cb = qobject_cast<QCheckBox*>(box))
    cb->setCheckState(flag != 0 ? Qt::Checked : Qt::Unchecked);
  else
    box->setChecked(flag != 0);
}

bool get_checkbox(const QAbstractButton* box) {
  if (!box) return false;
  if (auto* cb = qobject_cast<const QCheckBox*>(box)) return cb->checkState() != Qt::Unchecked;
  return box->isChecked();
}

bool get_option(const QAbstractButton* option) { return option && option->isChecked(); }

QLabel* show_label(QWidget* window, std::vector<QLabel*>& array, std::size_t index) {
  return show_element(window, array, index);
}
QLineEdit* show_textbox(QWidget* window, std::vector<QLineEdit*>& array, std::size_t index) {
  return show_element(window, array, index);
}
QCheckBox* show_checkbox(QWidget* window, std::vector<QCheckBox*>& array, std::size_t index) {
  return show_element(window, array, index);
}
QPushButton* show_button(QWidget* window, std::vector<QPushButton*>& array, std::size_t index) {
  return show_element(window, array, index);
}

// Missing items before index are added hidden, which fixes their order in the menu even if they
// are shown later in another order. Without a menu the actions have no parent, so only the array
// refers to them.
QAction* show_menu(QMenu* menu, std::vector<QAction*>& array, std::size_t index) {
  while (array.size() <= index) {
    QAction* a = menu ? menu->addAction(QString()) : new QAction(nullptr);
    a->setVisible(false);
    array.push_back(a);
  }
  array[index]->setVisible(true);
  return array[index];
}

}  // namespace qor
