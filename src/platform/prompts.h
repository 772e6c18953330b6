#pragma once
// The one seam through which every modal interaction passes, and the one way
// to end the program at once.
//
// Production: ask() hands the prompt to the real window registered for its
// form (kind window) or for its kind. Tests: install a responder that checks what was asked and answers by
// script, so no test ever blocks on a window.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qor::platform {

enum class PromptKind {
  message_box,     // the program's own message box (frm_gib)
  system_message,  // the system's standard message box (style and result codes below)
  input_box,       // the system's standard input box
  file_open,
  file_save,
  check_box,     // check-box dialog
  input_dialog,  // multi-field input dialog
  password,
  port_chooser,
  splash,
  window,  // any other modal window of the program, named in `form`
};

const char* prompt_kind_name(PromptKind kind);

struct Prompt {
  PromptKind kind = PromptKind::message_box;
  std::string title;
  std::string text;                  // message, prompt or field description
  std::vector<std::string> buttons;  // captions, in order
  std::int32_t style = 0;            // message-box style bits; file dialogs: file_dialog_* bits
  std::string default_text;          // input default, initial file name
  std::string folder;                // initial folder of file dialogs
  std::string filter;                // file dialog filter
  std::vector<std::string> items;    // check-box captions, field labels, ports
  std::vector<std::string> values;   // field values
  std::uint32_t mask = 0;            // check-box mask in
  int countdown = 0;                 // seconds; 0 none
  std::string font;
  int min_font = 0;
  int max_font = 0;
  std::string form;  // kind window: the form's name, as "frm_data_dir"
};

struct PromptAnswer {
  int button = -1;                  // index of the pressed button, or a system result code
  std::string text;                 // input text, chosen path, password
  std::vector<std::string> values;  // field values after OK
  std::uint32_t mask = 0;           // check-box mask out
  bool accepted = false;            // OK / a file chosen
};

using PromptHandler = std::function<PromptAnswer(const Prompt&)>;

// Shows or scripts the prompt.
PromptAnswer ask(const Prompt& prompt);

// The real window for a kind (registered by the module that owns the window).
void set_real_prompt(PromptKind kind, PromptHandler handler);
// The real window of one form, for prompts of kind window naming it; each form
// has its own, so registering one never replaces another. An empty function
// removes it.
void set_real_window(const std::string& form, PromptHandler handler);
// Tests: every prompt goes to the responder while one is installed; an empty
// function removes it.
void set_prompt_responder(PromptHandler responder);
bool prompt_responder_installed();

// The system's standard message box. Styles and results as the classic desktop API:
enum : std::int32_t {
  mb_ok_only = 0,
  mb_ok_cancel = 1,
  mb_abort_retry_ignore = 2,
  mb_yes_no_cancel = 3,
  mb_yes_no = 4,
  mb_retry_cancel = 5,
  mb_critical = 16,
  mb_question = 32,
  mb_exclamation = 48,
  mb_information = 64,
  mb_default_button2 = 256,
  mb_default_button3 = 512,
};
enum : int { id_ok = 1, id_cancel = 2, id_abort = 3, id_retry = 4, id_ignore = 5, id_yes = 6, id_no = 7 };
// Style bits of the file dialogs.
enum : std::int32_t { file_dialog_no_overwrite_prompt = 1 };

int system_message_box(const std::string& text, std::int32_t style = 0, const std::string& title = "");
// Empty text when cancelled.
std::string input_box(const std::string& prompt, const std::string& title = "",
                      const std::string& default_text = "");

// Ends the program at once with the code: runs the registered end hooks
// (which flush and close open files), then exits. Tests replace the ender
// with one that throws, so the code after the call never runs there either.
[[noreturn]] void end_program_now(int code);
void set_program_ender(std::function<void(int)> ender);
// Hooks run before an end at once and at a normal exit, in reverse order of
// registration; returns an id for remove_end_hook.
int add_end_hook(std::function<void()> hook);
void remove_end_hook(int id);
void run_end_hooks();

}  // namespace qor::platform
