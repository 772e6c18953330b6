/*
 * Splits, joins, searches, edits and parses byte strings, with positions counted from 1 and held
 * in 16 bits where callers see them. The list functions share list_entries, and the number readers
 * share parse_limited, which reports where it stopped so that parse_double can go on from there to
 * the fraction and the exponent. Failure is reported through the result, such as an empty string,
 * false, 0 or -1, depending on the function. Nothing is kept between calls, and letter ranges are
 * plain ASCII.
 */
#include "shared/text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "shared/runtime.h"

namespace qor {
namespace {

// The index of a character is its digit value: a is 10, A is 36, @ is 63. The order must stay,
// because parse_base_n compares the index with the base.
constexpr std::string_view kDigitAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_@";

// Caps positions at 32767, so in longer texts a position beyond that is reported as 32767.
std::int16_t to_pos16(std::int64_t p) {
  return p > std::numeric_limits<std::int16_t>::max() ? std::numeric_limits<std::int16_t>::max()
                                                      : static_cast<std::int16_t>(p);
}

template <class T>
std::string join_any(const std::string& separator, std::int16_t n, const std::vector<T>& values,
                     std::string (*text_of)(const T&)) {
  if (values.empty()) return {};
  std::string out = text_of(values[0]);
  // A count below 1 still joins the first value, and one above the size stops at the last value.
  const std::size_t count = n < 1 ? 1 : std::min<std::size_t>(static_cast<std::size_t>(n), values.size());
  for (std::size_t i = 1; i < count; ++i) out += separator + text_of(values[i]);
  return out;
}

std::string text_of_text(const std::string& s) { return s; }
std::string text_of_double(const double& d) { return general_text(d); }

// Entries of a delimited list; an empty delimiter cuts chunks of chunk characters.
std::vector<std::string> list_entries(const std::string& list, const std::string& delimiter,
                                      std::size_t chunk) {
  std::vector<std::string> out;
  if (delimiter.empty()) {
    // A chunk of 0 would never advance the loop below.
    if (chunk == 0) return out;
    for (std::size_t i = 0; i < list.size(); i += chunk) out.push_back(list.substr(i, chunk));
    return out;
  }
  std::size_t from = 0;
  for (;;) {
    const auto p = list.find(delimiter, from);
    if (p == std::string::npos) {
      // The text after the last delimiter is an entry even when empty: "a,,b" gives "a", "" and
      // "b", and an empty list gives one empty entry.
      out.push_back(list.substr(from));
      return out;
    }
    out.push_back(list.substr(from, p - from));
    from = p + delimiter.size();
  }
}

bool is_octal(char c) { return c >= '0' && c <= '7'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Scans from 0-based index i; returns the magnitude and moves i past the digits.
std::int32_t scan_digits(const std::string& text, std::size_t& i, std::int32_t limit) {
  std::int32_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    const int d = text[i] - '0';
    // Tests before multiplying, so value cannot pass the limit. With limit 32767, "32768" reaches
    // 3276; for the digit 8 the bound is 32759 / 10 = 3275, so the scan stops with i on the 8. A
    // final 7 has the bound 3276 and is taken.
    if (value > (limit - d) / 10) break;
    value = value * 10 + d;
    ++i;
  }
  return value;
}

// Reads blanks, an optional sign and digits. The result already carries the sign; sign is handed
// out as well because a value of 0 cannot show it. Without digits the result is 0 and next stands
// after the blanks and the sign.
std::int32_t parse_limited(const std::string& text, std::int16_t& next, std::int32_t& sign,
                           std::int32_t limit) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  sign = 1;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    sign = text[i] == '-' ? -1 : 1;
    ++i;
  }
  const std::int32_t value = scan_digits(text, i, limit);
  next = to_pos16(static_cast<std::int64_t>(i) + 1);
  return value * sign;
}

}  // namespace

