/*
 * Builds and runs a message box with a text area, push buttons and an optional countdown strip.
 * gmb_init() stores the arguments and calls build(), which parses the buttons, picks a font size,
 * places the controls and switches to a scrolling text box when the text does not fit. The box
 * then ends through press(), or through tick() when the countdown runs out; both record the result
 * before calling gmb_close(). Entry i of parsed_.buttons describes btn_arr[i], but btn_arr can be
 * longer, so loops count the parsed buttons.
 */
#include "shared/dialogs/frm_gib.h"

#include <QApplication>
#include <QDateTime>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <algorithm>
#include <cmath>

#include "platform/screen.h"
#include "platform/text_qt.h"
#include "shared/dialogs/layout.h"
#include "shared/timing.h"

namespace qor {
namespace gib_internal {
void record_result(std::int16_t r);
}  // namespace gib_internal

namespace {

struct StyleColours {
  bool known = false;
  std::int32_t message_back = 0;
  std::int32_t window_back = 0;
  std::int32_t text = 0;
};

// Only the low 24 bits of the style are compared, so higher bits do not hinder a match. Red is in
// the low byte: 0xFFFF is red plus green, which is yellow, and 0x3F3FFF is red FF with green and
// blue 3F, a lighter red than the window around it.
StyleColours colours_for(std::int32_t style) {
  switch (style & 0xFFFFFF) {
    case gmb_style_red:
      return {true, 0xFF, 0xFF, 0xFFFFFF};
    case gmb_style_yellow:
      return {true, 0xFFFF, 0xFFFF, 0};
    case gmb_style_green:
      return {true, 0xFF00, 0xFF00, 0};
    case gmb_style_alarm:
      return {true, 0x3F3FFF, 0xFF, 0xFFFF};
    default:
      return {};
  }
}

void style_text_box(QTextEdit* t) {
  t->setReadOnly(true);
  t->setFocusPolicy(Qt::NoFocus);
  t->setAcceptRichText(false);
  t->document()->setDocumentMargin(2);
  t->setUndoRedoEnabled(false);
}

}  // namespace

frm_gib::frm_gib() {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowTitle(QStringLiteral("GIB"));
  txt_mssga = new QTextEdit(this);
  style_text_box(txt_mssga);
  txt_mssga->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txt_mssga->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txt_mssgb = new QTextEdit(this);
  style_text_box(txt_mssgb);
  // The scrolling box does not wrap, so a long line is reached with the horizontal bar; txt_mssga
  // wraps and has no bars.
  txt_mssgb->setLineWrapMode(QTextEdit::NoWrap);
  txt_mssgb->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txt_mssgb->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txt_mssgb->hide();
  pic_timeline = new PictureBox(this);
  pic_timeline->hide();
  gibTimer1 = new QTimer(this);
  gibTimer1->setTimerType(Qt::PreciseTimer);
  connect(gibTimer1, &QTimer::timeout, this, [this] { tick(); });
  btn_arr.push_back(new QPushButton(this));
  btn_arr[0]->hide();
}

frm_gib::~frm_gib() = default;

void frm_gib::gmb_init(const std::string& prompt_text, const std::string& pipe_delimited_button_text,
                       std::int32_t window_style, const std::string& window_title,
                       const std::string& font_name, double wait_time_sec, std::int32_t min_font_size,
                       std::int32_t max_font_size) {
  text_ = gmb_prepare_text(prompt_text, window_style);
  button_list_ = pipe_delimited_button_text;
  title_ = window_title;
  style_ = window_style;
  font_name_ = font_name;
  // a negative wait is treated as none
  countdown_ = std::max<std::int32_t>(0, gmb_countdown_tenths(wait_time_sec));
  bar_position_ = 0;
  min_font_size_ = min_font_size <= 0 ? 6 : min_font_size;
  max_font_size_ = max_font_size <= 0 ? 36 : max_font_size;
  build();
}

// The steps build on each other: measuring needs the parsed captions, the font size needs the
// measuring, the layout needs the font size, and the check for overflowing text needs the placed
// text box.
void frm_gib::build() {
  gibTimer1->stop();
  result_ = -1;
  gib_internal::record_result(-1);
  if (!title_.empty()) {
    setWindowTitle(platform::to_qstring(title_ + " " + datetime_text(QDateTime::currentDateTime(), "T")));
  }
  focus_index_ = 0;
  parsed_ = gmb_parse_buttons(button_list_, style_, countdown_ > 0 || (style_ & gmb_modeless) != 0);
  focus_index_ = parsed_.focus_index;
  button_count_ = static_cast<std::int16_t>(parsed_.buttons.size());
  // Read before the style's palette is applied further down, so on the first build an uncoloured
  // button in a red box keeps the normal window colour.
  const QColor window_back = palette().color(QPalette::Window);
  for (std::size_t i = 0; i < parsed_.buttons.size(); ++i) {
    QPushButton* b = show_button(this, btn_arr, i);
    b->setAutoDefault(false);
    b->setDefault(false);
    b->setFocusPolicy(Qt::StrongFocus);
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button,
                 parsed_.buttons[i].coloured ? qcolor_of(parsed_.buttons[i].back_colour) : window_back);
    b->setPalette(pal);
    const int index = static_cast<int>(i);
    connect(b, &QPushButton::clicked, this, [this, index] { press(index); });
  }

