#pragma once
// Typed wrappers over the per-user settings store. A name that is empty never
// reaches the store: saves and deletes do nothing, reads give their default.
// Values are stored as text: "True"/"False", decimal integers, and doubles in
// their general text with "." (runtime.h).
#include <cstdint>
#include <string>

namespace qor {

std::string save_setting(const std::string& app, const std::string& section, const std::string& key,
                         const std::string& value);
std::string get_setting(const std::string& app, const std::string& section, const std::string& key,
                        const std::string& default_value);
// Empty key: deletes the section. Otherwise deletes the key only when it holds
// non-empty text.
void delete_setting(const std::string& app, const std::string& section, const std::string& key);
// Stores and returns default_value when the key is absent or force is set;
// otherwise the stored text (an empty one included).
std::string get_setting_or_init(const std::string& app, const std::string& section, const std::string& key,
                                const std::string& default_value, bool force);

bool save_bool(const std::string& app, const std::string& section, const std::string& key, bool flag);
// Numeric text: true unless exactly "0"; "True"/"False" exactly; else default.
bool get_bool(const std::string& app, const std::string& section, const std::string& key, bool default_value);
bool get_bool_keep(const std::string& app, const std::string& section, const std::string& key,
                   bool default_value);

// Integer reads: non-numeric text gives default unclamped; a number is clamped
// to min..max (the whole type's range when max < min) before rounding half to even.
std::int16_t save_int16(const std::string& app, const std::string& section, const std::string& key,
                        std::int16_t value);
std::int16_t get_int16(const std::string& app, const std::string& section, const std::string& key,
                       std::int16_t default_value, std::int16_t min, std::int16_t max);
std::int16_t get_int16_keep(const std::string& app, const std::string& section, const std::string& key,
                            std::int16_t default_value, std::int16_t min, std::int16_t max);
std::int32_t save_long(const std::string& app, const std::string& section, const std::string& key,
                       std::int32_t value);
std::int32_t get_long(const std::string& app, const std::string& section, const std::string& key,
                      std::int32_t default_value, std::int32_t min, std::int32_t max);

// Double reads: non-numeric text gives default; clamped only when min < max.
double save_double(const std::string& app, const std::string& section, const std::string& key, double value);
double get_double(const std::string& app, const std::string& section, const std::string& key,
                  double default_value, double min, double max);
double get_double_keep(const std::string& app, const std::string& section, const std::string& key,
                       double default_value, double min, double max);

}  // namespace qor
