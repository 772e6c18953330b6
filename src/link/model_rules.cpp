/*
 * Reads a model number as text: which family pattern it fits, what speed it is rated for, and what
 * capacity stands in its parentheses. tmi_model_capacity takes the pattern of the connected
 * family, checks that the model starts with it and a "(", and hands the position to
 * tmi_parse_capacity. That parser walks from left to right over digits, exponent, SI prefix, unit
 * and ")", and fills its outputs only when the closing parenthesis is reached. Speeds and
 * dual-range models are looked up by characters at fixed places after a leading "VEMQ" is removed.
 */
#include "link/model_rules.h"

#include <QRegularExpression>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include "link/families.h"
#include "link/identify.h"
#include "platform/text_qt.h"
#include "shared/numfmt.h"

namespace qor {

// The alternatives in these patterns stay inside a group, because tmi_model_capacity adds "^" in
// front and "\(" behind. A "|" outside a group would leave each of those tied to one branch only.
const char* const TMI_MODEL_PATTERN_AXO =
    "(VEMQ)?((61115|624(33|36|51)|6([25-8]3|[2359]4)(3[13568]|5[34])|6177[358])V|7322[469]F)S?";
const char* const TMI_MODEL_PATTERN_LUT = "(VEMQ)?(2[47]155VH?|(233|[368]71)(5[1235689]|[34]7|[2-5]8)V)S?";
const char* const TMI_MODEL_PATTERN_OSPIR =
    "(QW47(13|65|69)|38(4[2-6]|9[2-8]|51[36]|517)|39(1[358]|27)D|385[5678])V[NCJ]?S?";
const char* const TMI_MODEL_PATTERN_RUVO = "(VEMQ)?5366[2-5]VS?";
const char* const TMI_MODEL_PATTERN_FELK =
    "(VEMQ)?(315([567]2|48)D|2[47]3(9[2-5789]|[45]2)P|2[47]6(9[2-9]|[456]2|83)VH?|[58]449[2-5789]V|[58]44[45]"
    "[23]V)S?";
const char* const TMI_MODEL_PATTERN_FORCE = "(VEMQ)?7322[469]FS?";

namespace {

constexpr const char* DUAL_RANGE_PREFIXES[] = {"624", "694", "634", "871", "844"};

// Rated speeds by model code (characters 2 to 5 of the model base). The codes
// and their speeds are product data; these are the product line's values as far
// as they are known here, and new models are added to this one table.
constexpr std::string_view RATED_SPEED_FIRST_DIGITS = "623";
struct RatedSpeed {
  const char* code;
  double rpm;  // 0 marks the "H" rule: 25000 with an "H" before the first "(", else 15000
};
constexpr std::array<RatedSpeed, 22> RATED_SPEEDS{{
    {"1115", 30000}, {"1773", 25000}, {"1775", 25000}, {"1778", 25000}, {"2433", 15000}, {"2436", 15000},
    {"2451", 15000}, {"2331", 15000}, {"5331", 10000}, {"5353", 10000}, {"6331", 8500},  {"6353", 8500},
    {"7331", 8000},  {"7353", 8000},  {"9431", 8000},  {"9453", 8000},  {"3431", 6000},  {"3453", 6000},
    {"3351", 3600},  {"7151", 3600},  {"4155", 0},     {"7155", 0},
}};

// A group of spellings that share one conversion: per_lbfin is how many of the unit make 1 lbf-in.
// The first item that fits wins, so a spelling that begins another must stand after the longer
// one.
struct UnitList {
  std::array<const char*, 6> items;  // nullptr ends a short list
  double per_lbfin;
};
constexpr std::array<UnitList, 4> UNIT_LISTS{{
    {{"Nm", "N-m", nullptr, nullptr, nullptr, nullptr}, 0.1129848290276167},
    {{"ozfin", "ozf-in", "ozin", "oz-in", "oi", nullptr}, 16.0},
    {{"lbfft", "lbf-ft", "lbft", "lb-ft", "lf", "pf"}, 1.0 / 12.0},
    {{"lbfin", "lbf-in", "lbin", "lb-in", "li", "pi"}, 1.0},
}};
constexpr double NEWTON_PER_LBF = 4.4482216152605;

std::string model_base(const std::string& model) { return tmi_model_base(model, 0); }

bool is_force_sensor_anchored(const std::string& model) {
  return tmi_regex_test(model, std::string("^") + TMI_MODEL_PATTERN_FORCE);
}

// The unit-list item the text at pos begins with; nullptr when none.
const char* match_unit(const std::string& s, std::size_t pos, double& per_lbfin) {
  // pos may equal the length, which gives an empty rest and no match; beyond it substr throws.
  const std::string_view rest = std::string_view(s).substr(pos);
  for (const auto& list : UNIT_LISTS) {
    for (const char* item : list.items) {
      if (item == nullptr) break;
      if (rest.starts_with(item)) {
        per_lbfin = list.per_lbfin;
        return item;
      }
    }
  }
  return nullptr;
}

// Factor of the one-letter SI prefix at pos, 0 when the character is none.
double prefix_at(const std::string& s, std::size_t pos) {
  if (pos >= s.size()) return 0;
  const double f = si_factor(std::string(1, s[pos]));
  return f == 1.0 ? 0 : f;
}

}  // namespace

std::string tmi_model_pattern(std::int32_t tm_type) {
  const TmiFamily* f = tmi_family(tm_type);
  return f ? f->model_pattern : "";
}

bool tmi_regex_test(const std::string& text, const std::string& pattern) {
  const QRegularExpression re(platform::to_qstring(pattern));
  if (!re.isValid()) return false;
  return re.match(platform::to_qstring(text)).hasMatch();
}

std::int32_t tmi_type_from_model(const std::string& model) {
  for (std::int32_t t : {TM_TYPE_AXO, TM_TYPE_LUT, TM_TYPE_OSPIR, TM_TYPE_RUVO, TM_TYPE_FELK})
    if (tmi_regex_test(model, tmi_model_pattern(t))) return t;
  return TM_TYPE_NONE;
}

std::string tmi_model_unit(const std::string& model) {
  return tmi_regex_test(model, TMI_MODEL_PATTERN_FORCE) ? "lbf" : "lbf-in";
}

bool tmi_is_dual_range_model(const std::string& model) {
  const std::string head = model_base(model).substr(0, 3);
  for (const char* p : DUAL_RANGE_PREFIXES)
    if (head == p) return true;
  return false;
}

double tmi_rated_speed_rpm(const std::string& model) {
  const std::string base = model_base(model);
  if (base.empty() || RATED_SPEED_FIRST_DIGITS.find(base[0]) == std::string_view::npos) return 0;
  // VEMQ61115V has the base "61115V": its first digit 6 passes the test above and "1115" finds
  // 30000. The first digit is not part of the code.
  const std::string code = base.substr(1, 4);
  for (const auto& r : RATED_SPEEDS) {
    if (code != r.code) continue;
    if (r.rpm != 0) return r.rpm;
    const auto paren = model.find('(');
    if (paren == std::string::npos) return 15000;
    // Only an "H" ahead of the parenthesis counts: "24155VH(1-3)" gives 25000, "24155V(1-3)"
    // 15000.
    const auto h = model.find('H');
    return (h != std::string::npos && h < paren) ? 25000 : 15000;
  }
  return 0;
}

std::int32_t tmi_model_capacity(const std::string& model, double& full_scale, double& unit_factor,
                                std::string& unit_name) {
  full_scale = 0;
  const std::string pattern = tmi_model_pattern(tmi_get_tm_type(-1));
  if (pattern.empty()) return 2;
  // The patterns hold no literal "(", so the first one in a model that passes is the one right
  // behind the model number, and the find below cannot fail.
  if (!tmi_regex_test(model, "^" + pattern + "\\(")) return 1;
  const auto paren = model.find('(');
  return tmi_parse_capacity(model, static_cast<std::int32_t>(paren + 1), full_scale, unit_factor, unit_name);
}

std::int32_t tmi_parse_capacity(const std::string& model, std::int32_t paren_pos, double& full_scale,
                                double& unit_factor, std::string& unit_name) {
  if (paren_pos <= 0 || static_cast<std::size_t>(paren_pos) > model.size() ||
      model[static_cast<std::size_t>(paren_pos) - 1] != '(')
    return paren_pos;
  auto is_digit = [&](std::size_t i) { return i < model.size() && model[i] >= '0' && model[i] <= '9'; };
  std::size_t i = static_cast<std::size_t>(paren_pos);  // 0-based index just after "("
  double number = 0;
  while (is_digit(i)) number = number * 10 + (model[i++] - '0');
  if (i < model.size() && model[i] == '.') {
    ++i;
    double place = 0.1;
    while (is_digit(i)) {
      number += (model[i++] - '0') * place;
      place /= 10;
    }
  }
  // The "-" parts mantissa and exponent and is no sign: "(3-7)" gives 3 and 7, thus 3 x 10^7.
  int exponent = 0;
  if (i < model.size() && model[i] == '-') {
    ++i;
    while (is_digit(i)) {
      // Digits beyond this are read but dropped, which keeps the int from overflowing; the limit
      // of 7 below rejects such a number anyway.
      if (exponent < 1000) exponent = exponent * 10 + (model[i] - '0');
      ++i;
    }
  }
  double prefix = prefix_at(model, i);
  double d = 1;
  const char* unit = nullptr;
  if (prefix != 0) {
    // "pi" and "pf" are units, not pico followed by a unit: take the letter as
    // part of the unit when that is the only way the text reads as a unit.
    double d_after = 1, d_here = 1;
    if (!match_unit(model, i + 1, d_after) && match_unit(model, i, d_here)) prefix = 0;
  }
  if (prefix != 0)
    ++i;
  else
    prefix = 1;
  const bool force = is_force_sensor_anchored(model);
  std::size_t step = 0;
  // With no unit found d stays 1, so a bare "(3-7)" counts as lbf-in, or as lbf for a force
  // sensor.
  unit = match_unit(model, i, d);
  if (unit != nullptr) {
    step = std::string_view(unit).size();
  } else if (force) {
    // The ")" is part of the comparison, to accept the unit only when nothing follows it, but not
    // of step, since the check below needs to find it.
    const std::string_view rest = std::string_view(model).substr(std::min(i, model.size()));
    if (rest.starts_with("N)")) {
      d = NEWTON_PER_LBF;
      step = 1;
    } else if (rest.starts_with("lbf)")) {
      step = 3;
    }
  }
  // For "(2.5kNm)" d is 0.11298 and prefix 1000, so factor is 0.00011298 and full_scale is 2.5 /
  // factor, about 22127 lbf-in.
  const double factor = d / prefix;
  i += step;
  if (i < model.size() && model[i] == ')' && exponent <= 7) {
    unit_factor = factor;
    unit_name = force ? "lbf" : (unit != nullptr ? unit : "lbf-in");
    full_scale = number * std::pow(10.0, exponent) / factor;
    return 0;
  }
  return static_cast<std::int32_t>(i + 1);
}

std::string tmi_format_capacity(float value) {
  // Rounded to a whole number, a float has at most 39 digits, so the buffer is long enough. Adding
  // 0.0 turns a negative zero into 0.
  char buf[64];
  const auto r =
      std::to_chars(buf, buf + sizeof buf, static_cast<double>(value) + 0.0, std::chars_format::fixed, 0);
  std::string digits(buf, r.ptr);
  // Small negative values such as -0.3 still round to "-0".
  if (digits == "-0") digits = "0";
  int zeros = 0;
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++zeros;
  }
  return "(" + digits + "-" + std::to_string(zeros) + ")";
}

}  // namespace qor
