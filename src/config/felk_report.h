#pragma once
// The information report of a FELK instrument: the model line, the General
// table (one column per channel), the Analog Outputs table (the technician's
// adjustment as three more columns with TVC_FLAG_TECHNICIAN), the details of
// channels 1 and 2 and the ten calibration-history slots. Everything is read
// from the instrument while the report is built; nothing is sent to it (an
// output whose source-channel byte is out of range gets a line saying so).
#include <cstdint>
#include <string>

namespace qor {

// Only TVC_FLAG_TECHNICIAN of flags is read.
std::string tvc_report_felk(std::int16_t& flags);

// x as its single's text right-aligned in 13 (never cut), a blank, the unit in
// 12 (cut to 12); a value that is no number shows "???".
std::string tvc_felk_number_cell(float x, const std::string& unit);
std::string tvc_felk_text_cell(const std::string& text, const std::string& unit);
// Three blanks, the label filled with blanks to width, the value, then a blank
// and the unit when there is one.
std::string tvc_felk_row(const std::string& label, const std::string& value, const std::string& unit,
                         std::int16_t width);
// The row of a hex-float query: a template longer than 2 characters has its
// third character replaced by the channel ("CC A" -> "CC1A"), a shorter one
// gets the channel after it; the value times scale as N+(9,-2).
std::string tvc_felk_query_row(const std::string& label, std::int16_t channel, const std::string& command,
                               float scale, const std::string& unit, std::int16_t width);

}  // namespace qor
