#pragma once
// Small pieces the procedure windows share: colours in the system's 0xBBGGRR
// form, captions with CR LF line breaks, and asking a form through the
// prompts seam.
#include <QWidget>
#include <cstdint>
#include <string>

namespace qor {

// Window, button and base colours of the control; -1 gives back the style's own.
void proc_set_back_colour(QWidget* w, std::int32_t colour);
// The control's window colour as 0xBBGGRR.
std::int32_t proc_back_colour(const QWidget* w);
// A caption as Qt shows it: CR LF (and a lone CR) become line feeds.
QString proc_caption(const std::string& text);
void proc_set_caption(QWidget* control, const std::string& text);
std::string proc_caption_of(const QWidget* control);
// Asks the modal window of the form through the prompts seam (kind window).
void proc_show_form(const std::string& form);

}  // namespace qor
