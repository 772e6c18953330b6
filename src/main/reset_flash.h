#pragma once
// The instrument's reset-flash command word is an installation setting: one
// line in a file beside the program, next to the access-code list, so the
// program holds no copy of it. It is sent, never shown.
#include <string>

namespace qor {

constexpr const char* RESET_FLASH_FILE_NAME = "qor-reset-flash.txt";

// The first line of the file that is neither empty nor a "#" comment, when it
// is a command word the instrument can take (it begins with "@@" and holds
// printable characters without blanks); empty text when the file is missing
// or holds no such word.
std::string installation_reset_flash_word();

}  // namespace qor
