/*
 * Asks for one password, or for the texts of a password change, and hands them back to the caller.
 * pwd_ask puts the mode and prompt in one shared state and calls platform::ask, which either runs
 * the real window or returns a scripted answer that pwd_ask checks itself. Both ways leave the
 * result in that state through pwd_set_result, and pwd_ask empties it before and after each
 * request.
 */
#include "shared/dialogs/password.h"

#include "platform/prompts.h"
#include "shared/dialogs/frm_password.h"

namespace qor {
namespace {

struct State {
  std::string first;
  std::string second;
  bool accepted = false;
  std::int16_t mode = 0;
  std::string prompt;
  // Set once the real window has closed, so pwd_ask knows the result is already in the state and
  // skips the handling of scripted values.
  bool window_answered = false;
  frm_password* window = nullptr;
};

State& st() {
  static State s;
  return s;
}

// Overwrites a secret before its memory is given back.
void wipe(std::string& s) {
  for (char& c : s) c = '\0';
  s.clear();
}

platform::PromptAnswer real_dialog(const platform::Prompt&) {
  State& s = st();
  frm_password w;
  s.window = &w;
  w.exec();
  s.window = nullptr;
  s.window_answered = true;
  platform::PromptAnswer a;
  // The typed texts stay in the state; only the accepted flag travels in the answer.
  a.accepted = s.accepted;
  return a;
}

const bool registered = [] {
  platform::set_real_prompt(platform::PromptKind::password, real_dialog);
  return true;
}();

}  // namespace

frm_password* pwd_window() { return st().window; }

std::int16_t pwd_mode() { return st().mode; }
std::string pwd_prompt() { return st().prompt; }

void pwd_set_result(bool accepted, const std::string& first, const std::string& second) {
  State& s = st();
  s.accepted = accepted;
  // The old texts are overwritten before the copy, so the arguments must not refer to s.first or
  // s.second.
  wipe(s.first);
  wipe(s.second);
  s.first = first;
  s.second = second;
}

PwdCheck pwd_check_change(const std::string& new_password, const std::string& retyped) {
  if (new_password != retyped) {
    platform::system_message_box("Passwords are not the same!\r\nNOT changing password",
                                 platform::mb_critical);
    return PwdCheck::stay_open;
  }
  // "ab" brings up the question, "abc" passes. Two empty texts are equal, so they get here too.
  if (new_password.size() <= 2) {
    const int r = platform::system_message_box(
        "Password should be 3 characters minimum\r\n\r\nDo you want to choose a new password?",
        platform::mb_critical | platform::mb_yes_no);
    // only No keeps the short password: a box ended without a press (a close request) is Cancel
    return r == platform::id_no ? PwdCheck::accept : PwdCheck::give_up;
  }
  return PwdCheck::accept;
}

bool pwd_ask(std::int16_t mode, std::string& first, std::string& second, const std::string& prompt) {
  State& s = st();
  s.mode = mode;
  s.prompt = prompt;
  // A window that closes without reporting a result then counts as not accepted.
  pwd_set_result(false, "", "");
  platform::Prompt p;
  p.kind = platform::PromptKind::password;
  p.title = prompt;
  p.text = prompt;
  p.items = mode == 0 ? std::vector<std::string>{"Enter password"}
                      : std::vector<std::string>{"Current password", "New password", "Retype New password"};
  for (;;) {
    s.window_answered = false;
    platform::PromptAnswer a = platform::ask(p);
    if (s.window_answered) break;
    // a scripted answer goes through the window's checks
    if (!a.accepted) break;
    if (mode == 0) {
      pwd_set_result(true, a.values.empty() ? a.text : a.values[0], "");
    } else {
      const std::string current = !a.values.empty() ? a.values[0] : std::string();
      const std::string typed = a.values.size() > 1 ? a.values[1] : std::string();
      const std::string again = a.values.size() > 2 ? a.values[2] : typed;
      const PwdCheck c = pwd_check_change(typed, again);
      if (c == PwdCheck::stay_open) continue;
      // give_up stores nothing, so accepted keeps the false set before the loop.
      if (c == PwdCheck::accept) pwd_set_result(true, current, typed);
    }
    for (std::string& v : a.values) wipe(v);
    wipe(a.text);
    break;
  }
  // Read before the reset below clears it. Without acceptance the caller's two strings stay
  // unchanged.
  const bool accepted = s.accepted;
  if (accepted) {
    first = s.first;
    second = s.second;
  }
  pwd_set_result(false, "", "");
  return accepted;
}

bool pwd_ask_one(std::string& text, const std::string& prompt) {
  std::string unused;
  return pwd_ask(0, text, unused, prompt);
}

bool pwd_ask_change(std::string& current, std::string& new_password, const std::string& prompt) {
  return pwd_ask(-1, current, new_password, prompt);
}

}  // namespace qor
