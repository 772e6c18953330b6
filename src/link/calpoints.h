#pragma once
// Calibration points and shunt states, and the raw value at a point as each
// family keeps it.
#include <cstdint>
#include <string>

namespace qor {

inline constexpr std::int32_t TMI_POINT_ZERO = 1201;
inline constexpr std::int32_t TMI_POINT_POS = 1202;
inline constexpr std::int32_t TMI_POINT_NEG = 1203;
inline constexpr std::int32_t TMI_POINT_POS2 = 1204;
inline constexpr std::int32_t TMI_POINT_NEG2 = 1205;

inline constexpr std::int32_t TMI_SHUNT_NONE = 1400;
inline constexpr std::int32_t TMI_SHUNT_POS = 1401;
inline constexpr std::int32_t TMI_SHUNT_NEG = 1402;
inline constexpr std::int32_t TMI_SHUNT_UNDETERMINED = 1403;  // the state could not be read
inline constexpr std::int32_t TMI_SHUNT_UNKNOWN = TMI_SHUNT_UNDETERMINED;
inline constexpr std::int32_t TMI_SHUNT_BOTH = 1404;  // both, for the shunt writer

// RUVO rotor frequency at zero load, Hz.
inline constexpr double TM_RUVO_AT_ZERO_FREQ = 8300;

// -1 zero, 0 +load, 1 -load, 2 +load #2, 3 -load #2; -2 for other codes.
std::int32_t tmi_point_index(std::int32_t point);
std::string tmi_point_name(std::int32_t index);
// "A" zero, "B", "C", "D", "E".
std::string tmi_point_letter(std::int32_t point);
std::string tmi_shunt_name(std::int32_t shunt);
// Asks the instrument every time (minimum wait); 0 for families without a rule.
double tmi_point_raw(std::int32_t point, std::int16_t which = -1);
// tmi_point_raw x uvpv_per_raw, uV/V.
double tmi_point_uvpv(std::int32_t point, std::int16_t which = -1);

}  // namespace qor
