#pragma once
// Firmware minimums of the instrument families: which boards of the connected
// instrument carry firmware older than their minimum. No exchange with the
// instrument; the versions come from the instrument record.
#include <cstdint>
#include <string>

namespace qor {

// One line per board below its minimum (board, " firmware (currently ", version,
// ") needs to be upgraded to at least version ", minimum, "." CR LF); the AXO and
// LUT main-board line is followed by "   (56nF Stator Power Cap)" CR LF. Empty when
// every board is current or the family has no minimums.
std::string tcc_check_firmware();

// "" when current sorts at or after minimum (plain character-code comparison),
// else the upgrade line with leading zeros left out of both numbers.
std::string tcc_firmware_message(const std::string& current, const std::string& minimum,
                                 const std::string& board);

// The record's version text of a board (TMI_VERSION_MAIN, _IO, _ROTOR) with at
// least five digits ("165" -> "00165"); a text that is not a number stays as it is.
std::string tcc_firmware_version(std::int32_t board_id);

}  // namespace qor
