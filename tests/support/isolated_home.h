#pragma once
// Every folder the data and noise folders may come from points into a fresh
// temporary home (or nowhere) for the life of the object, so a test never
// writes outside it; the environment and the program folder come back after.
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "support/prompt_script.h"

namespace qor::test {

class IsolatedHome {
 public:
  IsolatedHome() {
    static const char* const kCleared[] = {"TMP",       "TEMP",     "TMPDIR",           "TEMPDIR",
                                           "HOMEDRIVE", "HOMEPATH", "XDG_DOCUMENTS_DIR"};
    saved_.emplace_back("HOME", platform::env_var("HOME"));
    for (const char* v : kCleared) saved_.emplace_back(v, platform::env_var(v));
    saved_program_dir_ = platform::program_dir();
    platform::set_env_var("HOME", home_.path());
    for (const char* v : kCleared) platform::set_env_var(v, "");
    platform::set_program_dir(home_.file("no-such-program-dir"));
  }
  ~IsolatedHome() {
    for (const auto& [name, value] : saved_) platform::set_env_var(name, value);
    platform::set_program_dir(saved_program_dir_);
  }
  IsolatedHome(const IsolatedHome&) = delete;
  IsolatedHome& operator=(const IsolatedHome&) = delete;

  const std::string& path() const { return home_.path(); }
  std::string file(const std::string& name) const { return home_.file(name); }

 private:
  TempDir home_;
  std::vector<std::pair<std::string, std::string>> saved_;
  std::string saved_program_dir_;
};

}  // namespace qor::test
