#pragma once
// The analog outputs described in one line each (the quantity that drives an
// output and its values at 0 V and 10 V), and the names of the actions the
// digital inputs can be given with the letters that name the inputs.
#include <cstdint>
#include <string>

namespace qor {

// Quantities that drive an output.
inline constexpr std::int16_t TMI_AO_TORQUE = 1;
inline constexpr std::int16_t TMI_AO_SPEED = 2;
inline constexpr std::int16_t TMI_AO_POWER = 3;

// "Analog Output <n>:Driven by <quantity>  0 V = <value> <unit> and 10 V = <value> <unit>"
// and CR LF, from the points x0 at u0 volts and x1 at u1 volts; "Nan" for both
// values when the two voltages are equal (or the values cannot be computed).
std::string tmi_ao_line(std::int16_t n, std::int16_t quantity, double x1, double u1, double x0, double u0);
// The lines of every analog output of the selected record's family (empty for
// K95, K95+ and GEV). value receives, for the last output read: selector 0 its
// quantity, 1 x1, 2 u1, 3 x0, 4 u0.
std::string tmi_ao_description(std::int16_t which, std::int16_t selector, double& value);

// Name of an input or output action code; empty outside the family's list
// (AXO and LUT only).
std::string tmi_io_function_name(std::int32_t code);
// The connector letter of digital input `index` (from 0), for captions ("Pin "
// and the letter); commands address the input by its index letter ("IA" and
// letter_of(index)), never by this one. Empty beyond the family's inputs.
std::string tmi_input_letter(std::int32_t index);
// Codes that drive a digital output rather than act on an input.
bool tmi_is_output_function(std::int32_t code);
// Inputs the input-action window leaves out (AXO inputs 5 and 6).
bool tmi_is_unlisted_input(std::int32_t index);

}  // namespace qor