  // Changes the window's font as a side effect, so the last call decides which font the window is
  // left with. Each caption is measured with MM in front, which leaves room beside the text on the
  // button.
  const auto measure = [this](int points) {
    set_form_font(this, font_name_, static_cast<float>(points), font_bold);
    GibMeasures m;
    m.mj_height = text_height(this, "Mj");
    m.text_width = text_width(this, text_);
    m.text_height = text_height(this, text_);
    for (const GibButton& b : parsed_.buttons) m.caption_widths.push_back(text_width(this, "MM" + b.caption));
    return m;
  };
  GibScreen screen;
  screen.width = platform::screen_width_twips();
  screen.height = platform::screen_height_twips();
  form_frame_extra(this, screen.frame_height, screen.frame_width);
  font_size_ =
      gmb_choose_font_size(parsed_, min_font_size_, max_font_size_, layout_margin(), screen, measure);
  // Choosing may have tried several sizes; measuring once more puts the chosen one back on the
  // window before font() is read below.
  const GibMeasures at = measure(font_size_);
  txt_mssga->setFont(font());
  Geometry start;
  layout_start(start);
  const GibLayout L = gmb_compute_layout(parsed_, at, layout_margin(), screen, countdown_ > 0);
  overflow_ = L.overflow;

  set_control_geometry(txt_mssga, L.text_box);
  txt_mssga->setFrameShape((style_ & gmb_border) ? QFrame::Box : QFrame::NoFrame);
  const StyleColours c = colours_for(style_);
  QPalette wp = palette();
  QPalette tp = txt_mssga->palette();
  if (c.known) {
    wp.setColor(QPalette::Window, qcolor_of(c.window_back));
    tp.setColor(QPalette::Base, qcolor_of(c.message_back));
    tp.setColor(QPalette::Text, qcolor_of(c.text));
    wp.setColor(QPalette::WindowText, qcolor_of(c.text));
  } else {
    tp.setColor(QPalette::Base, wp.color(QPalette::Window));
    tp.setColor(QPalette::Text, wp.color(QPalette::WindowText));
  }
  setPalette(wp);
  setAutoFillBackground(true);
  txt_mssga->setPalette(tp);

  for (std::size_t i = 0; i < parsed_.buttons.size(); ++i) {
    const GibButton& pb = parsed_.buttons[i];
    QPushButton* b = btn_arr[i];
    set_control_geometry(b, L.buttons[i]);
    QFont f = font();
    // The window font was set with font_bold for measuring, so a caption without that bit has to
    // go back to regular weight here.
    f.setBold((pb.font_style & font_bold) != 0);
    f.setItalic((pb.font_style & font_italic) != 0);
    b->setFont(f);
    set_caption(b, pb.caption);
    b->setToolTip(platform::to_qstring(pb.tooltip));
    b->setEnabled(!pb.disabled);
    b->setVisible(!pb.hidden);
    if (i > 0) setTabOrder(btn_arr[i - 1], b);
  }

