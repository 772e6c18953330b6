#pragma once
// What a model number says: family, force or torque sensor, dual-range analog
// output, rated speed and the capacity written in parentheses behind it, for
// example VEMQ61115V(3-7) (3 x 10^7 lbf-in).
//
// The patterns are regular expressions tested unanchored and case-sensitive.
#include <cstdint>
#include <string>

namespace qor {

extern const char* const TMI_MODEL_PATTERN_AXO;
extern const char* const TMI_MODEL_PATTERN_LUT;
extern const char* const TMI_MODEL_PATTERN_OSPIR;
extern const char* const TMI_MODEL_PATTERN_RUVO;
extern const char* const TMI_MODEL_PATTERN_FELK;
extern const char* const TMI_MODEL_PATTERN_FORCE;  // force sensors, a subset of AXO

// The model pattern of a family code; empty text for a family without one.
std::string tmi_model_pattern(std::int32_t tm_type);

// True when the regular expression matches anywhere in the text (a fresh
// matcher per call; an invalid pattern never matches).
bool tmi_regex_test(const std::string& text, const std::string& pattern);

// Family whose pattern matches (tried AXO, LUT, OSPIR, RUVO, FELK), else TM_TYPE_NONE.
std::int32_t tmi_type_from_model(const std::string& model);
// "lbf" for force sensors, else "lbf-in".
std::string tmi_model_unit(const std::string& model);
bool tmi_is_dual_range_model(const std::string& model);
// Rated speed in rpm, 0 when the model has none in the table.
double tmi_rated_speed_rpm(const std::string& model);

// Capacity of a model of the connected instrument's family. full_scale is set
// to 0 first; the outputs are written only on success. Result: 0 parsed; 1 the
// model does not fit its family's pattern followed by "("; 2 the family has no
// pattern; any other value: the position (counted from 1) where reading stopped.
std::int32_t tmi_model_capacity(const std::string& model, double& full_scale, double& unit_factor,
                                std::string& unit_name);
// Reads the capacity from the "(" at position paren_pos (counted from 1).
// Result 0 when parsed (outputs written), else the position (from 1) where
// reading stopped: paren_pos itself when it is 0 or less or holds no "(".
// full_scale is in lbf-in (lbf for force sensors); unit_factor is units per lbf-in.
std::int32_t tmi_parse_capacity(const std::string& model, std::int32_t paren_pos, double& full_scale,
                                double& unit_factor, std::string& unit_name);
// Short capacity text: 1500 gives "(15-2)", 1234 "(1234-0)", 0 "(-1)".
std::string tmi_format_capacity(float value);

}  // namespace qor
