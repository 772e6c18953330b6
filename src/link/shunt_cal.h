#pragma once
// Shunt-calibration results written into the instrument's calibration constants
// in each family's own words, and two constants derived after adjustments: the
// LUT power-channel scale and the OSPIR A/D limits.
#include <cstdint>
#include <string>

#include "link/calpoints.h"

namespace qor {

// zero: the zero reading; first: the positive shunt for TMI_SHUNT_POS and
// TMI_SHUNT_BOTH, the negative for TMI_SHUNT_NEG; second: the negative shunt for
// TMI_SHUNT_BOTH; temperature in degrees F; capacity_code goes into the FELK
// history record only. Nothing for K95, K95+ and GEV. Empty text when every
// value was written, else CR LF lines naming what was not (a constant read back
// as 0 or not a number is never divided by).
std::string tmi_write_shunt_adjust(std::int32_t shunt, double zero, double first, double second,
                                   double temperature, std::int16_t capacity_code);
// The LUT power-channel scale (0 when the instrument has no power channel or
// its constants give none); sent as "CF3B" when write.
double tmi_power_scaling(bool write);
// tmi_power_scaling on a LUT, else 0 without an exchange.
double tmi_power_scaling_lut(bool write);
// Computes the OSPIR A/D limits from the gains and writes "CN" (low) then "CO"
// (high), each within +-8388607. False, nothing written, when a gain is 0 or
// a read gave up; false too when a write was not acknowledged.
bool tmi_set_adc_limits();

}  // namespace qor
