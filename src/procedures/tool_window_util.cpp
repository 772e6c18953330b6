/*
 * Lets the procedure windows colour, caption and open things without caring which Qt class a
 * control is. Qt keeps the visible text under a different property per class, so setting and
 * reading a caption both go by the widget's type, with the window title as the last resort.
 */
#include "procedures/tool_window_util.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "platform/prompts.h"
#include "platform/text_qt.h"
#include "shared/dialogs/drawing.h"
#include "shared/dialogs/layout.h"

namespace qor {

void proc_set_back_colour(QWidget* w, std::int32_t colour) {
  // Any negative colour counts as a reset: an empty palette lets the widget inherit its colours
  // again.
  if (colour < 0) {
    w->setPalette(QPalette());
    w->setAutoFillBackground(false);
    return;
  }
  QPalette pal = w->palette();
  const QColor c = qcolor_of(colour);
  pal.setColor(QPalette::Window, c);
  pal.setColor(QPalette::Button, c);
  pal.setColor(QPalette::Base, c);
  w->setPalette(pal);
  // A plain child widget doesn't paint its own background unless this is on, so the Window colour
  // alone might not show.
  w->setAutoFillBackground(true);
}

std::int32_t proc_back_colour(const QWidget* w) {
  const QColor c = w->palette().color(QPalette::Window);
  // Red goes in the low byte: red 255, green 128, blue 0 gives 0x0080FF.
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

void proc_set_caption(QWidget* control, const std::string& text) {
  if (qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control) ||
      qobject_cast<QGroupBox*>(control)) {
    set_caption(control, text);
  } else if (auto* e = qobject_cast<QLineEdit*>(control)) {
    e->setText(platform::caption_to_qstring(text));
  } else {
    control->setWindowTitle(platform::caption_to_qstring(text));
  }
}

std::string proc_caption_of(const QWidget* control) {
  QString t;
  if (auto* l = qobject_cast<const QLabel*>(control)) {
    t = l->text();
  } else if (auto* b = qobject_cast<const QAbstractButton*>(control)) {
    t = b->text();
  } else if (auto* g = qobject_cast<const QGroupBox*>(control)) {
    t = g->title();
  } else if (auto* e = qobject_cast<const QLineEdit*>(control)) {
    t = e->text();
  } else {
    t = control->windowTitle();
  }
  std::string s = platform::from_qstring(t);
  std::string out;
  // Qt separates lines with a bare line feed, so each one is widened to CR LF for the callers.
  for (char ch : s) {
    if (ch == '\n')
      out += "\r\n";
    else
      out += ch;
  }
  return out;
}

void proc_show_form(const std::string& form) {
  platform::Prompt p;
  p.kind = platform::PromptKind::window;
  p.form = form;
  p.title = form;
  platform::ask(p);
}

}  // namespace qor
