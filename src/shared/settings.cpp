/*
 * Keeps settings as text in the platform's store and turns that text into flags, whole numbers and
 * doubles. Typed saves format the value and pass it to save_setting; typed reads hand their
 * default, already in text form, to get_setting and parse what comes back, so an absent key and a
 * stored default take the same path. The _keep variants read first and then write the result back,
 * which leaves a normalised value in the store. No state is held here between calls.
 */
#include "shared/settings.h"

#include <cmath>

#include "platform/settings_store.h"
#include "shared/runtime.h"

namespace qor {
namespace {

// Passed as the store's default to tell an absent key from a stored one.
const std::string kMissing =
    "\x01<qor: no value stored under this key>\x02{7f3c9e21-5a4b-4d8e-b6a0-2c91e8d4f6b3}";

// Shared gate of save_setting and get_setting; delete_setting has its own test because an empty
// key means something there.
bool names_given(const std::string& app, const std::string& section, const std::string& key) {
  return !app.empty() && !section.empty() && !key.empty();
}

std::string bool_text(bool flag) { return flag ? "True" : "False"; }

// Clamps on the unrounded value, then rounds half to even.
template <class Int>
Int clamp_round(const std::string& text, Int default_value, Int min, Int max, Int full_min, Int full_max) {
  double v = 0;
  if (!to_double(text, v)) return default_value;
  // Limits in reverse order, such as 1 and 0, ask for the full range. Equal limits still count and
  // pin a numeric result to that one value.
  if (max < min) {
    min = full_min;
    max = full_max;
  }
  if (v < min) return min;
  if (v > max) return max;
  // v now lies between two whole numbers of the type, so rounding cannot leave the range and the
  // cast fits. With limits 0 and 10, 2.5 gives 2, 3.5 gives 4, and 10.4 has already returned 10.
  return static_cast<Int>(round_half_even(v));
}

}  // namespace

std::string save_setting(const std::string& app, const std::string& section, const std::string& key,
                         const std::string& value) {
  if (names_given(app, section, key)) platform::settings_save(app, section, key, value);
  // The value comes back even when an empty name kept it from being stored, so callers can return
  // this result directly.
  return value;
}

std::string get_setting(const std::string& app, const std::string& section, const std::string& key,
                        const std::string& default_value) {
  if (!names_given(app, section, key)) return default_value;
  return platform::settings_get(app, section, key, default_value);
}

void delete_setting(const std::string& app, const std::string& section, const std::string& key) {
  if (app.empty() || section.empty()) return;
  if (key.empty()) {
    platform::settings_delete_section(app, section);
  } else if (!get_setting(app, section, key, "").empty()) {
    // Reached when the key read back as non-empty text; an absent key and one holding empty text
    // look alike to that test.
    platform::settings_delete_key(app, section, key);
  }
}

std::string get_setting_or_init(const std::string& app, const std::string& section, const std::string& key,
                                const std::string& default_value, bool force) {
  // With an empty name get_setting returns kMissing itself, so the next line takes the save path,
  // where nothing is stored and the default is still returned.
  const std::string v = get_setting(app, section, key, kMissing);
  if (v == kMissing || force) return save_setting(app, section, key, default_value);
  return v;
}

bool save_bool(const std::string& app, const std::string& section, const std::string& key, bool flag) {
  save_setting(app, section, key, bool_text(flag));
  return flag;
}

bool get_bool(const std::string& app, const std::string& section, const std::string& key,
              bool default_value) {
  const std::string t = get_setting(app, section, key, bool_text(default_value));
  // The comparison is on text, so "1" and "-1" both give true. The words below must match in case
  // as well: "true" gives the default.
  if (is_numeric(t)) return t != "0";
  if (t == "False") return false;
  if (t == "True") return true;
  return default_value;
}

bool get_bool_keep(const std::string& app, const std::string& section, const std::string& key,
                   bool default_value) {
  // A stored "1" becomes "True" here, and text that cannot be read is replaced by the default.
  return save_bool(app, section, key, get_bool(app, section, key, default_value));
}

std::int16_t save_int16(const std::string& app, const std::string& section, const std::string& key,
                        std::int16_t value) {
  save_setting(app, section, key, int_text(value));
  return value;
}

std::int16_t get_int16(const std::string& app, const std::string& section, const std::string& key,
                       std::int16_t default_value, std::int16_t min, std::int16_t max) {
  // With an absent key the default takes the same road as a stored number and is clamped too:
  // default 0 with limits 1 and 10 gives 1.
  const std::string t = get_setting(app, section, key, int_text(default_value));
  // The type is named because the two int literals would otherwise conflict with the 16-bit
  // arguments in template deduction.
  return clamp_round<std::int16_t>(t, default_value, min, max, -32768, 32767);
}

std::int16_t get_int16_keep(const std::string& app, const std::string& section, const std::string& key,
                            std::int16_t default_value, std::int16_t min, std::int16_t max) {
  // A stored number outside the limits is overwritten with the clamped one, so the original text
  // is lost.
  return save_int16(app, section, key, get_int16(app, section, key, default_value, min, max));
}

std::int32_t save_long(const std::string& app, const std::string& section, const std::string& key,
                       std::int32_t value) {
  save_setting(app, section, key, int_text(value));
  return value;
}

std::int32_t get_long(const std::string& app, const std::string& section, const std::string& key,
                      std::int32_t default_value, std::int32_t min, std::int32_t max) {
  const std::string t = get_setting(app, section, key, int_text(default_value));
  // The lowest value is written as a difference because 2147483648 does not fit in a 32-bit int.
  return clamp_round<std::int32_t>(t, default_value, min, max, -2147483647 - 1, 2147483647);
}

double save_double(const std::string& app, const std::string& section, const std::string& key, double value) {
  save_setting(app, section, key, general_text(value));
  return value;
}

double get_double(const std::string& app, const std::string& section, const std::string& key,
                  double default_value, double min, double max) {
  const std::string t = get_setting(app, section, key, general_text(default_value));
  double v = 0;
  if (!to_double(t, v)) return default_value;
  // Unlike the integer reads, equal limits switch clamping off, so 0 and 0 mean no limits.
  if (min < max) {
    if (v < min) return min;
    if (v > max) return max;
  }
  return v;
}

double get_double_keep(const std::string& app, const std::string& section, const std::string& key,
                       double default_value, double min, double max) {
  return save_double(app, section, key, get_double(app, section, key, default_value, min, max));
}

}  // namespace qor
