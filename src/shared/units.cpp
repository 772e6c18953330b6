/*
 * Builds and serves the table that converts a value in a category's first unit into the category's
 * other units. units_load is the usual entry point: it lists the categories, fills them from the
 * units file or else from the built-in sizes, then re-expresses them against their first units.
 * Expressions in the file go through units_eval, which splits them at operators and looks names up
 * among the words defined so far. Everything sits in one shared State, so the lookups and
 * units_add find a category only after units_load or units_defaults has run.
 */
#include "shared/units.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "platform/environment.h"
#include "platform/prompts.h"
#include "shared/files.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {
namespace {

constexpr std::size_t k_max_categories = 10;
constexpr std::size_t k_max_units = 36;
constexpr std::size_t k_max_words = 251;

// units[c] belongs to categories[c]; list_categories sizes both together, and category_ok relies
// on that by testing only categories. An entry in units holds the reciprocal of the given size,
// while one in words holds the size itself, because expressions multiply and divide sizes.
struct State {
  std::vector<std::string> categories;  // bracketed: "[TORQUE]"
  std::vector<std::vector<UnitEntry>> units;
  std::vector<UnitEntry> words;
};

// Built on the first call, so it is ready even for a caller that runs during static
// initialisation.
State& state() {
  static State s;
  return s;
}

bool category_ok(std::int16_t category) {
  return category >= 0 && static_cast<std::size_t>(category) < state().categories.size();
}

// The pointer goes into the category's vector. Adding or removing units, or listing the categories
// again, can leave it dangling, so the lookups read from it at once.
const UnitEntry* entry(std::int16_t unit, std::int16_t category) {
  if (!category_ok(category) || unit < 0) return nullptr;
  const auto& list = state().units[static_cast<std::size_t>(category)];
  return static_cast<std::size_t>(unit) < list.size() ? &list[static_cast<std::size_t>(unit)] : nullptr;
}

void list_categories(const std::string& categories) {
  // split writes at most size - 1 pieces, so the extra element allows ten. An eleventh name stays
  // joined to the tenth, as in "[J|K]", and empty text still gives one category, "[]".
  PieceArray parts(k_max_categories + 1);
  const std::int32_t n = split(categories, "|", parts);
  State& s = state();
  s.categories.clear();
  for (std::int32_t i = 0; i < n; ++i) s.categories.push_back("[" + parts[static_cast<std::size_t>(i)] + "]");
  s.units.assign(s.categories.size(), {});
}

bool units_define_word(const std::string& name, double factor, double offset) {
  State& s = state();
  if (s.words.size() >= k_max_words) return false;
  s.words.push_back(UnitEntry{trim(name), factor, offset});
  return true;
}

// The category must already be in range: callers take it from a match, a loop over the list or a
// category_ok test.
bool append_unit(std::size_t category, const std::string& name, double given_factor, double given_offset) {
  auto& list = state().units[category];
  if (list.size() >= k_max_units) return false;
  list.push_back(units_make_entry(name, given_factor, given_offset));
  return true;
}

// Reads the units file; false when it cannot be used.
bool read_units_file(const std::string& path) {
  const std::int16_t f = file_open(path, FILE_MODE_INPUT, false);
  if (f == 0) return false;
  State& s = state();
  long selected = -1;
  bool good = true;
  std::string line;
  while (good && file_line_input(f, line)) {
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    line = trim(line);
    if (line.empty()) continue;
    if (line[0] == '[') {
      // Cleared before the search, so under a heading that is not listed the lines define words
      // but add no units.
      selected = -1;
      for (std::size_t i = 0; i < s.categories.size(); ++i) {
        if (s.categories[i] == line) {
          selected = static_cast<long>(i);
          break;
        }
      }
      continue;
    }
    // Three elements allow two pieces: "kN-m 2 * 500" gives the name "kN-m" and the expression "2
    // * 500", whose inner blanks units_operand trims.
    PieceArray parts(3);
    if (split_collapse(line, " ", parts, 2) < 2) continue;  // a name alone defines nothing
    const std::string& name = parts[0];
    const std::string& expression = parts[1];
    // Without a colon this is npos, and the substr below then takes the whole expression.
    const std::size_t colon = expression.find(':');
    double factor = 0.0;
    // a factor whose unit would be stored as infinity or not-a-number makes the line unusable
    if (!units_eval(expression.substr(0, colon), factor) || !std::isfinite(factor) ||
        !std::isfinite(divi(1.0, factor, 0.0))) {
      good = false;
      break;
    }
    if (colon == std::string::npos) {
      // Without an offset the line serves twice: "ft 0.3048" in a listed section stores a unit
      // with factor 1 / 0.3048 and a word worth 0.3048, which later lines can use. A full table of
      // either kind makes the file unusable.
      if (selected >= 0 && !append_unit(static_cast<std::size_t>(selected), name, factor, 0.0)) good = false;
      if (good && !units_define_word(name, factor, 0.0)) good = false;
    } else {
      double offset = 0.0;
      if (!units_eval(expression.substr(colon + 1), offset) || !std::isfinite(offset)) {
        good = false;
      } else if (selected >= 0) {
        good = append_unit(static_cast<std::size_t>(selected), name, factor, offset);
      } else {
        good = units_define_word(name, factor, offset);
      }
    }
  }
  if (file_error(f)) good = false;
  file_close(f);
  // A first unit of size 0 cannot serve as the category's reference; such a
  // file is treated as unusable rather than giving infinite factors.
  for (const auto& list : s.units) {
    if (!list.empty() && list.front().factor == 0.0) good = false;
  }
  return good;
}

// Re-expressed against a first unit of very different size, a unit can still overflow.
bool table_finite() {
  // Sizes of 1e200 and then 1e-200 are stored as 1e-200 and 1e200, each finite, but dividing the
  // second by the first gives 1e400, which a double cannot hold. Hence the test comes after
  // units_normalise.
  for (const auto& list : state().units) {
    for (const UnitEntry& u : list) {
      if (!std::isfinite(u.factor) || !std::isfinite(u.offset)) return false;
    }
  }
  return true;
}

}  // namespace

