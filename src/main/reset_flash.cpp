/*
 * Looks up the reset-flash command word in its settings file and checks the word's form before
 * handing it on, so a damaged setting comes back as empty text.
 */
#include "main/reset_flash.h"

#include "link/axo_commands.h"
#include "platform/environment.h"
#include "shared/files.h"
#include "shared/runtime.h"

namespace qor {

namespace {

bool is_command_word(const std::string& word) {
  if (word.size() < 3 || word.rfind(AXO_COMMIT, 0) != 0) return false;
  for (const char c : word) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127) return false;
  }
  return true;
}

}  // namespace

std::string installation_reset_flash_word() {
  const std::string path = platform::path_join(platform::program_dir(), RESET_FLASH_FILE_NAME);
  const std::int16_t f = file_open(path, FILE_MODE_INPUT, true);
  if (f == 0) return {};
  std::string word;
  std::string line;
  while (file_line_input(f, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    // The first usable line decides: if it fails the check below, later lines are not tried.
    word = line;
    break;
  }
  file_close(f);
  return is_command_word(word) ? word : std::string();
}

}  // namespace qor
