#pragma once
// One value read from the instrument and converted with the instrument record:
// a data word as raw count, lbf-in or uV/V, the rotor temperature and the
// model text. `which` selects the record (-1 = current).
//
// Calling a reading before the record knows how to read (no identification
// yet, or a family without a data or temperature command) is a programming
// error: the system's message box names it and the program ends at once.
#include <cstdint>
#include <string>

namespace qor {

// One data word by the record's data command and reply kind, in raw counts.
double tmi_read_data_raw(std::int16_t which = -1);
// raw x plbfin_per_px for raw >= 0, else raw x nlbfin_per_px (current record).
double tmi_raw_to_lbfin(double raw);
double tmi_read_data_lbfin(std::int16_t which = -1);
// Bridge output in uV/V: lbf-in x the side's uV/V per lbf-in + uvpv_at_0lbfin.
double tmi_read_data_uvpv(std::int16_t which = -1);
double tmi_read_temperature_c(std::int16_t which = -1);
double tmi_read_temperature_f(std::int16_t which = -1);
// The reply to "UIA" (LUT), "CR" (OSPIR) or "MD" (the other families).
std::string tmi_read_model_string(std::int16_t which = -1);

}  // namespace qor
