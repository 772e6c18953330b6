#pragma once
// The information report of a RUVO instrument: identity, full scale and load
// values, scaling, temperatures and tare, the rotor frequencies of the
// calibration points, the analog-output adjustments, the temperature and span
// calibration points, the "RP" parameter dump by firmware, and for newer
// firmware the temperature-compensation table. Only reads the instrument.
#include <cstdint>
#include <string>

namespace qor {

// flags are not read.
std::string tvc_report_ruvo(std::int16_t& flags);

// R(15) of label, L(5) of "[" & command & "]", ":" and L(25) of the value (the
// "SP" item of that key with from_sp, else the reply to command).
std::string tvc_ruvo_text_item(const std::string& label, const std::string& command, bool from_sp);
// The same for a hex-float query, the value (returned in value) as
// N(10,decimals) & " lbf-in".
std::string tvc_ruvo_number_item(const std::string& label, const std::string& command, double& value,
                                 std::int16_t decimals);
// One calibration point (degrees C, value in unit) with its A/D count, output
// counts and uV/V, by the temperature fit and output scaling of the last
// report; ends in CR LF.
std::string tvc_ruvo_cal_point_line(double temperature_c, double value, const std::string& label,
                                    const std::string& unit, const std::string& suffix);

}  // namespace qor
