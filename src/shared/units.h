#pragma once
// Units of each category of quantity (torque, temperature, ...), from the
// units file "qor-units.ini" beside the program or the built-in table.
// A stored unit converts a value in its category's first unit:
//   value in this unit = value in the first unit * factor + offset.
// Indexes count from 0: unit first, category second.
#include <cstdint>
#include <string>

namespace qor {

struct UnitEntry {
  std::string name;
  double factor = 0.0;
  double offset = 0.0;
};

// The units file's name, looked for in the program's folder.
constexpr const char* UNITS_FILE_NAME = "qor-units.ini";

// Categories as one text separated by "|" (at most 10), e.g. "TORQUE|TEMPERATURE".
// True when the units file was read; false when the built-in table is used
// (no file, or a file that cannot be used).
//
// The file: "#" starts a comment; "[NAME]" selects the listed category NAME
// (exact case); any other line is "name expression" or "name expression :
// offset-expression", where an expression is numbers and earlier-defined
// words joined by "*" and "/" (a*b/c is (a*b)/c, a/b/c is a/(b/c)). The
// given factor is the unit's size in a base unit of the category, so the unit
// is stored with 1 / factor and the category re-expressed against its first
// unit. A name outside any section only defines a word; a unit without an
// offset also defines a word. An undefined word shows a message and ends the
// program.
bool units_load(const std::string& categories);
std::string units_name(std::int16_t unit, std::int16_t category);  // empty when out of range
double units_factor(std::int16_t unit, std::int16_t category);     // 0 when out of range
double units_offset(std::int16_t unit, std::int16_t category);     // 0 when out of range
std::int16_t units_count(std::int16_t category);                   // 0 when out of range
// Appends a unit given by its size in the category's first unit (the table is
// not normalised again). False, nothing added, for a category outside the
// listed ones or one that is full (36 units).
bool units_add(std::int16_t category, const std::string& name, double given_factor, double given_offset);
void units_remove_last(std::int16_t category);

// The pieces of the loader, for its tests.
UnitEntry units_make_entry(const std::string& name, double given_factor, double given_offset);
// False when the expression divides by zero.
bool units_eval(const std::string& expression, double& value);
void units_normalise();
void units_defaults(const std::string& categories);

}  // namespace qor
