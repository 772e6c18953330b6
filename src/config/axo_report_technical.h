#pragma once
// The technical sections of the AXO information report: analog-output
// adjustment and scaling, the output override, the rotor's constant data
// (laid out by the main firmware version) and the volatile data.
#include <array>
#include <cstdint>
#include <string>

namespace qor {

// ad and ac: the technician's and the user's analog-output adjustments for
// +10, +5, 0, -5 and -10 V in deci-D/A counts; cfa the zero reading in
// milli-A/D; sc_pos and sc_neg the "SC" scaling constants (NaN when the reply
// held none). Every line ends in CR LF, except where a constant-data reply is
// too short: "???" stands there and the next text follows on the same line.
std::string tvc_axo_technical_text(double uvpv_per_raw, double sc_pos, double sc_neg, std::int32_t cfa,
                                   const std::array<std::int32_t, 5>& ad,
                                   const std::array<std::int32_t, 5>& ac);

}  // namespace qor
