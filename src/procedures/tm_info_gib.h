#pragma once
// The guided calibrations of the connected instrument and their reports: the
// report header and log, the zero and load adjustment with the gain agreement
// check, and the shunt calibration. Each procedure talks to the instrument
// through the link and the instrument record, shows its steps in the step
// prompt (display_data.h) and its progress and report in the message box.
#include <cstdint>
#include <string>

namespace qor {

// The log the adjustments and noise tests append their reports to.
inline constexpr char TIG_NOISE_LOG_PREFIX[] = "qor-noise-";
inline constexpr double TIG_GAIN_TOLERANCE = 0.005;

// "Torquemeter:" + identity + "   Full Scale=" + full scale in uV/V (8 wide) + " uV/V".
std::string tig_report_header();
// Appends the report to the noise folder's log prefix + family name (lower
// case) + ".txt", then shows it with the buttons (style 48 when warn, else 0;
// "Courier New", sizes 8 to 36). With note, "(data recorded in <path>)" is
// put after the first caption ("?" for the path when the write failed).
// Returns the pressed button's index.
std::int16_t tig_show_and_log_report(const std::string& text, const std::string& buttons, bool warn,
                                     const std::string& title, const std::string& prefix, bool note);

// "CCW" when the family being OSPIR equals positive, else "CW".
std::string tig_direction_word(bool positive);

// One zero (1201) or load-point (1202..1205) adjustment with its prompt,
// report and keep-or-restore choice. load: lbf-in, the prompt's initial entry.
// Returns 3 when the adjustment was kept, 4 when the configuration from
// before it was sent back, else the prompt's button. Any other code shows
// "Unknown CAL:" and the code and ends the program at once.
std::int32_t tig_adjust_zero_or_load(std::int32_t& code, double load, double& tolerance, std::int32_t& mask,
                                     bool& skip_prompt);
// After a kept load adjustment: offers to bring the other points' span gains
// into agreement with the adjusted point's when they differ by more than
// |tolerance| (relative).
void tig_check_gain_agreement(std::int32_t& code, double& tolerance);

// Measures the positive (1401), negative (1402) or both (1404) shunts against
// the unloaded zero and offers to write the spans (apply). tech: the
// operator may continue past the "1% of full scale" warning. pass_through is
// handed to the span writer. True when the operator accepted the report.
bool tig_get_shunt_values(std::int32_t& code, bool& apply, bool& skip_prompt, bool& tech, bool& pass_through);

}  // namespace qor
