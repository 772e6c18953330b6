#pragma once
// Instrument families: codes, names, baud rates, bus-address use, and the
// identification probe that only an instrument of the family answers.
#include <array>
#include <cstdint>
#include <string>

namespace qor::platform {
class SerialPort;
}

namespace qor {

inline constexpr std::int32_t TM_TYPE_NONE = 1100;
inline constexpr std::int32_t TM_TYPE_RUVO = 1101;
inline constexpr std::int32_t TM_TYPE_AXO = 1102;
inline constexpr std::int32_t TM_TYPE_LUT = 1103;
inline constexpr std::int32_t TM_TYPE_FELK = 1104;
inline constexpr std::int32_t TM_TYPE_OSPIR = 1105;
inline constexpr std::int32_t TM_TYPE_K95 = 1106;
inline constexpr std::int32_t TM_TYPE_K95P = 1107;
inline constexpr std::int32_t TM_TYPE_GEV = 1108;
inline constexpr std::int32_t TM_TYPE_KEEP = 1109;

// Tried in this order when the caller names no valid family.
inline constexpr std::array<std::int32_t, 8> TMI_PROBE_ORDER = {TM_TYPE_AXO,  TM_TYPE_RUVO, TM_TYPE_OSPIR,
                                                                TM_TYPE_LUT,  TM_TYPE_GEV,  TM_TYPE_K95P,
                                                                TM_TYPE_FELK, TM_TYPE_K95};

// True for 1101 to 1108.
bool tmi_is_valid_tm_type(std::int32_t tm_type);
// Display name; "??" for codes outside the valid families.
std::string tmi_tm_type_name(std::int32_t tm_type);
// The family word naming the settings application of the port chooser; empty
// for codes outside the valid families.
std::string tmi_family_word(std::int32_t tm_type);
// The family's baud rate (K95 and K95+ run at the link's last rate); 0 for
// codes outside the valid families.
std::int32_t tmi_family_baud(std::int32_t tm_type);
bool tmi_family_uses_address(std::int32_t tm_type);

// Family of the selected record (0 before the first identification).
std::int32_t tmi_get_tm_type(std::int16_t which = -1);
bool tmi_is_tm_type(std::int32_t tm_type, std::int16_t which = -1);

// Empty text when an instrument of the family answered on the port (the
// answering address then stays the link's prefix), else the failure text.
std::string tmi_probe(platform::SerialPort& port, std::int32_t tm_type, const std::string& addresses);

}  // namespace qor