// A size of 12 first units is stored as 1 / 12, so 24 of the first unit reads as 2 of this one.
// Escapes are resolved before the trim, so blanks they produce at either end are cut too.
UnitEntry units_make_entry(const std::string& name, double given_factor, double given_offset) {
  return UnitEntry{trim(unescape_c(name)), divi(1.0, given_factor, 0.0), given_offset};
}

namespace {

// A number, or the factor of a defined word; an undefined word ends the program.
double units_operand(const std::string& piece) {
  const std::string text = trim(piece);
  double value = 0.0;
  if (to_double(text, value)) return value;
  for (const UnitEntry& w : state().words) {
    if (w.name == text) {
      // A word of size 0 counts as undefined. The search ends at the first entry with the name, so
      // a later definition does not replace an earlier one.
      if (w.factor == 0.0) break;
      return w.factor;
    }
  }
  platform::system_message_box("Word \"" + text + "\" not defined in " + UNITS_FILE_NAME + " file",
                               platform::mb_ok_only);
  platform::end_program_now(1);
}

// Operands joined by one operator, grouped to the right (a/b/c is a/(b/c));
// false when a division is by zero.
bool units_chain(const std::string& text, char op, double& value) {
  std::vector<double> operands;
  std::size_t at = 0;
  for (std::size_t next; (next = text.find(op, at)) != std::string::npos; at = next + 1)
    operands.push_back(units_operand(text.substr(at, next - at)));
  operands.push_back(units_operand(text.substr(at)));
  value = operands.back();
  // Folds from the right: 12/6/2 starts at 2, gives 6 / 2 = 3, then 12 / 3 = 4. A single operand
  // skips the loop and is itself the result.
  for (std::size_t i = operands.size() - 1; i-- > 0;) {
    if (op == '/' && value == 0.0) return false;
    value = op == '/' ? operands[i] / value : operands[i] * value;
  }
  return true;
}

}  // namespace

