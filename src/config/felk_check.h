#pragma once
// The FELK family's configuration check: identity, adjustment, temperature
// compensation, calibration history, analog outputs and the calibration points,
// read from the instrument into the check report. Nothing is written to the
// instrument. Called by the configuration check run for a FELK instrument; the
// run closes the report.
#include <cstdint>
#include <string>

namespace qor {

void tcc_check_felk();

// A passed line label & ":" & the point's value in uV/V (12 wide, 4 decimals).
void tcc_show_point_value(const std::string& label, std::int32_t point);
// A temperature in sixteenths of a degree C, as text, in degrees F.
double tcc_temp16_to_degf(const std::string& text);
// Whether output 1..3 ("AC" & output, its channel byte counted from 0) drives
// channel 1..4; the output's letter runs backwards (output 1 is C). A reply
// without the channel byte gives a failed line of its own and false.
bool tcc_check_ao_assignment(std::int16_t output, std::int16_t channel);

// The installation's product data: the two-digit model prefix whose outputs
// drive torque, torque and speed.
extern const char* const FELK_TWO_CHANNEL_OUTPUT_PREFIX;

}  // namespace qor
