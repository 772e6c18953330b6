#pragma once
// Pieces the adjustment and the shunt calibration build their prompts and
// reports from.
#include <cstdint>
#include <string>

namespace qor::tig {

// The full scale as the prompts show it: 8 wide, blank filled.
std::string full_scale_text(double fs_lbfin);
// Scale of %FS for a reference raw value; 1,000,000 when the reference is 0.
double percent_fs_scale(double reference_raw);
// Samples per second; 0 with no time to divide by.
double rate_of(double samples, double seconds);
// "<now> Elapsed time:<seconds> seconds   (<rate> Samples/second)".
std::string title_line(double elapsed_s, double rate);
bool has_error_or_warning(const std::string& text);
// The system's message box "Unknown CAL" + separator + code, then the end at once.
[[noreturn]] void unknown_cal(const std::string& separator, std::int32_t code);

}  // namespace qor::tig
