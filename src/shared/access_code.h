#pragma once
// Access codes are never stored, compared or recoverable in the clear. The
// installation's code list holds one verifier per code, "<salt>:<verifier>"
// in hexadecimal, with a 16-byte random salt per entry:
//   key        = PBKDF2-HMAC-SHA256(code, salt, ACCESS_CODE_ITERATIONS, 32 bytes)
//   remembered = HMAC-SHA256(key, "qor access level remembered")
//   verifier   = HMAC-SHA256(remembered, "qor access code list entry")
// The remembered value restores the level at the next start (user settings
// "QOR-Shared"/"Settings"/"Tech Mode"); it is checked against the list without
// the code, but cannot be made from the list. scripts/qor-access-code prints
// the list entry for a code.
#include <cstdint>
#include <span>
#include <string>

namespace qor {

constexpr int ACCESS_CODE_ITERATIONS = 600000;
// One entry per line beside the program, in the order of the caller's levels;
// "#" starts a comment line, "-" stands for a level without a code.
constexpr const char* ACCESS_CODES_FILE_NAME = "qor-access-codes.txt";

// A list entry for code, with a fresh random salt.
std::string text_digest(const std::string& code);
// The list entry for code with that salt (hexadecimal); empty text for a salt
// that is not 16 bytes of hexadecimal.
std::string text_digest(const std::string& code, const std::string& salt_hex);
// 8 upper-case hexadecimal digits.
std::string hex8(std::int32_t value);

// The level of the first entry that code (or, with use_remembered, the
// remembered value) matches, levels[n - 1] for entry n; an entry whose level
// is 0 counts as no match. A match is remembered; no match gives 0 and
// forgets the remembered value.
std::int32_t tech_mode_gate(const std::string& code, bool use_remembered, const std::string& separator,
                            const std::string& code_list, std::span<const std::int32_t> levels);

// The installation's entries joined by the separator; empty text without the
// file, so that no raised level can be entered.
std::string access_code_list(const std::string& separator);

}  // namespace qor