// Fills at most one slot fewer than parts has, but at least one, and puts the unsplit remainder in
// the last piece: three slots and "a,b,c" give "a" and "b,c". Slots past the returned count keep
// their old content, so callers must go by the count.
std::int32_t split(const std::string& text, const std::string& separator, PieceArray& parts) {
  if (parts.empty()) parts.resize(1);
  const std::size_t upper = parts.size() - 1;
  const std::size_t max_pieces = upper < 1 ? 1 : upper;
  std::size_t count = 0;
  if (separator.empty()) {
    std::size_t i = 0;
    while (count + 1 < max_pieces && i + 1 < text.size()) parts[count++] = text.substr(i++, 1);
    // With an empty separator each character is a piece until the limit: four slots and "abcd"
    // give "a", "b" and "cd".
    parts[count++] = i < text.size() ? text.substr(i) : std::string();
    return static_cast<std::int32_t>(count);
  }
  std::size_t from = 0;
  while (count + 1 < max_pieces) {
    const auto p = text.find(separator, from);
    if (p == std::string::npos) break;
    parts[count++] = text.substr(from, p - from);
    from = p + separator.size();
  }
  parts[count++] = text.substr(from);
  return static_cast<std::int32_t>(count);
}

// Treats a run of separators as one, so "a,,,b" gives "a" and "b"; a leading or trailing run still
// yields one empty piece. Unlike split it may fill the last slot, and it returns -1 when the
// pieces do not fit. Slots written before that point stay changed.
std::int32_t split_collapse(const std::string& text, const std::string& separator, PieceArray& parts,
                            std::int16_t max) {
  if (separator.empty()) {
    if (parts.empty()) return -1;
    parts[0] = text;
    return 1;
  }
  const std::int64_t upper = static_cast<std::int64_t>(parts.size()) - 1;
  // 0 or less means no limit, and 1 works as 2. At the limit the rest goes into the last piece
  // with its separators.
  const std::int64_t limit = max <= 0 ? 0 : (max == 1 ? 2 : max);
  std::int64_t count = 0;
  std::size_t from = 0;
  for (;;) {
    const auto p = (limit != 0 && count + 1 >= limit) ? std::string::npos : text.find(separator, from);
    if (p == std::string::npos) break;
    // This piece and the last one after it must both fit.
    if (count + 1 > upper) return -1;
    parts[static_cast<std::size_t>(count++)] = text.substr(from, p - from);
    from = p + separator.size();
    while (from < text.size() && text.compare(from, separator.size(), separator) == 0)
      from += separator.size();
  }
  if (count > upper) return -1;
  parts[static_cast<std::size_t>(count++)] = text.substr(from);
  return static_cast<std::int32_t>(count);
}

// The first character of delimiters separates the delimiters that follow, at most 20 of them. Each
// is used once, in order: "/=/;" cuts "x=1;y" into "x", "1" and "y". The first one that is empty
// or not found ends the cutting, and the remainder becomes the last piece. parts grows as needed.
std::int32_t split_by_delims(const std::string& text, const std::string& delimiters, PieceArray& parts) {
  std::vector<std::string> delims;
  if (!delimiters.empty()) {
    const std::string sep(1, delimiters[0]);
    const std::string rest = delimiters.substr(1);
    std::size_t from = 0;
    // Using <= lets a separator at the very end add an empty delimiter.
    while (delims.size() < 20 && from <= rest.size()) {
      const auto p = rest.find(sep, from);
      const std::size_t stop = p == std::string::npos ? rest.size() : p;
      delims.push_back(rest.substr(from, stop - from));
      if (p == std::string::npos) break;
      from = p + 1;
    }
    if (rest.empty()) delims.clear();
  }
  std::size_t count = 0;
  std::size_t start = 0;
  auto store = [&](std::string piece) {
    if (parts.size() <= count) parts.resize(count + 1);
    parts[count++] = std::move(piece);
  };
  for (const std::string& d : delims) {
    const auto p = d.empty() ? std::string::npos : text.find(d, start);
    if (p == std::string::npos) break;
    store(text.substr(start, p - start));
    start = p + d.size();
  }
  store(start < text.size() ? text.substr(start) : std::string());
  return static_cast<std::int32_t>(count);
}