  if (countdown_ > 0) {
    set_control_geometry(pic_timeline, L.timeline);
    pic_timeline->set_border(true);
    pic_timeline->back_color = 0xFFFFFF;
    pic_timeline->clear();
    // X runs from 0 at the left to 1 at the right, Y from 0 at the bottom to 1 at the top, so
    // tick() can give the bar's length as a fraction.
    pic_timeline->set_scale(0, 1, 1, -1);
    pic_timeline->show();
    bar_step_ = 1.0 / countdown_;
    gibTimer1->start(102);
  } else {
    pic_timeline->hide();
  }

  txt_mssga->setPlainText(platform::caption_to_qstring(text_));
  QTextCursor all(txt_mssga->document());
  all.select(QTextCursor::Document);
  QTextBlockFormat fmt;
  fmt.setAlignment((style_ & gmb_centred) ? Qt::AlignHCenter : Qt::AlignLeft);
  all.mergeBlockFormat(fmt);
  if (!overflow_) grow_to_document();
  // Not an else: grow_to_document() sets overflow_ itself when the taller box would not fit, and
  // the scrolling box must then take over.
  if (overflow_) gmb_use_scrolling_text();
  fit_window();
}

// The text box lays out its lines a little taller than the font's line
// spacing, which over many lines hides the last ones: grow the box (and move
// what is below it) to the height the text takes, or scroll when that no
// longer fits the screen.
void frm_gib::grow_to_document() {
  QTextDocument* doc = txt_mssga->document();
  doc->setTextWidth(txt_mssga->viewport()->width());
  // Rounded up so that a fraction of a pixel does not cut the last line: 203.4 pixels of text in a
  // viewport of 180 need 24 more.
  const int extra_px = static_cast<int>(std::ceil(doc->size().height())) - txt_mssga->viewport()->height();
  if (extra_px <= 0) return;
  const auto extra = static_cast<std::int32_t>(std::lround(platform::px_to_twips(extra_px)));
  std::int32_t bottom = control_geometry(txt_mssga).bottom();
  for (std::size_t i = 0; i < parsed_.buttons.size(); ++i)
    bottom = std::max(bottom, control_geometry(btn_arr[i]).bottom());
  if (countdown_ > 0) bottom = std::max(bottom, control_geometry(pic_timeline).bottom());
  double frame_height = 0, frame_width = 0;
  form_frame_extra(this, frame_height, frame_width);
  // On a screen 16200 twips high the limit is 13770; beyond it no control is moved and only
  // overflow_ is set.
  if (bottom + extra + layout_margin() + frame_height > 0.85 * platform::screen_height_twips()) {
    overflow_ = true;
    return;
  }
  Geometry t = control_geometry(txt_mssga);
  t.height += extra;
  set_control_geometry(txt_mssga, t);
  const auto move_down = [extra](QWidget* w) {
    Geometry g = control_geometry(w);
    g.top += extra;
    set_control_geometry(w, g);
  };
  for (std::size_t i = 0; i < parsed_.buttons.size(); ++i) move_down(btn_arr[i]);
  if (countdown_ > 0) move_down(pic_timeline);
}

void frm_gib::gmb_use_scrolling_text() {
  txt_mssgb->setFrameShape(txt_mssga->frameShape());
  txt_mssgb->setPalette(txt_mssga->palette());
  set_control_geometry(txt_mssgb, control_geometry(txt_mssga));
  txt_mssgb->setFont(txt_mssga->font());
  txt_mssgb->setEnabled(txt_mssga->isEnabled());
  txt_mssgb->setReadOnly(txt_mssga->isReadOnly());
  // The clone carries the text with its alignment. Its parent is txt_mssgb, so it is deleted with
  // that box and not with txt_mssga.
  txt_mssgb->setDocument(txt_mssga->document()->clone(txt_mssgb));
  txt_mssgb->document()->setDocumentMargin(2);
  txt_mssga->hide();
  txt_mssgb->show();
}

