#pragma once
// The information report of an OSPIR instrument: its constants "CA" to "CR"
// (and the customer with newer firmware) with their units and converted
// values, how the data words convert, and with flags of 2 or more the live RAM
// values and the override registers. The command tags always stay.
#include <cstdint>
#include <string>

namespace qor {

std::string tvc_report_ospir(std::int16_t& flags);

// label (10), tag, the value as an integer (11), unit (17); no line end.
std::string tvc_ospir_const_line(const std::string& label, const std::string& command,
                                 const std::string& value_text, const std::string& unit);
// The same with the unit "A2D", followed by tvc_fs_note(x, note_unit).
std::string tvc_ospir_const_line_a2d(const std::string& label, const std::string& command,
                                     const std::string& value_text, double x, const std::string& note_unit);
// "(" x A/D counts in uV/V " @" unit ")" and CR LF; empty for an empty unit.
std::string tvc_fs_note(double x, const std::string& unit);
// label (10), tag, the reply cut or padded to 16; no line end.
std::string tvc_ospir_text_line(const std::string& label, const std::string& command);
// label (16), tag, the value (11) and the description, its part before the
// first "(" padded to 17; ends in CR LF.
std::string tvc_ospir_ram_line(const std::string& command, const std::string& label,
                               const std::string& description);

}  // namespace qor
