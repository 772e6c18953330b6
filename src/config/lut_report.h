#pragma once
// The information report of a LUT instrument: identity, one block per measuring
// channel, digital I/O and analog-output setup (basic); analog-output tweak,
// rotor power, stator temperature and creep compensation (technician); the live
// conversion formulas (technical). Every value is read from the instrument as
// its line is built, each after the tag of its command; nothing is sent to it.
#include <cstdint>
#include <string>

namespace qor {

// flags 0 is taken as TVC_FLAG_BASIC and written back; hide_codes strips the
// command tags from the finished text.
std::string tvc_report_lut(std::int16_t& flags, bool& hide_codes);

// The tag of cmd and its reply padded or cut to width (negative: on the right).
std::string tvc_lut_text_item(const std::string& cmd, std::int16_t width, std::string& reply);
// The tag of cmd and its reply as a double in width columns with |decimals|
// decimals; a negative decimals count aligns it to the left.
std::string tvc_lut_number_item(const std::string& cmd, std::int16_t decimals, double& value,
                                std::int16_t width);
// The tag of cmd and its reply as a 32-bit integer, right-aligned in width
// (left-aligned for a negative width).
std::string tvc_lut_int_item(const std::string& cmd, std::int16_t width, std::int32_t& value);
// One raw-to-pole0 formula "@R" & letter_of(index): gain x raw + offset over
// the raw range mapped to the pole0 range, and its shift; ends in CR LF.
std::string tvc_lut_raw_formula_line(const std::string& prefix, std::int32_t index);
// One analog-output formula "@A" & letter_of(k), ANA0+ to ANA5-; ends in CR LF.
std::string tvc_lut_analog_formula_line(std::int32_t k);

}  // namespace qor
