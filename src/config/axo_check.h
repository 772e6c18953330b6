#pragma once
// The AXO family's configuration check: reads the instrument's stored
// parameters and judges each against its default, its expected range or its
// partner value, section by section, into the check report. Called by the
// configuration check run for an AXO instrument; the run closes the report.
#include <string>

namespace qor {

void tcc_check_axo();

// The installation's model-number tables, matched against the start of the
// model without its "VEMQ" (case-sensitive).
struct AxoFsClass {
  const char* prefixes_a;  // "|"-separated
  const char* prefixes_b;  // the same class at half the sensitivity
  double lo;               // uV/V at full scale
  double hi;
};
// The seven full-scale sensitivity classes, tried in order.
const AxoFsClass* axo_fs_classes();
inline constexpr int AXO_FS_CLASS_COUNT = 7;
// Three-character prefixes run together: models of 10000 full-scale counts
// (else 20000), and models whose last input is expected to be "Low-Range".
extern const char* const AXO_10000_COUNT_PREFIXES;
extern const char* const AXO_LOW_RANGE_PREFIXES;

}  // namespace qor
