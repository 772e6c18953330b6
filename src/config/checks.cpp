/*
 * Each check compares unrounded numbers or texts, builds a template from the label, a placeholder
 * for the value and the alternative "NOT ", and hands both to the check report, which files the
 * line and gives the outcome back. Number texts are made only for display, so cutting them cannot
 * change an outcome. No state is kept here; a line lands under whatever section is open at the
 * time. A new floating-point check needs its own finite test, because an infinite value satisfies
 * an "outside of" comparison.
 */
#include "config/checks.h"

#include <cmath>
#include <vector>

#include "config/check_report.h"
#include "shared/convconst.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

namespace {

constexpr unsigned char kMicro = 181;
constexpr unsigned char kDegree = 186;

bool finite(double x) { return std::isfinite(x); }

// "f-" has to go first: removing "-" first would turn "lbf-in" into "lbfin", which no longer
// equals "lbin".
std::string unit_key(const std::string& name) { return str_replace(str_replace(name, "f-", ""), "-", ""); }

// The value's placeholder: "$$" without a unit, "$ unit$" with one.
std::string placeholder(const std::string& unit_text) { return " $" + unit_text + "$"; }

}  // namespace

// The text is cut, not rounded, at 10 characters: 1234.56789 gives "+1234.5678". Zeros are
// stripped only while a decimal point is left in the text, so the whole number 123456780 keeps its
// last zero.
std::string chk_num_text(double x) {
  if (!finite(x)) return "invalid";
  std::string t = left(format_number(x, 10, 9, true, " "), 10);
  if (t.find('.') != std::string::npos) {
    while (t.back() == '0' && t.size() - t.find('.') > 2) t.pop_back();
  }
  return t;
}

std::string chk_range_text(double lo, double hi) {
  return " [" + chk_num_text(lo) + "," + chk_num_text(hi) + "]";
}

std::string chk_unit_text(const std::string& unit, const std::string& prefix, double& factor) {
  factor = si_factor(prefix);
  if (unit.empty()) return prefix;
  // Bytes above 127 are negative where char is signed and would then never equal kMicro or
  // kDegree, hence the cast. A unit that brings its own leading blank gets no second one.
  const auto c = static_cast<unsigned char>(unit[0]);
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  // the degree sign collates with the letters, as the micro sign does
  const bool blank = letter || c == kMicro || c == kDegree;
  return (blank ? " " : "") + prefix + unit;
}

bool chk_range(double value, double lo, double hi, const std::string& label, const std::string& unit,
               bool use_abs, const std::string& prefix) {
  double f = 1;
  const std::string u = chk_unit_text(unit, prefix, f);
  const double t = use_abs ? std::fabs(value) : value;
  bool ok;
  std::string tmpl = label + placeholder(u) + "||NOT |";
  if (lo <= hi) {
    ok = lo <= t && t <= hi;
    // The value is shown with its sign, so the limits are mirrored to fit: -3 tested against 2 to
    // 4 passes and reads "in [-4.0,-2.0]". Only the texts are divided by f; the test uses the
    // limits as passed.
    if (use_abs && value < 0)
      tmpl += "in" + chk_range_text(-hi / f, -lo / f);
    else
      tmpl += "in" + chk_range_text(lo / f, hi / f);
  } else {
    // Reversed limits ask for a value outside the band: lo = 10 and hi = 5 pass 4 and 11 but fail
    // 5, 7 and 10. The text swaps them back into rising order.
    ok = t < hi || t > lo;
    tmpl += "outside of" + chk_range_text(hi / f, lo / f);
  }
  // Infinity would otherwise pass the "outside of" branch.
  ok = ok && finite(value);
  return chk_result_values(ok, tmpl, chk_num_text(value / f));
}

// A negative limit reverses the test: -5 gives lo = 5 and hi = -5, which chk_range takes as
// "outside of".
bool chk_symmetric(double value, double limit, const std::string& label, const std::string& unit,
                   const std::string& prefix) {
  return chk_range(value, -limit, limit, label, unit, false, prefix);
}

