/*
 * Routes each prompt to whatever can answer it, and ends the program through registered hooks.
 * system_message_box and input_box only fill in a Prompt and pass it to ask, which tries the
 * responder, then a registered window, then the Qt dialogs built here. Handlers, ender and hooks
 * share one State that lives for the whole run and has no lock. end_program_now runs the hooks
 * before it exits, unless an ender takes over by throwing.
 */
#include "platform/prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/text_qt.h"

namespace qor::platform {
namespace {

struct State {
  std::map<PromptKind, PromptHandler> real;
  std::map<std::string, PromptHandler> windows;  // by form name
  PromptHandler responder;
  std::function<void(int)> ender;
  std::vector<std::pair<int, std::function<void()>>> hooks;
  // Ids only grow, so the id of a removed hook never comes to mean another hook.
  int next_hook = 1;
};

State& state() {
  static State s;
  return s;
}

// Splits the style number into its fields: icon, button set and default button. Style 292 is 256 +
// 32 + 4: a question icon, Yes and No, with No as the default.
PromptAnswer real_system_message(const Prompt& p) {
  QMessageBox box;
  box.setWindowTitle(to_qstring(p.title.empty() ? std::string("axo_win") : p.title));
  box.setText(to_qstring(p.text));
  // The icon is a number held in these bits, not a set of flags: 48 contains the bits of both 16
  // and 32, so the masked value is compared whole.
  switch (p.style & 0x70) {
    case mb_critical:
      box.setIcon(QMessageBox::Critical);
      break;
    case mb_question:
      box.setIcon(QMessageBox::Question);
      break;
    case mb_exclamation:
      box.setIcon(QMessageBox::Warning);
      break;
    case mb_information:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  std::vector<std::pair<QString, int>> buttons;
  switch (p.style & 0x7) {
    case mb_ok_cancel:
      buttons = {{"OK", id_ok}, {"Cancel", id_cancel}};
      break;
    case mb_abort_retry_ignore:
      buttons = {{"&Abort", id_abort}, {"&Retry", id_retry}, {"&Ignore", id_ignore}};
      break;
    case mb_yes_no_cancel:
      buttons = {{"&Yes", id_yes}, {"&No", id_no}, {"Cancel", id_cancel}};
      break;
    case mb_yes_no:
      buttons = {{"&Yes", id_yes}, {"&No", id_no}};
      break;
    case mb_retry_cancel:
      buttons = {{"&Retry", id_retry}, {"Cancel", id_cancel}};
      break;
    default:
      buttons = {{"OK", id_ok}};
      break;
  }
  // Counts from 0. With fewer buttons than the index asks for, no default is set here and the
  // choice is left to Qt.
  const int default_index = (p.style & mb_default_button3) ? 2 : (p.style & mb_default_button2) ? 1 : 0;
  // The buttons are custom ones, so the result code is found by the button pressed, not by the
  // value exec returns.
  std::map<QAbstractButton*, int> codes;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    QPushButton* b = box.addButton(buttons[i].first, QMessageBox::AcceptRole);
    codes[b] = buttons[i].second;
    if (static_cast<int>(i) == default_index) box.setDefaultButton(b);
    // Escape and the window's close button act as Cancel, or as the only button there is.
    if (buttons[i].second == id_cancel || (buttons.size() == 1)) box.setEscapeButton(b);
  }
  box.exec();
  PromptAnswer a;
  auto it = codes.find(box.clickedButton());
  // When no known button was pressed, a box with one button counts as OK and any other as Cancel.
  a.button = it == codes.end() ? (buttons.size() == 1 ? id_ok : id_cancel) : it->second;
  // Set even for Cancel or No: the caller of a message box must look at the button code.
  a.accepted = true;
  return a;
}

PromptAnswer real_input_box(const Prompt& p) {
  bool ok = false;
  const QString t = QInputDialog::getText(nullptr, to_qstring(p.title), to_qstring(p.text), QLineEdit::Normal,
                                          to_qstring(p.default_text), &ok);
  PromptAnswer a;
  a.accepted = ok;
  // Text stays empty on Cancel, so accepted alone tells a cancelled box from an empty entry.
  if (ok) a.text = from_qstring(t);
  return a;
}

PromptAnswer real_file_dialog(const Prompt& p) {
  // Folder and initial name become one starting path: "/data" and "run.txt" give "/data/run.txt".
  // Without a folder the name stands alone.
  const QString dir = to_qstring(
      p.folder.empty() ? p.default_text : p.folder + (p.default_text.empty() ? "" : "/" + p.default_text));
  QFileDialog::Options options;
  if (p.style & file_dialog_no_overwrite_prompt) options |= QFileDialog::DontConfirmOverwrite;
  const QString path = p.kind == PromptKind::file_open
                           ? QFileDialog::getOpenFileName(nullptr, to_qstring(p.title), dir,
                                                          to_qstring(p.filter), nullptr, options)
                           : QFileDialog::getSaveFileName(nullptr, to_qstring(p.title), dir,
                                                          to_qstring(p.filter), nullptr, options);
  PromptAnswer a;
  // Qt reports a cancelled dialog as an empty path.
  a.accepted = !path.isEmpty();
  a.text = from_qstring(path);
  return a;
}

}  // namespace

const char* prompt_kind_name(PromptKind kind) {
  switch (kind) {
    case PromptKind::message_box:
      return "message_box";
    case PromptKind::system_message:
      return "system_message";
    case PromptKind::input_box:
      return "input_box";
    case PromptKind::file_open:
      return "file_open";
    case PromptKind::file_save:
      return "file_save";
    case PromptKind::check_box:
      return "check_box";
    case PromptKind::input_dialog:
      return "input_dialog";
    case PromptKind::password:
      return "password";
    case PromptKind::port_chooser:
      return "port_chooser";
    case PromptKind::splash:
      return "splash";
    case PromptKind::window:
      return "window";
  }
  return "?";
}

// The responder comes first, so no real window can open while one is installed. A prompt that
// nothing can show is reported on stderr and gets the default answer, button -1 and not accepted,
// instead of blocking.
PromptAnswer ask(const Prompt& prompt) {
  State& s = state();
  if (s.responder) return s.responder(prompt);
  // A named form is looked up by its name alone and never falls through to the handler for its
  // kind; a window prompt without a form does.
  if (prompt.kind == PromptKind::window && !prompt.form.empty()) {
    auto w = s.windows.find(prompt.form);
    if (w != s.windows.end() && w->second) return w->second(prompt);
    std::fprintf(stderr, "no window registered for form %s\n", prompt.form.c_str());
    return {};
  }
  auto it = s.real.find(prompt.kind);
  if (it != s.real.end() && it->second) return it->second(prompt);
  // Only these kinds have a dialog of their own here, and a registered handler has already taken
  // precedence over it.
  switch (prompt.kind) {
    case PromptKind::system_message:
      return real_system_message(prompt);
    case PromptKind::input_box:
      return real_input_box(prompt);
    case PromptKind::file_open:
    case PromptKind::file_save:
      return real_file_dialog(prompt);
    default:
      break;
  }
  std::fprintf(stderr, "no window registered for prompt kind %s: %s\n", prompt_kind_name(prompt.kind),
               prompt.text.c_str());
  return {};
}

void set_real_prompt(PromptKind kind, PromptHandler handler) { state().real[kind] = std::move(handler); }

void set_real_window(const std::string& form, PromptHandler handler) {
  State& s = state();
  if (handler)
    s.windows[form] = std::move(handler);
  else
    s.windows.erase(form);
}

void set_prompt_responder(PromptHandler responder) { state().responder = std::move(responder); }

bool prompt_responder_installed() { return static_cast<bool>(state().responder); }

int system_message_box(const std::string& text, std::int32_t style, const std::string& title) {
  Prompt p;
  p.kind = PromptKind::system_message;
  p.text = text;
  p.style = style;
  p.title = title;
  return ask(p).button;
}

std::string input_box(const std::string& prompt, const std::string& title, const std::string& default_text) {
  Prompt p;
  p.kind = PromptKind::input_box;
  p.text = prompt;
  p.title = title;
  p.default_text = default_text;
  const PromptAnswer a = ask(p);
  // Cancel and an accepted empty entry look the same to the caller; use ask directly to tell them
  // apart.
  return a.accepted ? a.text : std::string();
}

void end_program_now(int code) {
  if (state().ender) {
    // If the ender returns instead, control goes on to the real exit below, so this function never
    // returns.
    state().ender(code);  // a test's ender throws
  }
  run_end_hooks();
  // _Exit runs no destructors or atexit handlers and need not flush C streams, so they are flushed
  // here, after the hooks, to include what the hooks wrote.
  std::fflush(nullptr);
  std::_Exit(code);
}

void set_program_ender(std::function<void(int)> ender) { state().ender = std::move(ender); }

int add_end_hook(std::function<void()> hook) {
  State& s = state();
  s.hooks.emplace_back(s.next_hook, std::move(hook));
  return s.next_hook++;
}

void remove_end_hook(int id) {
  auto& h = state().hooks;
  for (auto it = h.begin(); it != h.end(); ++it) {
    if (it->first == id) {
      h.erase(it);
      return;
    }
  }
}

void run_end_hooks() {
  // Iterating over a copy keeps the loop valid when the list changes. A hook removed by another
  // during the run is still called, and one added then is not.
  auto hooks = state().hooks;  // a hook may remove itself
  for (auto it = hooks.rbegin(); it != hooks.rend(); ++it) {
    if (it->second) it->second();
  }
}

}  // namespace qor::platform
