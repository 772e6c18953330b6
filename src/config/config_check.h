#pragma once
// The configuration check of the connected instrument: firmware, bus address
// and family, the family's own check, then the dynamic checks that measure the
// running instrument; the outcome is shown in two message boxes. Also the
// routines that several family checks share.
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

// Analog-output DAC value in tenths of a count for a voltage.
std::int32_t tcc_volts_to_deci_dac(double volts);
// Full-scale sensitivity against the model's class: the first entry of
// prefixes_a, then of prefixes_b ("|"-separated, at most 20 each; list b with
// halved limits) that the model starts with writes the range line of |value|
// and gives true; no match adds nothing and gives false.
bool tcc_check_fs_by_model(const std::string& model, double value, const std::string& prefixes_a,
                           const std::string& prefixes_b, double lo, double hi, const std::string& sign_text);
// Display scaling and unit name against the model's (names compared without
// "f-" and "-", so lbf-in matches lbin).
void tcc_check_units(double scale_model, const std::string& model_unit, double scale_display,
                     const std::string& display_unit);

}  // namespace qor