std::string join_values(const std::string& separator, std::int16_t n,
                        const std::vector<std::string>& values) {
  return join_any<std::string>(separator, n, values, &text_of_text);
}

std::string join_values(const std::string& separator, std::int16_t n, const std::vector<double>& values) {
  return join_any<double>(separator, n, values, &text_of_double);
}

std::string str_repeat(const std::string& text, std::int16_t n) {
  std::string out;
  for (std::int16_t i = 0; i < n; ++i) out += text;
  return out;
}

std::int16_t instr_nth(const std::string& text, const std::string& find, std::int16_t start, std::int16_t n) {
  if (n <= 0) {
    // n of 0 or less asks for the last match. Each search starts one past the previous hit, so
    // overlapping matches count: "aa" in "aaa" is found at 1 and 2.
    std::int64_t last = 0;
    for (std::int64_t p = instr(start, text, find); p > 0; p = instr(p + 1, text, find)) {
      last = p;
      // An empty find can match at each position, so the walk ends at the last character.
      if (find.empty() && p >= static_cast<std::int64_t>(text.size())) break;
    }
    // Without a match this form gives start - 1, which is 0 for a search from 1.
    return last > 0 ? to_pos16(last) : static_cast<std::int16_t>(start - 1);
  }
  std::int64_t p = instr(start, text, find);
  for (std::int16_t k = 1; k < n && p > 0; ++k) p = instr(p + 1, text, find);
  return to_pos16(p);
}

std::int16_t instr_nth_after(const std::string& text, const std::string& find, std::int16_t start,
                             std::int16_t n) {
  const std::int16_t p = instr_nth(text, find, start, n);
  // Moves from the start of the match to the character after it: "=" in "a=b" is at 2 and gives 3.
  return p > 0 ? to_pos16(static_cast<std::int64_t>(p) + static_cast<std::int64_t>(find.size())) : p;
}

std::string str_insert(const std::string& text, std::int16_t position, const std::string& insert) {
  // Positions count from 1: inserting "X" at 2 in "abc" gives "aXbc". Anything at or below 1 goes
  // in front, and anything past the end is appended without padding.
  if (position <= 1) return insert + text;
  const auto at = static_cast<std::size_t>(position - 1);
  if (at >= text.size()) return text + insert;
  return text.substr(0, at) + insert + text.substr(at);
}