void frm_gib::fit_window() {
  if (fitting_) return;
  fitting_ = true;
  const QWidget* text = overflow_ ? txt_mssgb : txt_mssga;
  const Geometry t = control_geometry(text);
  std::int32_t right = t.right();
  std::int32_t bottom = countdown_ > 0 ? control_geometry(pic_timeline).bottom() : t.bottom();
  for (std::size_t i = 0; i < parsed_.buttons.size(); ++i) {
    const Geometry g = control_geometry(btn_arr[i]);
    right = std::max(right, g.right());
    bottom = std::max(bottom, g.bottom());
  }
  const int w = platform::twips_to_px(right + layout_margin());
  const int h = platform::twips_to_px(bottom + layout_margin());
  setFixedSize(w, h);
  if (const QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    move(area.center() - QPoint(w / 2, h / 2));
  }
  fitting_ = false;
}

bool frm_gib::press_caption(const std::string& caption) {
  for (std::size_t i = 0; i < parsed_.buttons.size(); ++i) {
    // isVisibleTo() tells whether the button would show once the window does, so this also works
    // before the box is on screen. With equal captions, a hidden or disabled first one is passed
    // over.
    if (parsed_.buttons[i].caption == caption && btn_arr[i]->isVisibleTo(this) && btn_arr[i]->isEnabled()) {
      btn_arr[i]->click();
      return true;
    }
  }
  return false;
}

// The index is used unchecked and must be one of the parsed buttons. in_handler is lowered after
// gmb_close(), so the window has to outlive that call.
void frm_gib::press(int index) {
  ++in_handler;
  result_ = parsed_.buttons[static_cast<std::size_t>(index)].result;
  gib_internal::record_result(result_);
  gmb_close();
  --in_handler;
}

void frm_gib::tick() {
  ++in_handler;
  --countdown_;
  if (!gmb_has_title()) {
    setWindowTitle(platform::to_qstring(
        gmb_countdown_caption(countdown_, datetime_text(QDateTime::currentDateTime(), "T"))));
  }
  if (countdown_ > 0) {
    draw_box_filled(*pic_timeline, 0, 0, bar_position_, 1, 0);
    bar_position_ += bar_step_;
  }
  if (countdown_ <= 0) {
    gibTimer1->stop();
    result_ = 0;
    gib_internal::record_result(0);
    gmb_close();
  }
  --in_handler;
}

// Starts at focus_index_, forced into range, and goes round once to the first button neither
// hidden nor disabled. With three buttons and index 2 it tries 2, 0, 1. When none qualifies, the
// focus stays where it is.
void frm_gib::gmb_focus_button() {
  const std::size_t n = parsed_.buttons.size();
  if (n == 0) return;
  const auto start = static_cast<std::size_t>(std::clamp<int>(focus_index_, 0, static_cast<int>(n) - 1));
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = (start + k) % n;
    if (!parsed_.buttons[i].hidden && !parsed_.buttons[i].disabled) {
      btn_arr[i]->setFocus(Qt::ActiveWindowFocusReason);
      focus_index_ = static_cast<std::int16_t>(i);
      return;
    }
  }
}

void frm_gib::stop_before_close() { gibTimer1->stop(); }

bool frm_gib::pressable(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= parsed_.buttons.size()) return false;
  const GibButton& b = parsed_.buttons[static_cast<std::size_t>(index)];
  return !b.hidden && !b.disabled;
}

void frm_gib::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  fit_window();
  gmb_focus_button();
}

void frm_gib::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // ActivationChange comes both when the window becomes active and when it stops being so; only
  // the first should set the focus.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) gmb_focus_button();
}

}  // namespace qor
