#pragma once
// The information report of an AXO instrument: identity, adjustment
// constants, temperature compensation (technician), digital inputs, RF and
// power (technician), analog-output setup and the technical sections
// (technical), then the analog-output description. Every value is read from
// the instrument as its line is built; nothing is sent to it.
#include <cstdint>
#include <string>

namespace qor {

// flags: TVC_FLAG_TECHNICIAN and TVC_FLAG_TECHNICAL (info_report.h); with
// hide_codes the code groups in parentheses are taken out of the labels.
std::string tvc_report_axo(std::int16_t flags, bool hide_codes);

}  // namespace qor