// Each split (at the first "/" when a "*" comes before it or none does, else at
// the first "*") leaves a left side of one operator only and a right side that
// is split again; the right sides are walked in a loop, so a long text needs no
// deep stack.
bool units_eval(const std::string& expression, double& value) {
  // One split: the value left of the operator, and whether it is divided by or multiplied with
  // what the rest of the text comes to.
  struct Step {
    double left;
    bool divide;
  };
  std::vector<Step> steps;
  double tail = 0.0;
  std::size_t slash = expression.find('/');
  std::size_t star = expression.find('*');
  for (std::size_t from = 0;;) {
    if (slash == std::string::npos && star == std::string::npos) {
      tail = units_operand(expression.substr(from));
      break;
    }
    // For "2*6/3*4" the first star precedes the slash, so the cut is at the slash with left 12.
    // The rest, "3*4", is cut at its star with left 3 and leaves tail 4. Combined backwards that
    // is 3 * 4 = 12, then 12 / 12 = 1.
    const bool at_slash = slash != std::string::npos && (star == std::string::npos || star < slash);
    const std::size_t at = at_slash ? slash : star;
    double left = 0.0;
    // before the first "/" there are only "*", before the first "*" only "/"
    if (!units_chain(expression.substr(from, at - from), at_slash ? '*' : '/', left)) return false;
    steps.push_back({left, at_slash});
    from = at + 1;
    // a search starts again only once the walk has passed what it found
    if (slash != std::string::npos && slash < from) slash = expression.find('/', from);
    if (star != std::string::npos && star < from) star = expression.find('*', from);
  }
  // Runs last to first, since a step needs the finished value of its right side. value is written
  // only after the loop, so it keeps its old content on failure.
  for (std::size_t i = steps.size(); i-- > 0;) {
    if (steps[i].divide) {
      if (tail == 0.0) return false;
      tail = steps[i].left / tail;
    } else {
      tail = steps[i].left * tail;
    }
  }
  value = tail;
  return true;
}

void units_normalise() {
  for (auto& list : state().units) {
    if (list.empty()) continue;
    // Copies, because the loop's first pass rewrites the entry they come from.
    const double f0 = list.front().factor;
    const double o0 = list.front().offset;
    for (UnitEntry& u : list) {
      u.factor = u.factor / f0;
      // Uses the factor already divided above, so the order of these two lines matters. With
      // Fahrenheit first (1.8, -459.67), Celsius (1, -273.15) becomes 0.5556 and -273.15 + 0.5556
      // * 459.67 = -17.78, which turns 32 into 0. The first unit itself becomes 1 and 0, so a
      // second run changes nothing.
      u.offset = u.offset - u.factor * o0;
    }
  }
}

