#pragma once
// Hexadecimal text of instrument records: two digits per byte, most
// significant byte first; read in either case, written in upper case.
//
// A layout text names one field per letter, each with an optional number:
//   f single (8 digits)  l signed 32-bit (8)  s signed 16-bit (4)  b byte (2)
//     the number repeats the field;
//   hN N digits as one integer   aN N character codes   SN N characters as
//     they stand   BN N bits, most significant first, running across bytes;
//     the number is the width and is required (0 gives an empty value: "" for
//     a and S, 0 for h and B);
//   x and "-" skip one byte when reading; writing, x gives "00" and "-" nothing.
// A malformed layout is a programming error: the message is shown and the
// program ends at once. A record that is too short or not hexadecimal comes
// from the instrument: the conversion fails and the caller asks again.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qor {

// Reads the record field by field into values[0], values[1], ... (each as
// decimal text; singles in their 7-significant-digit general text, erased
// memory FFFFFFFF as "NaN", infinities as "Infinity" and "-Infinity"); the vector
// grows as needed and elements past the last one written keep their contents.
// Returns the number of values. A field whose digits are missing or not
// hexadecimal sets *ok to false and gives "0" ("a": empty text; "S": the
// characters there are). A layout asking for more than 32767 values reads
// the first 32767 and sets *ok to false.
std::int16_t hexstr_unpack(const std::string& layout, const std::string& hex,
                           std::vector<std::string>& values, bool* ok = nullptr);
// One value for every field that takes one (not for "x" or "-"); integers are
// rounded to the nearest whole number, halves to even; a missing value packs as 0.
std::string hexstr_pack(const std::string& layout, const std::vector<std::string>& values);
using HexValue = std::variant<std::int32_t, double, float, std::string>;
std::string hexstr_pack_values(const std::string& layout, const std::vector<HexValue>& values);

// The conversions below return 0 and set *ok to false for a text that is empty,
// not hexadecimal or too large for the type.
// The IEEE 754 single whose bits the first 8 digits give; the exponent field 255
// gives infinity or not-a-number.
float hexstr_to_single(const std::string& hex, bool* ok = nullptr);
// The exact 8-digit encoding; 0 and -0 give 00000000.
std::string hexstr_from_single(float x);
// Up to 8 digits; 8 digits with the top bit set are negative (FFFFFFFF is -1).
// Fewer digits read as their positive value (8000 is 32768).
std::int32_t hexstr_to_long(const std::string& hex, bool* ok = nullptr);
// The 32 bits as an unsigned number.
double hexstr_to_ulong(const std::string& hex, bool* ok = nullptr);
// Up to 16 bits, two's complement (FFFF is -1).
std::int16_t hexstr_to_int16(const std::string& hex, bool* ok = nullptr);
// Up to 8 bits, 0 to 255.
std::uint8_t hexstr_to_byte(const std::string& hex, bool* ok = nullptr);

// Exactly `digits` upper-case digits: the last ones of the 32-bit two's
// complement form, or zeros on the left.
std::string hexstr_fixed(std::int32_t value, std::int16_t digits);
// ABCD -> CDAB per 4-digit group; AABBCCDD -> DDCCBBAA per 8-digit group; an
// incomplete last group is dropped.
std::string hexstr_swap_words(const std::string& hex);
std::string hexstr_swap_dwords(const std::string& hex);
// Characters of successive digit pairs; a code outside 32 to 126 (or a pair
// that is not hexadecimal) gives "?" when keep is true, else ends the text.
std::string hexstr_to_ascii(const std::string& hex, bool keep);
// For each of the first n characters the separator and its two-digit code,
// "00" past the end of the text.
std::string hexstr_from_ascii(const std::string& text, std::int16_t n, const std::string& separator);
// The lowest n bits (at most 32), bit n-1 first.
std::string hexstr_bits_text(std::int32_t value, std::int16_t n);
// Not empty and only 0-9, A-F, a-f.
bool hexstr_is_hex(const std::string& text);

}  // namespace qor
