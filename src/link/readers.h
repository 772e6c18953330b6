#pragma once
// Typed readers and writers on top of get_reply. A reader repeats its
// question while the reply has the wrong form: decimal readers reset the
// port after every second bad reply and show the link's failure dialog after
// every third; hexadecimal readers show it after every bad reply. Each
// reader has a fixed give-up value (0, "0", empty text, false).
#include <cstdint>
#include <string>

namespace qor {

// The reply as get_reply gives it, any text; a give-up of get_reply's (no
// reply, Skip, the leaving flag, a closed port) is a give-up of the read.
std::string get_text(const std::string& command, double timeout_ms);

// Accepted: the numeric test (digits, optional sign, point and exponent,
// blanks around). Give-up "0".
std::string get_numeric(const std::string& command, double timeout_ms, const std::string& expected_kind);
float get_f32(const std::string& command, double timeout_ms);
double get_f64(const std::string& command, double timeout_ms);
// The whole reply one decimal integer (leading blanks, optional sign); the
// empty reply reads as 0.
std::int32_t get_si32(const std::string& command, double timeout_ms);
std::int16_t get_si16(const std::string& command, double timeout_ms);
// The same readers telling a give-up apart from a reply of 0: false, with
// the value 0, when the user skipped or the program is leaving.
bool get_f32_checked(const std::string& command, double timeout_ms, float& value);
bool get_si32_checked(const std::string& command, double timeout_ms, std::int32_t& value);

// Exactly 8 hexadecimal digits, IEEE 754 single bits.
float get_hex_float(const std::string& command, double timeout_ms);
// 1 to 8 digits (any number with any_size), two's complement.
std::int32_t get_hex_long32(const std::string& command, double timeout_ms, bool any_size = false);
// 1 to 4 digits (any number with any_size).
std::int16_t get_hex_int16(const std::string& command, double timeout_ms, bool any_size = false);
// Any number of digits, at least one.
std::int16_t get_hex_int(const std::string& command, double timeout_ms);
// Exactly 2 digits, 0 to 255.
std::int16_t get_hex_int8(const std::string& command, double timeout_ms);
// Only "0".."9" and "A".."F" (the empty reply too); empty text on give-up.
std::string get_hexstr(const std::string& command, double timeout_ms);

// True when a reply was exactly "OK"; the failure dialog after each series of
// tries; false after Skip.
bool expect_ok(const std::string& command, double timeout_ms, std::int16_t tries);
bool set_hex_float(const std::string& command, float value, double timeout_ms, std::int16_t tries);
bool set_hex(const std::string& command, std::int32_t value, std::int16_t digits);
// Read-modify-write of a decimal flag word; nothing is written when the read
// gives up.
bool set_bits(const std::string& command, std::int32_t mask, double timeout_ms);
bool clear_bits(const std::string& command, std::int32_t mask, double timeout_ms);

// True when the last typed read above gave up (Skip, the leaving flag, or, for
// the decimal integer readers, an empty reply, which a Skip inside the reply
// routine also gives): its value is the give-up value, not something read.
bool last_read_gave_up();
// How many typed reads above have given up since the program started: a
// routine whose result is only as good as every one of its reads compares the
// count before and after them.
std::int64_t read_give_ups();

}  // namespace qor