std::string str_replace(const std::string& text, const std::string& find, const std::string& replacement) {
  // An empty find would match without advancing and loop forever.
  if (find.empty()) return text;
  std::string out;
  std::size_t from = 0;
  for (;;) {
    const auto p = text.find(find, from);
    if (p == std::string::npos) break;
    out.append(text, from, p - from);
    out += replacement;
    // Continues behind the match in the source text, so the replacement is not searched again and
    // "a" can be replaced by "aa".
    from = p + find.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

std::string str_translate(const std::string& text, const std::string& from_set, const std::string& to_set,
                          bool squeeze) {
  if (from_set.empty() || text.empty()) return text;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto k = from_set.find(c);
    if (k == std::string::npos) {
      out += c;
      continue;
    }
    // A character whose place in from_set has no partner in to_set is dropped.
    if (k < to_set.size()) out += to_set[k];
    // Skips repeats of the source character, not of the result: with "ab" to "xy", "aab" becomes
    // "xy", but with "ab" to "xx", "ab" stays "xx".
    if (squeeze) {
      while (i + 1 < text.size() && text[i + 1] == c) ++i;
    }
  }
  return out;
}

std::string list_find(const std::string& item, const std::string& delimiter, const std::string& list) {
  // An empty result means not found, so an empty item cannot be looked up; in_list depends on
  // this.
  if (item.empty()) return {};
  // Without a delimiter the list is cut into pieces as long as the item, so matches must fall on
  // those cuts: "Feb" is found in "JanFebMar", "anF" is not.
  for (const std::string& e : list_entries(list, delimiter, item.size())) {
    if (e == item) return e;
  }
  return {};
}

bool in_list(const std::string& item, const std::string& list, const std::string& delimiter) {
  return !list_find(item, delimiter, list).empty();
}

// Returns the first entry in list order that text starts with, not the longest, so longer entries
// must stand before their own prefixes. match_count is written on a match and otherwise left
// alone. An empty entry matches any text with a count of 0.
std::string list_prefix_match(const std::string& text, const std::string& delimiter, const std::string& list,
                              std::int16_t& match_count) {
  for (const std::string& e : list_entries(list, delimiter, 1)) {
    if (text.compare(0, e.size(), e) == 0 && e.size() <= text.size()) {
      match_count = to_pos16(static_cast<std::int64_t>(e.size()));
      return e;
    }
  }
  return {};
}

bool is_newline(const std::string& text) { return text == "\n" || text == "\r" || text == "\r\n"; }

std::string unescape_c(const std::string& text) {
  std::string out;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = text[i];
    // A backslash at the very end has nothing to escape and is copied.
    if (c != '\\' || i + 1 >= n) {
      out += c;
      ++i;
      continue;
    }
    const char e = text[i + 1];
    if (is_octal(e)) {
      std::size_t k = i + 1;
      int v = 0;
      while (k < n && k < i + 4 && is_octal(text[k])) v = v * 8 + (text[k++] - '0');
      const std::size_t len = k - (i + 1);
      // Octal needs three digits, or fewer when they end the text, and a value below 256. "\101"
      // gives "A"; "\400" would be 256, so its backslash and 4 are copied and the two zeros follow
      // as plain text.
      if (v < 256 && (len == 3 || k == n)) {
        out += static_cast<char>(v);
        i = k;
        continue;
      }
      // "\0" is accepted alone even when other text follows.
      if (e == '0') {
        out += '\0';
        i += 2;
        continue;
      }
      out += "\\";
      out += e;
      i += 2;
      continue;
    }
    switch (e) {
      case 'n':
        out += '\r';
        break;
      case 'r':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'f':
        out += '\f';
        break;
      case 'b':
        out += '\b';
        break;
      case 'v':
        out += '\v';
        break;
      case '\\':
        out += '\\';
        break;
      // Takes one or two hex digits: "\x41" gives "A", and "\x4g" gives the byte 4 followed by
      // "g". Without a digit the two characters are copied. Each path moves i itself and
      // continues, since the step after the switch suits two-character escapes.
      case 'x': {
        const int h1 = i + 2 < n ? hex_value(text[i + 2]) : -1;
        if (h1 < 0) {
          out += "\\x";
          i += 2;
          continue;
        }
        const int h2 = i + 3 < n ? hex_value(text[i + 3]) : -1;
        out += static_cast<char>(h2 < 0 ? h1 : h1 * 16 + h2);
        i += h2 < 0 ? 3 : 4;
        continue;
      }
      default:
        out += '\\';
        out += e;
        break;
    }
    i += 2;
  }
  return out;
}

bool parse_base_n(const std::string& text, std::int16_t base, std::int16_t& value) {
  value = 0;
  if (text.empty() || base < 2 || base > 64) return false;
  // Up to base 36 the case of letters does not matter; above that, lower and upper case are
  // different digits.
  const std::string t = base <= 36 ? lcase(text) : text;
  std::int32_t v = 0;
  for (char c : t) {
    const auto d = kDigitAlphabet.find(c);
    if (d == std::string_view::npos || d >= static_cast<std::size_t>(base)) return false;
    v = v * base + static_cast<std::int32_t>(d);
    // Checked after each digit, so v is at most 32767 before the next multiplication, and even
    // base 64 stays far inside 32 bits.
    if (v > std::numeric_limits<std::int16_t>::max()) return false;
  }
  value = static_cast<std::int16_t>(v);
  return true;
}

