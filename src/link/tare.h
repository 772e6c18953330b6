#pragma once
// The instrument's tare and its maximum/minimum since the last reset, with the
// command words of the connected family. For a family without the operation
// the system's message box names it and the program ends at once (a
// programming error: the callers know the family).
#include <cstdint>

namespace qor {

// The tare in lbf-in.
double tmi_read_tare_lbfin(std::int16_t which = -1);
// Sends the family's reset commands, each acknowledged with "OK".
void tmi_reset_maxmin(std::int16_t which = -1);
// Maximum and minimum in lbf-in (current record); both unchanged when the
// reply is not two numbers.
void tmi_read_maxmin(double& maximum, double& minimum);

}  // namespace qor
