#pragma once
// Small rules of the instrument record: firmware comparisons, the AXO rotor
// constants, the OSPIR temperature conversion, shunt presence, channel names
// and the connection's status line.
#include <cstdint>
#include <string>

namespace qor {

// The main firmware version as a number ("0" without a version reply).
bool tmi_firmware_above(double x);
bool tmi_firmware_below(double x);
// Computes A, B and C once from the main firmware version; they keep their
// values for the rest of the run.
void tmi_init_rotor_constants();
double tmi_rotor_const_a();
double tmi_rotor_const_b();
double tmi_rotor_const_c();
// Temperature counts to degrees C by the family's scale (OSPIR's); 0 for a
// family whose temperature is no count.
double tmi_temp_counts_to_c(double counts, std::int16_t which = -1);
bool tmi_has_shunt(std::int16_t which = -1);
// 1 "Torque", 2 "Speed", 3 "Power", 4 "Energy", else empty.
std::string tmi_channel_name(std::int16_t n);
// regy_keyy " v" version "  Firmware:" firmware "  " uid ["  MISSED:" count].
std::string tmi_status_line(bool show_missed);

}  // namespace qor
