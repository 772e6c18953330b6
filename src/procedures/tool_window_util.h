#pragma once
// Small pieces the procedure windows share: colours in the system's 0xBBGGRR
// form, captions with CR LF line breaks, and asking a form through the
// prompts seam.
#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/open_modals.h"
#include "platform/prompts.h"

namespace qor {

// Window, button and base colours of the control; -1 gives back the style's own.
void proc_set_back_colour(QWidget* w, std::int32_t colour);
// The control's window colour as 0xBBGGRR.
std::int32_t proc_back_colour(const QWidget* w);
// The caption of any control or window, CR LF (and a lone CR) as line breaks;
// a label's, button's or group box's as set_caption shows it.
void proc_set_caption(QWidget* control, const std::string& text);
std::string proc_caption_of(const QWidget* control);
// Asks the modal window of the form through the prompts seam (kind window).
void proc_show_form(const std::string& form);

// Registers the real window of the form: it loads, then runs its own event
// loop; leaving the program meanwhile ends it through way_out.
template <class Form>
bool proc_register_window(const char* name, void (*way_out)(Form&)) {
  platform::set_real_window(name, [way_out](const platform::Prompt&) {
    Form w;
    const platform::OpenModal open([&w, way_out] { way_out(w); });
    w.form_load();
    w.exec();
    platform::PromptAnswer a;
    a.accepted = true;
    return a;
  });
  return true;
}

}  // namespace qor
