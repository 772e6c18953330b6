#pragma once
// What every fuzz target needs: no window may open and an end at once must
// not end the run, so prompts get empty answers and the ender throws.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/prompts.h"

namespace qor::fuzz {

struct Ended {};

inline void quiet_platform() {
  platform::set_prompt_responder([](const platform::Prompt&) { return platform::PromptAnswer{}; });
  platform::set_program_ender([](int) { throw Ended{}; });
}

// A fresh folder "qor-fuzz-<name>-XXXXXX" under $TMPDIR (else /tmp), removed
// when the run ends; libFuzzer ends a timed run with exit(), which runs this.
inline const std::string& scratch_dir(const char* name) {
  struct Scratch {
    std::string path;
    ~Scratch() {
      std::error_code ignored;
      if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
  };
  static Scratch dir;
  if (dir.path.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qor-fuzz-" + name + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) __builtin_trap();
    dir.path = pattern;
  }
  return dir.path;
}

inline std::string text_of(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// The text before the first line feed and the rest.
inline void split_first_line(const std::string& text, std::string& first, std::string& rest) {
  const auto lf = text.find('\n');
  first = text.substr(0, lf);
  rest = lf == std::string::npos ? std::string() : text.substr(lf + 1);
}

}  // namespace qor::fuzz
