#pragma once
// The password dialog: one entry, or the current password, the new one and
// the new one again for a change. It only collects and compares the texts.
//
// Asks through the prompts seam (kind password): the prompt's title and text
// are the prompt, its items the row labels; an accepted answer's values are
// the typed texts (one, or current, new and retyped; a missing retype counts
// as the new one), or its text for a single entry.
#include <cstdint>
#include <string>

namespace qor {

class frm_password;

// True when the user pressed OK; text then holds what was typed.
bool pwd_ask_one(std::string& text, const std::string& prompt);
// True when the user pressed OK and the new password was accepted; the two
// variables then hold the typed current and new texts.
bool pwd_ask_change(std::string& current, std::string& new_password, const std::string& prompt);

// mode 0: one entry; -1: a change.
bool pwd_ask(std::int16_t mode, std::string& first, std::string& second, const std::string& prompt);
std::int16_t pwd_mode();
std::string pwd_prompt();
void pwd_set_result(bool accepted, const std::string& first, const std::string& second);

enum class PwdCheck { stay_open, give_up, accept };
// The checks of a change at OK, with their messages in the system's box:
// different texts keep the dialog open; a new password of 2 characters or
// fewer asks whether to choose another (No accepts it; Yes, or the box
// ended without a press, gives up).
PwdCheck pwd_check_change(const std::string& new_password, const std::string& retyped);

frm_password* pwd_window();  // the dialog on screen, null when none

}  // namespace qor
