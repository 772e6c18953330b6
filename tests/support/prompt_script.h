#pragma once
// Scripted answers for the prompts seam. Each expectation matches the next
// prompt by kind and a piece of its text (or title); an unexpected prompt
// fails the test and gets an empty answer.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/prompts.h"

namespace qor::test {

struct ProgramEnded {
  int code;
};

class PromptScript {
 public:
  PromptScript();   // installs itself as the responder
  ~PromptScript();  // removes itself; fails the test if expectations are left

  // The next prompt must be of this kind and contain `contains` in its text or title.
  PromptScript& expect(platform::PromptKind kind, const std::string& contains, platform::PromptAnswer answer);
  // Shorthands.
  PromptScript& press(const std::string& contains, int button);          // message box: button index
  PromptScript& system_answer(const std::string& contains, int result);  // system box: id_yes, ...
  // The next prompt must be the window of this form (kind window).
  PromptScript& expect_form(const std::string& form, platform::PromptAnswer answer);
  // Answers every further prompt of this kind with this answer (no order, any number of times).
  PromptScript& always(platform::PromptKind kind, platform::PromptAnswer answer);

  // Called with every prompt before it is answered (to change the simulated
  // instrument at a chosen step, say).
  PromptScript& on_ask(std::function<void(const platform::Prompt&)> observer);

  const std::vector<platform::Prompt>& asked() const { return asked_; }
  std::size_t remaining() const { return queue_.size(); }

 private:
  struct Expectation {
    platform::PromptKind kind;
    std::string contains;
    platform::PromptAnswer answer;
    std::string form;  // when set, matched instead of the text
  };
  platform::PromptAnswer respond(const platform::Prompt& p);
  std::deque<Expectation> queue_;
  std::vector<std::pair<platform::PromptKind, platform::PromptAnswer>> always_;
  std::vector<platform::Prompt> asked_;
  std::function<void(const platform::Prompt&)> observer_;
};

// Replaces the program's end-at-once with one that throws ProgramEnded.
// Installed by the test main for every test.
void install_throwing_ender();
// An end-at-once that runs the end hooks first, as the program's own does,
// and then throws ProgramEnded in place of exiting; for the tests of what an
// end at once leaves behind. The test main's ender is back at the next test.
void install_ender_running_end_hooks();

// A fresh temporary folder, removed at the end of the scope: in the folder
// set_temp_dir_base names, else in the system's temporary folder.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The test main names each test's own temporary folder here, so that a
// test that clears TMPDIR still makes its folders inside it.
void set_temp_dir_base(const std::string& folder);

std::string read_file_bytes(const std::string& path);

}  // namespace qor::test