bool chk_asymmetry(double a, double b, double tol, const std::string& label, const std::string& unit) {
  if (a == 0) {
    chk_fail(label + " Asymmetry NOT computed (reference value is 0)");
    return false;
  }
  double s = 1;
  std::string u;
  const double t = std::fabs(tol);
  if (!unit.empty()) {
    u = si_prefix(tol, s) + unit;
  } else if (t > 1) {
    s = 1;
  } else if (t >= 0.01) {
    u = "%", s = 0.01;
  } else if (t >= 0.001) {
    u = "permille", s = 0.001;
  } else if (t >= 1e-6) {
    u = "ppm", s = 1e-6;
  } else if (t > 1e-9) {
    u = "ppb", s = 1e-9;
  } else {
    u = "ppt", s = 1e-12;
  }
  // With a = 2, b = 1.99 and tol = 0.02 the deviation is 0.005, shown as 0.5 % against limits of
  // -2 and +2. Deviation and tolerance are divided by the same s, so chk_symmetric gets no prefix.
  const double d = 1 - b / a;
  return chk_symmetric(d / s, tol / s, label + " Asymmetry", u, "");
}

bool chk_within(double value, double nominal, double tol, const std::string& label, const std::string& unit,
                const std::string& prefix) {
  double f = 1;
  const std::string u = chk_unit_text(unit, prefix, f);
  const bool ok = finite(value) && nominal - tol <= value && value <= nominal + tol;
  // The second placeholder takes the signed deviation: 10.2 V against 10 with tol 0.5 reads
  // "(+10.2 V) within +0.5 (+0.2) of +10.0 [+9.5,+10.5]". The numbers are shown as passed; the
  // prefix goes only into the unit text.
  const std::string tmpl = label + placeholder(u) + "||NOT |within " + chk_num_text(tol) + " $$" + "of " +
                           chk_num_text(nominal) + chk_range_text(nominal - tol, nominal + tol);
  return chk_result_values(ok, tmpl, chk_num_text(value) + "|" + chk_num_text(value - nominal));
}

bool chk_ratio(double value, double ref, double tol, const std::string& label, const std::string& unit,
               const std::string& ref_label, bool allow_equal) {
  double f = 1;
  const std::string u = chk_unit_text(unit, "", f);
  if (ref == 0) {
    chk_fail(label + " equals 0 in ratio!");
    return false;
  }
  // Closer to ref than about 1.2e-7 of it counts as equal and is reported as a default, whatever
  // the sign of tol.
  if (std::fabs(ref - value) <= std::fabs(ref) * 1.1920928955078125e-7 && !allow_equal)
    return chk_not_default_result(false, label, u, chk_num_text(value), chk_num_text(ref));
  // The absolute value keeps lo below hi for a negative ref or tol as well.
  const double x = std::fabs(ref * tol);
  const double lo = ref - x, hi = ref + x;
  std::string q = ref_label.empty() ? chk_num_text(ref) : ref_label + " (" + chk_num_text(ref) + ")";
  q += chk_range_text(lo, hi);
  bool ok;
  std::string tmpl;
  if (tol > 0) {
    const double t = std::fabs(tol);
    double scale;
    std::string word;
    if (t >= 0.001)
      word = " permille", scale = 0.001;
    else if (t >= 1e-6)
      word = " ppb", scale = 1e-9;
    else
      word = " ppm", scale = 1e-6;
    ok = lo <= value && value <= hi;
    const double dev = (value / ref - 1) / scale;
    tmpl = label + placeholder(u) + "||NOT |within " + general_text(tol / scale) + word + " (" +
           chk_num_text(dev) + ")" + " of " + q;
  } else {
    // With ref = 10 and tol = -0.1 the band is 9 to 11, and the text gives its half width 1
    // instead of a ratio. A tol of 0 shrinks the band to ref itself.
    ok = value < lo || value > hi;
    tmpl = label + placeholder(u) + "||NOT |outside of " + general_text(x) + u + " of " + q;
  }
  ok = ok && finite(value);
  return chk_result_values(ok, tmpl, chk_num_text(value));
}

