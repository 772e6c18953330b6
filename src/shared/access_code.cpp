/*
 * Derives one-way values from access codes and matches them against the installation's list.
 * text_digest makes a list entry, access_code_list reads the entries from disk, and tech_mode_gate
 * walks them by position. A typed code goes through remembered_of and then verifier_of; a
 * remembered value enters at verifier_of, so it needs neither the code nor the slow key
 * derivation. The user setting that holds this value is the only state kept between calls.
 */
#include "shared/access_code.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <optional>
#include <vector>

#include "platform/environment.h"
#include "shared/files.h"
#include "shared/runtime.h"
#include "shared/settings.h"
#include "shared/settings_names.h"

namespace qor {
namespace {

namespace names = settings_names;

using Bytes = std::vector<unsigned char>;
using Digest = std::array<unsigned char, 32>;

constexpr std::size_t k_salt_bytes = 16;
const char* const k_remembered_context = "qor access level remembered";
const char* const k_entry_context = "qor access code list entry";

std::string to_hex(const unsigned char* data, std::size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 0xF];
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The length is checked first, which keeps every index below in range: 16 bytes need exactly 32
// digits. Either letter case is read, though to_hex writes capitals.
std::optional<Bytes> from_hex(const std::string& hex, std::size_t bytes) {
  if (hex.size() != 2 * bytes) return std::nullopt;
  Bytes out(bytes);
  for (std::size_t i = 0; i < bytes; ++i) {
    const int hi = hex_digit(hex[2 * i]);
    const int lo = hex_digit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  return out;
}

Digest hmac_sha256(const unsigned char* key, std::size_t key_len, const std::string& message) {
  Digest out{};
  unsigned int len = 0;
  HMAC(EVP_sha256(), key, static_cast<int>(key_len), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), out.data(), &len);
  return out;
}

Digest remembered_of(const std::string& code, const Bytes& salt) {
  Digest key{};
  PKCS5_PBKDF2_HMAC(code.data(), static_cast<int>(code.size()), salt.data(), static_cast<int>(salt.size()),
                    ACCESS_CODE_ITERATIONS, EVP_sha256(), static_cast<int>(key.size()), key.data());
  const Digest remembered = hmac_sha256(key.data(), key.size(), k_remembered_context);
  // The derived key is wiped as soon as the remembered value is made from it; only that value
  // leaves the function.
  OPENSSL_cleanse(key.data(), key.size());
  return remembered;
}

Digest verifier_of(const Digest& remembered) {
  return hmac_sha256(remembered.data(), remembered.size(), k_entry_context);
}

struct Entry {
  Bytes salt;
  Bytes verifier;
};

// Splits at the first colon and wants 32 digits before it and 64 after. A placeholder such as "-"
// has no colon and gives no entry.
std::optional<Entry> parse_entry(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  auto salt = from_hex(text.substr(0, colon), k_salt_bytes);
  auto verifier = from_hex(text.substr(colon + 1), 32);
  if (!salt || !verifier) return std::nullopt;
  return Entry{std::move(*salt), std::move(*verifier)};
}

// The sizes must agree before the comparison, which reads a.size() bytes from both sides in a time
// that does not depend on where they differ.
bool same(const Digest& a, const Bytes& b) {
  return b.size() == a.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// The separator added at the end closes the last piece. Empty pieces are kept, because an entry's
// position selects its level: "a||b" split at "|" gives "a", "" and "b".
std::vector<std::string> entries_of(const std::string& list, const std::string& separator) {
  std::vector<std::string> out;
  if (separator.empty()) return {list};
  const std::string text = list + separator;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = text.find(separator, from);
    if (at == std::string::npos) break;
    out.push_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  return out;
}

}  // namespace

std::string text_digest(const std::string& code) {
  unsigned char salt[k_salt_bytes];
  // Without random bytes there is no entry, and the caller gets empty text.
  if (RAND_bytes(salt, static_cast<int>(sizeof salt)) != 1) return {};
  return text_digest(code, to_hex(salt, sizeof salt));
}

std::string text_digest(const std::string& code, const std::string& salt_hex) {
  const auto salt = from_hex(salt_hex, k_salt_bytes);
  if (!salt) return {};
  const Digest verifier = verifier_of(remembered_of(code, *salt));
  return to_hex(salt->data(), salt->size()) + ":" + to_hex(verifier.data(), verifier.size());
}

std::string hex8(std::int32_t value) {
  // Shifting the unsigned form keeps negative values well defined: -1 gives "FFFFFFFF".
  const auto v = static_cast<std::uint32_t>(value);
  const unsigned char bytes[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                                  static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
  return to_hex(bytes, 4);
}

std::int32_t tech_mode_gate(const std::string& code, bool use_remembered, const std::string& separator,
                            const std::string& code_list, std::span<const std::int32_t> levels) {
  std::optional<Digest> remembered;
  if (use_remembered) {
    const std::string stored =
        get_setting(names::APP_SHARED, names::SEC_SETTINGS, names::KEY_TECH_MODE, "NONE");
    // The default "NONE", or any text that is not 64 hexadecimal digits, leaves remembered empty.
    if (const auto bytes = from_hex(stored, 32)) {
      Digest d{};
      std::copy(bytes->begin(), bytes->end(), d.begin());
      remembered = d;
    }
  }
  const std::vector<std::string> entries = entries_of(code_list, separator);
  for (std::size_t n = 0; n < entries.size(); ++n) {
    const auto entry = parse_entry(entries[n]);
    // A skipped entry still advances n, so later entries keep their own levels.
    if (!entry) continue;
    // With nothing remembered no entry can match, so the walk stops and the setting is deleted
    // below.
    if (use_remembered && !remembered) break;
    // Each entry has its own salt, so a typed code costs one full key derivation per entry tried.
    const Digest candidate = use_remembered ? *remembered : remembered_of(code, entry->salt);
    if (!same(verifier_of(candidate), entry->verifier)) continue;
    // Saved before the level is known. If the level turns out to be 0 the walk goes on, and the
    // value is deleted at the end unless a later entry matches with a level.
    save_setting(names::APP_SHARED, names::SEC_SETTINGS, names::KEY_TECH_MODE,
                 to_hex(candidate.data(), candidate.size()));
    const std::int32_t level = n < levels.size() ? levels[n] : 0;
    if (level != 0) return level;
  }
  delete_setting(names::APP_SHARED, names::SEC_SETTINGS, names::KEY_TECH_MODE);
  return 0;
}

std::string access_code_list(const std::string& separator) {
  const std::string path = platform::path_join(platform::program_dir(), ACCESS_CODES_FILE_NAME);
  const std::int16_t f = file_open(path, FILE_MODE_INPUT, true);
  if (f == 0) return {};
  std::string list;
  bool first = true;
  std::string line;
  while (file_line_input(f, line)) {
    line = trim(line);
    // Blank and comment lines take no position in the list, whereas a "-" line does.
    if (line.empty() || line[0] == '#') continue;
    if (!first) list += separator;
    list += line;
    first = false;
  }
  file_close(f);
  return list;
}

}  // namespace qor
