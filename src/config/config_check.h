#pragma once
// The configuration check of the connected instrument: firmware, bus address
// and family, the family's own check, then the dynamic checks that measure the
// running instrument; the outcome is shown in two message boxes.
#include <cstdint>
#include <string>

namespace qor {

// Runs every check (tcc_run_checks on a fresh report) and shows the failed lines
// in the yellow warning box and then, when show_passed, the passed lines in the
// green information box, both titled identity "  " firmware. Nothing shown when
// there is nothing to show.
void tcc_check_config(bool show_passed);
// The run itself, in its fixed order; fills the check report.
void tcc_run_checks();

// The family check of a family code, null for a family without one (the run
// then has only the common and dynamic lines).
using TccFamilyCheck = void (*)();
TccFamilyCheck tcc_family_check(std::int32_t tm_type);

}  // namespace qor