bool chk_in_list(const std::string& value, const std::string& list, const std::string& label,
                 const std::string& delimiter, bool want_in) {
  bool found = false;
  std::string joined;
  for (const std::string& item : chk_split(list, delimiter)) {
    if (lcase(item) == lcase(value)) found = true;
    // Joined with commas, because at a "|" chk_fill_placeholders would start a new value and show
    // only the first item.
    joined += (joined.empty() ? "" : ",") + item;
  }
  const bool ok = want_in ? found : !found;
  const std::string tmpl = want_in ? label + " $$||NOT |default $$" : label + " $$|NOT ||default $$";
  return chk_result_values(ok, tmpl, value + "|" + joined);
}

// The caller decides ok; this only words it. The unit goes with the value alone, so a failed line
// is shortened to "default" only when there is no unit and both texts agree.
bool chk_not_default_result(bool ok, const std::string& label, const std::string& unit,
                            const std::string& value_text, const std::string& default_text) {
  const std::string p = unit.empty() ? " $$" : " $ " + unit + "$";
  return chk_result_values(ok, label + p + "|NOT ||default $$", value_text + "|" + default_text);
}

bool chk_equals_default(double value, double def, const std::string& label, const std::string& unit) {
  const bool ok = finite(value) && std::fabs(def - value) < std::fabs(def) * 1e-6;
  // Value and default are written in directly, without placeholders. The closing "|" adds an empty
  // fourth piece, which makes the count fit the triples.
  const std::string tmpl = label + " (" + chk_num_text(value) + (unit.empty() ? "" : " " + unit) +
                           ") |default |NOT " + chk_num_text(def) + " " + unit + "|";
  return chk_result(ok, tmpl);
}

// With a default of 0 the margin is 0 too, so any finite value other than 0 passes.
bool chk_changed(double value, double def, const std::string& label, const std::string& unit) {
  const bool ok = finite(value) && std::fabs(def - value) > std::fabs(def) * 1e-6;
  return chk_not_default_result(ok, label, unit, chk_num_text(value), chk_num_text(def));
}

bool chk_changed_both(double value, double def1, double def2, const std::string& label,
                      const std::string& unit) {
  const bool ok = finite(value) && std::fabs(def1 - value) > std::fabs(def1) * 1e-6 &&
                  std::fabs(def2 - value) > std::fabs(def2) * 1e-6;
  return chk_not_default_result(ok, label, unit, chk_num_text(value),
                                chk_num_text(def1) + " or " + chk_num_text(def2));
}

bool chk_range_or_changed(double value, double def, const std::string& label, const std::string& unit,
                          double lo, double hi) {
  double f = 1;
  const std::string u = chk_unit_text(unit, "", f);
  // A value that is not finite counts as not differing and so fails in the next branch; past it
  // the value is known to be finite. Equal limits mean there is no range, and being off the
  // default is then enough.
  const bool differs = finite(value) && std::fabs(def - value) > std::fabs(def) * 1e-8;
  if (!differs || lo == hi)
    return chk_not_default_result(differs, label, u, chk_num_text(value), chk_num_text(def));
  // reversed limits are taken as swapped; the line shows them as passed
  const bool ok = lo < hi ? lo <= value && value <= hi : hi <= value && value <= lo;
  return chk_result_values(ok, label + placeholder(u) + "||NOT |in" + chk_range_text(lo, hi),
                           chk_num_text(value));
}

bool chk_int_changed(std::int32_t value, std::int32_t def, const std::string& label,
                     const std::string& unit) {
  return chk_not_default_result(value != def, label, unit, int_text(value), int_text(def));
}

