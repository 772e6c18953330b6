#pragma once
// Typed checks: each compares one value with a range, a nominal value, a
// reference, a default or a list, and adds one line to the check report
// (config/check_report.h): the label, the value in parentheses with its unit,
// then the condition, with "NOT " before it when it does not hold. The result
// is the pass outcome. Also the routines that several family checks share.
//
// A value that is not finite (a garbled reply read as 1e999, a division by a
// tiny number) always fails and is shown as "invalid", never as infinity or NaN.
#include <cstdint>
#include <string>

namespace qor {

// Sign always, 9 decimals, cut to 10 characters, trailing zeros dropped down to
// one decimal: 67 -> "+67.0", -1.5 -> "-1.5", 123456789 -> "+123456789".
std::string chk_num_text(double x);
// " [lo,hi]" in number texts.
std::string chk_range_text(double lo, double hi);
// Blank, prefix and unit; the blank only when the unit starts with a letter, the
// micro sign or the degree sign. factor is the prefix's factor (si_factor).
std::string chk_unit_text(const std::string& unit, const std::string& prefix, double& factor);

// lo <= hi: passes within [lo, hi]; lo > hi: passes outside [hi, lo]. With
// use_abs the absolute value is tested (the range is shown mirrored for a
// negative value). The prefix scales the value and the limits shown.
bool chk_range(double value, double lo, double hi, const std::string& label, const std::string& unit,
               bool use_abs, const std::string& prefix);
bool chk_symmetric(double value, double limit, const std::string& label, const std::string& unit,
                   const std::string& prefix);
// 1 - b/a within +-tol, shown in %, permille, ppm, ppb or ppt by the size of tol
// (or with the SI prefix of tol before a unit given). a = 0 fails with a line
// of its own.
bool chk_asymmetry(double a, double b, double tol, const std::string& label, const std::string& unit);
bool chk_within(double value, double nominal, double tol, const std::string& label, const std::string& unit,
                const std::string& prefix);
// value within ref x (1 +- tol) (tol > 0) or outside that band (tol <= 0). A
// value equal to ref fails as unadjusted unless allow_equal. ref = 0 fails with
// the line label " equals 0 in ratio!".
bool chk_ratio(double value, double ref, double tol, const std::string& label, const std::string& unit,
               const std::string& ref_label, bool allow_equal);
// want_in: passes when the value is one of the list's items (case-insensitive),
// else when it is none of them.
bool chk_in_list(const std::string& value, const std::string& list, const std::string& label,
                 const std::string& delimiter, bool want_in);
// Passes as "label (v unit) NOT default (d)", fails as "label (v unit) default (d)".
bool chk_not_default_result(bool ok, const std::string& label, const std::string& unit,
                            const std::string& value_text, const std::string& default_text);
// Passes when the value equals the default within 1e-6 of it (strictly: a
// default of 0 never passes).
bool chk_equals_default(double value, double def, const std::string& label, const std::string& unit);
// Passes when the value differs from the default by more than 1e-6 of it.
bool chk_changed(double value, double def, const std::string& label, const std::string& unit);
bool chk_changed_both(double value, double def1, double def2, const std::string& label,
                      const std::string& unit);
// A value off its default (by 1e-8 of it) must lie in [lo, hi] (reversed limits:
// in [hi, lo]); a value at its default fails as default.
bool chk_range_or_changed(double value, double def, const std::string& label, const std::string& unit,
                          double lo, double hi);
bool chk_int_changed(std::int32_t value, std::int32_t def, const std::string& label, const std::string& unit);
// hi >= lo: passes within [lo, hi]; hi < lo: passes outside it.
bool chk_int_range(std::int32_t value, std::int32_t lo, std::int32_t hi, const std::string& label,
                   const std::string& unit);
// The default gives "label (v U) default", passed only when default_ok; any
// other value is checked by chk_int_range.
bool chk_int_default_or_range(std::int32_t value, std::int32_t def, std::int32_t lo, std::int32_t hi,
                              const std::string& label, const std::string& unit, bool default_ok);
bool chk_int_is_default(std::int32_t value, std::int32_t def, const std::string& label,
                        const std::string& unit);
bool chk_int_not_default(std::int32_t value, std::int32_t def, const std::string& label,
                         const std::string& unit);

// Routines that several family checks share.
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