std::int32_t parse_long(const std::string& text, std::int16_t& next, std::int32_t& sign) {
  return parse_limited(text, next, sign, 2147483647);
}

std::int16_t parse_int16(const std::string& text, std::int16_t& next) {
  std::int32_t sign = 1;
  return static_cast<std::int16_t>(parse_limited(text, next, sign, 32767));
}

bool parse_int16_all(const std::string& text, std::int16_t& value, std::int16_t& next) {
  value = parse_int16(text, next);
  // True when nothing is left after the number: "12" leaves next at 3, past its two characters,
  // while "12 " fails. An empty text also passes, with value 0.
  return static_cast<std::size_t>(next) > text.size();
}

double parse_double(const std::string& text, std::int16_t& next) {
  std::int32_t sign = 1;
  const std::int32_t ip = parse_long(text, next, sign);
  // parse_long returns a signed number, so multiplying by sign makes it positive. The sign is
  // applied again at the end, which keeps it for "-0.5", where the whole part is 0.
  double magnitude = static_cast<double>(ip) * sign;
  auto at = [&](std::int16_t pos) -> char {
    return pos >= 1 && static_cast<std::size_t>(pos) <= text.size() ? text[static_cast<std::size_t>(pos - 1)]
                                                                    : '\0';
  };
  if (at(next) == '.' && static_cast<std::size_t>(next) < text.size()) {
    const std::string rest = text.substr(static_cast<std::size_t>(next));
    std::int16_t k = 1;
    std::int32_t fsign = 1;
    const std::int32_t f = parse_long(rest, k, fsign);
    const int used = k - 1;
    if (used > 0) {
      // Divides by the characters read rather than the size of f, so leading zeros count: "1.05"
      // has f 5 and used 2, which adds 0.05.
      magnitude += static_cast<double>(f) / std::pow(10.0, used);
      next = to_pos16(static_cast<std::int64_t>(next) + 1 + used);
    }
  }
  if (at(next) == 'E' || at(next) == 'e') {
    const std::string rest = text.substr(static_cast<std::size_t>(next));
    std::int16_t k = 1;
    std::int32_t esign = 1;
    const std::int32_t e = parse_long(rest, k, esign);
    // Looks at the last character read, so a bare "E" or "E+" is not taken as an exponent and next
    // stays on the E. Testing k first keeps the index from going below 0.
    const bool has_digits =
        k > 1 && rest[static_cast<std::size_t>(k - 2)] >= '0' && rest[static_cast<std::size_t>(k - 2)] <= '9';
    if (has_digits) {
      magnitude *= std::pow(10.0, e);
      // k already counts one past the digits, which covers the E: in "2E3" next goes from 2 to 4.
      next = to_pos16(static_cast<std::int64_t>(next) + k);
    }
  }
  return magnitude * sign;
}

bool is_alpha(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

std::string letter_of(std::int32_t n) {
  // Widened to 64 bits so that a large n cannot overflow. 0 gives "A" and 25 gives "Z"; codes
  // outside one byte give an empty string.
  const std::int64_t code = 65 + static_cast<std::int64_t>(n);
  if (code < 0 || code > 255) return {};
  return std::string(1, static_cast<char>(static_cast<unsigned char>(code)));
}

std::int32_t index_of_letter(const std::string& letter) {
  if (letter.empty()) return -65;
  // Inverse of letter_of for the first character. The unsigned step keeps bytes above 127 from
  // turning negative.
  return static_cast<std::int32_t>(static_cast<unsigned char>(letter[0])) - 65;
}

// 0 to 25 give A to Z, 26 to 51 give a to z, and anything else gives "*".
std::string base52_digit(std::int32_t n) {
  if (n >= 0 && n < 26) return std::string(1, static_cast<char>('A' + n));
  if (n >= 26 && n < 52) return std::string(1, static_cast<char>('a' + n - 26));
  return "*";
}

}  // namespace qor