bool chk_int_range(std::int32_t value, std::int32_t lo, std::int32_t hi, const std::string& label,
                   const std::string& unit) {
  double f = 1;
  const std::string u = chk_unit_text(unit, "", f);
  const bool ok = hi >= lo ? lo <= value && value <= hi : value < hi || value > lo;
  const std::string word = hi >= lo ? "in" : "outside of";
  return chk_result_values(ok, label + placeholder(u) + "||NOT |" + word + chk_range_text(lo, hi) + u,
                           int_text(value));
}

bool chk_int_default_or_range(std::int32_t value, std::int32_t def, std::int32_t lo, std::int32_t hi,
                              const std::string& label, const std::string& unit, bool default_ok) {
  if (value != def) return chk_int_range(value, lo, hi, label, unit);
  double f = 1;
  const std::string u = chk_unit_text(unit, "", f);
  // The empty second and third pieces give both outcomes the same text, so default_ok only chooses
  // the list. The default is tested before the range, so it can fail even when it lies within the
  // limits.
  return chk_result_values(default_ok, label + placeholder(u) + "|||default" + placeholder(u),
                           int_text(value) + "|" + int_text(def));
}

// The default carries the unit as well, so a passing line has two equal parentheses and
// chk_drop_same_default drops the second.
bool chk_int_is_default(std::int32_t value, std::int32_t def, const std::string& label,
                        const std::string& unit) {
  double f = 1;
  const std::string u = chk_unit_text(unit, "", f);
  return chk_result_values(value == def, label + placeholder(u) + "||NOT |default" + placeholder(u),
                           int_text(value) + "|" + int_text(def));
}

bool chk_int_not_default(std::int32_t value, std::int32_t def, const std::string& label,
                         const std::string& unit) {
  double f = 1;
  const std::string u = chk_unit_text(unit, "", f);
  return chk_result_values(value != def, label + placeholder(u) + "|NOT ||default" + placeholder(u),
                           int_text(value) + "|" + int_text(def));
}

// Rounds to the nearest tenth: 12.34 counts become 123.4 + 0.5, floored to 123. Flooring keeps
// this right below zero, where -12.36 gives -123.1 and then -124; truncating would give -123.
std::int32_t tcc_volts_to_deci_dac(double volts) { return floori(tmc_dao_V_to_DAC(volts) / 0.1 + 0.5); }

bool tcc_check_fs_by_model(const std::string& model, double value, const std::string& prefixes_a,
                           const std::string& prefixes_b, double lo, double hi,
                           const std::string& sign_text) {
  const std::string label = "Actual" + sym_uvpv_sp() + "@" + sign_text + "FS";
  for (int list = 0; list < 2; ++list) {
    const double scale = list == 0 ? 1.0 : 0.5;
    for (const std::string& prefix : chk_split(list == 0 ? prefixes_a : prefixes_b, "|")) {
      // An empty prefix would match every model and is skipped. The first match ends the search,
      // so a longer prefix has to stand before a shorter one it begins with. The result tells that
      // a class was found, not that the value passed.
      if (prefix.empty() || model.compare(0, prefix.size(), prefix) != 0) continue;
      chk_range(value, lo * scale, hi * scale, label, sym_uvpv(), true, "");
      return true;
    }
  }
  return false;
}

void tcc_check_units(double scale_model, const std::string& model_unit, double scale_display,
                     const std::string& display_unit) {
  // The margin is relative to the model's scale, and "<=" lets two scales of 0 match.
  chk_result_values(std::fabs(scale_model - scale_display) <= std::fabs(scale_model * 1e-5),
                    "Unit Scaling from Model $$|matches|does NOT match| Display Scaling $$",
                    general_text(scale_model) + "|" + general_text(scale_display));
  // The names are compared case-sensitively by their keys, but the line shows them as passed.
  chk_result_values(unit_key(model_unit) == unit_key(display_unit),
                    "Unit Name from Model $$|matches|does NOT match| current Unit Name $$",
                    model_unit + "|" + display_unit);
}

}  // namespace qor
