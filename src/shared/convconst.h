#pragma once
// Conversions between instrument quantities and physical ones.
#include <cstdint>

namespace qor {

// Samples spanned by the instrument's filter for a shift (0-16) and poles
// (1-5); 1e9 for a shift above 16, 0 for a negative shift or poles outside 1-5.
double qor_shftpoles2steps(std::int32_t shift, std::int32_t poles);
double qor_shft2steps(std::int32_t shift);  // 4 poles
// The real-valued shift of a 4-pole filter spanning `steps` samples, and its inverse.
double qor_steps2shft(double steps);
double qor_steps2shftinv(double x);
// RUVO rotor signal: uV/V per Hz away from the zero-load frequency, and its inverse.
inline constexpr double TM_RUVO_UVPV_PER_Hz = 0.2994;
inline constexpr double TM_RUVO_Hz_PER_UVPV = 3.3400133600534403;
// RUVO rotor signal frequency (Hz) as microvolts per volt.
double tmc_ruvo_rotor_freq_to_uVpV(double f);
// Analog-output volts and output-converter counts.
double tmc_dao_V_to_DAC(double v);
double tmc_dao_DAC_to_V(double counts);
// Shunt calibration signal in microvolts per volt for bridge and shunt resistances in ohms.
double tmc_shunt_value(double bridge, double shunt);

}  // namespace qor
