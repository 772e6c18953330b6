#pragma once
// Splitting, replacing, lists, escapes and small parsers over 8-bit texts.
// Comparisons are exact and case-sensitive. Positions are 1-based character
// positions (as the runtime's string functions count them).
//
// Piece arrays are caller-owned: `parts` stands for an array with indices 0 to
// U = parts.size() - 1; pieces are written from index 0 and elements after the
// last piece written keep their contents.
#include <cstdint>
#include <string>
#include <vector>

namespace qor {

using PieceArray = std::vector<std::string>;

// At most U pieces and always at least one (an empty array gets one element);
// the last piece holds the rest of the text. An empty separator gives one
// character per piece.
std::int32_t split(const std::string& text, const std::string& separator, PieceArray& parts);
// Runs of separators count as one; max of 2 or more limits the pieces (1 acts
// as 2, 0 or less: no limit). -1 when the array has too few elements.
std::int32_t split_collapse(const std::string& text, const std::string& separator, PieceArray& parts,
                            std::int16_t max);
// delimiters: its first character separates the delimiter list that follows
// ("|m|i|r"), at most 20 used. The array grows when it is too small.
std::int32_t split_by_delims(const std::string& text, const std::string& delimiters, PieceArray& parts);
// Element 0, then separator and element i for i up to n - 1 (within the array).
std::string join_values(const std::string& separator, std::int16_t n, const std::vector<std::string>& values);
std::string join_values(const std::string& separator, std::int16_t n, const std::vector<double>& values);
std::string str_repeat(const std::string& text, std::int16_t n);

// Position of the n-th (overlapping) occurrence at or after start, 0 when fewer;
// n of 0 or less: the last occurrence, or start - 1 when none.
std::int16_t instr_nth(const std::string& text, const std::string& find, std::int16_t start, std::int16_t n);
// As instr_nth, but a found position is moved just after the match.
std::int16_t instr_nth_after(const std::string& text, const std::string& find, std::int16_t start,
                             std::int16_t n);
// Insert before character `position`; appended beyond the end, in front at 0 or less.
std::string str_insert(const std::string& text, std::int16_t position, const std::string& insert);
std::string str_replace(const std::string& text, const std::string& find, const std::string& replacement);
std::string str_translate(const std::string& text, const std::string& from_set, const std::string& to_set,
                          bool squeeze);
// The entry equal to item, or empty text; an empty delimiter cuts the list
// into chunks as long as item.
std::string list_find(const std::string& item, const std::string& delimiter, const std::string& list);
bool in_list(const std::string& item, const std::string& list, const std::string& delimiter);
// The first entry that text begins with (an empty entry matches anything) and
// its length in match_count; empty text and match_count untouched when none.
std::string list_prefix_match(const std::string& text, const std::string& delimiter, const std::string& list,
                              std::int16_t& match_count);
bool is_newline(const std::string& text);  // exactly LF, CR or CR LF

// Backslash escapes; "\n" gives CR and "\r" gives LF in this system.
std::string unescape_c(const std::string& text);
// Digits of "0-9a-zA-Z_@" (bases up to 36 ignore case). False and value 0 for
// empty text, a character outside the base, or a value beyond 16 bits.
bool parse_base_n(const std::string& text, std::int16_t base, std::int16_t& value);
// Leading blanks, optional sign, decimal digits while the value stays within
// 2147483647. next: position of the first character not consumed.
std::int32_t parse_long(const std::string& text, std::int16_t& next, std::int32_t& sign);
std::int16_t parse_int16(const std::string& text, std::int16_t& next);  // limit 32767
// True when the whole text was consumed (an empty text included).
bool parse_int16_all(const std::string& text, std::int16_t& value, std::int16_t& next);
// Integer part, optional "." fraction and "E"/"e" exponent, each digit run read
// by parse_long. next: the position after the last character used.
double parse_double(const std::string& text, std::int16_t& next);

bool is_alpha(const std::string& text);  // non-empty, only A-Z and a-z
// The character "A" + n (empty text when that is no 8-bit character code).
std::string letter_of(std::int32_t n);
// Code of the first character less the code of "A"; -65 for empty text.
std::int32_t index_of_letter(const std::string& letter);
std::string base52_digit(std::int32_t n);  // "A"-"Z" 0-25, "a"-"z" 26-51, "*" otherwise

}  // namespace qor