void units_defaults(const std::string& categories) {
  list_categories(categories);
  using std::numbers::pi;
  // Sizes are in the units entered below with size 1, such as N, N-m, J and W; a new entry must
  // use the same base as the rest of its category.
  const double lbf = 0.45359237 * 9.80665;
  const double kgf = 9.80665;
  const double gf = kgf / 1000;
  const double mgf = 1000 * kgf;
  const double ozf = lbf / 16;
  const double in = 0.0254;
  const double ft = 0.3048;
  const double cal = 4.184;
  const double btu = 1054.350264488889;
  const double hp = 550 * ft * lbf;
  const double hp_metric = 75 * kgf;
  const double ton = 3516.8528420667;
  const double therm = 100000 * btu;
  const double rpm = 2 * pi / 60;
  // Joined from two literals because a hex escape takes in following hex digits: F and C would
  // otherwise become part of the character code.
  const std::string degf = std::string("\xBA") + "F";
  const std::string degc = std::string("\xBA") + "C";
  struct Def {
    std::string name;
    double size;
    double offset;
  };
  // The order of entries matters: the first one becomes the category's reference in
  // units_normalise. A category without a table here gets no units.
  auto table = [&](const std::string& category) -> std::vector<Def> {
    if (category == "[TORQUE]") {
      return {{"lbf-in", lbf * in, 0}, {"lbf-ft", lbf * ft, 0}, {"ozf-in", ozf * in, 0},
              {"ozf-ft", ozf * ft, 0}, {"N-m", 1, 0},           {"kN-m", 1000, 0},
              {"N-cm", 0.01, 0},       {"kgf-m", kgf, 0},       {"kgf-cm", kgf * 0.01, 0},
              {"gf-cm", gf * 0.01, 0}};
    }
    if (category == "[TEMPERATURE]") return {{degf, 5.0 / 9.0, -459.67}, {degc, 1, -273.15}, {"K", 1, 0}};
    if (category == "[SPEED]") {
      return {{"rpm", rpm, 0},
              {"rps", 2 * pi, 0},
              {"rph", 2 * pi / 3600, 0},
              {"rad/s", 1, 0},
              {"rad/min", 1.0 / 60, 0},
              {"rad/h", 1.0 / 3600, 0},
              {"degree/s", pi / 180, 0},
              {"degree/min", pi / 180 / 60, 0},
              {"degree/h", pi / 180 / 3600, 0},
              {"grads/s", pi / 200, 0}};
    }
    if (category == "[POWER]") {
      return {{"hp", hp, 0},
              {"hp(metric)", hp_metric, 0},
              {"W", 1, 0},
              {"kW", 1000, 0},
              {"ft-lbf/s", ft * lbf, 0},
              {"ft-lbf/min", ft * lbf / 60, 0},
              {"Btu/s", btu, 0},
              {"Btu/min", btu / 60, 0},
              {"Btu/h", btu / 3600, 0},
              {"ton", ton, 0},
              {"cal/s", cal, 0},
              {"cal/min", cal / 60, 0},
              {"cal/h", cal / 3600, 0},
              {"lbfinrpm", lbf * in * rpm, 0}};
    }
    if (category == "[ENERGY]") {
      return {{"kW-h", 3600000, 0},
              {"kW-min", 60000, 0},
              {"kW-s", 1000, 0},
              {"MW-h", 3600000000.0, 0},
              {"W-h", 3600, 0},
              {"W-min", 60, 0},
              {"W-s", 1, 0},
              {"kJ", 1000, 0},
              {"J", 1, 0},
              {"hp-h", hp * 3600, 0},
              {"hp-h(metric)", hp_metric * 3600, 0},
              {"kcal", 4184, 0},
              {"cal", cal, 0},
              {"Btu", btu, 0},
              {"therm", therm, 0},
              {"in-lbf", in * lbf, 0},
              {"ft-lbf", ft * lbf, 0},
              {"N-m", 1, 0}};
    }
    if (category == "[FORCE]") {
      return {{"lbf", lbf, 0}, {"klbf", 1000 * lbf, 0}, {"ozf", ozf, 0}, {"mN", 0.001, 0}, {"N", 1, 0},
              {"kN", 1000, 0}, {"gf", gf, 0},           {"kgf", kgf, 0}, {"Mgf", mgf, 0}};
    }
    return {};
  };
  State& s = state();
  for (std::size_t c = 0; c < s.categories.size(); ++c) {
    while (!s.units[c].empty()) units_remove_last(static_cast<std::int16_t>(c));
    // The result can be ignored: the longest table has 18 entries, below the limit of 36.
    for (const Def& d : table(s.categories[c])) append_unit(c, d.name, d.size, d.offset);
  }
}

bool units_load(const std::string& categories) {
  State& s = state();
  s.words.clear();
  list_categories(categories);
  const std::string path = platform::path_join(platform::program_dir(), UNITS_FILE_NAME);
  // With an error code, exists reports a failed check as false instead of throwing, which leads to
  // the built-in table.
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && read_units_file(path)) {
    units_normalise();
    if (table_finite()) return true;
  }
  // Lists the categories afresh, which drops units left by a file that failed partway.
  units_defaults(categories);
  units_normalise();
  return false;
}

std::string units_name(std::int16_t unit, std::int16_t category) {
  const UnitEntry* u = entry(unit, category);
  return u ? u->name : std::string();
}

double units_factor(std::int16_t unit, std::int16_t category) {
  const UnitEntry* u = entry(unit, category);
  return u ? u->factor : 0.0;
}

double units_offset(std::int16_t unit, std::int16_t category) {
  const UnitEntry* u = entry(unit, category);
  return u ? u->offset : 0.0;
}

std::int16_t units_count(std::int16_t category) {
  return category_ok(category)
             ? static_cast<std::int16_t>(state().units[static_cast<std::size_t>(category)].size())
             : 0;
}

bool units_add(std::int16_t category, const std::string& name, double given_factor, double given_offset) {
  if (!category_ok(category)) return false;
  return append_unit(static_cast<std::size_t>(category), name, given_factor, given_offset);
}

void units_remove_last(std::int16_t category) {
  if (!category_ok(category)) return;
  auto& list = state().units[static_cast<std::size_t>(category)];
  if (!list.empty()) list.pop_back();
}

}  // namespace qor
