/*
 * Stores and fetches an instrument's settings through the shared settings calls, commits working
 * parameters to the instrument and tests its firmware version. app() takes the application name
 * from the current record at each call, so a changed record changes where the next setting goes.
 * The touch functions read with a default and write the result back, which records a default that
 * was not stored before.
 */
#include "link/inst_settings.h"

#include "link/axo_commands.h"
#include "link/families.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_commands.h"
#include "link/tmi_record.h"
#include "shared/settings.h"

namespace qor {
namespace {

std::string app() { return tmi_record(-1).regy_keyy; }

}  // namespace

bool tmi_get_bool_setting(const std::string& section, const std::string& key, bool default_value) {
  return get_bool(app(), section, key, default_value);
}

void tmi_save_bool_setting(const std::string& section, const std::string& key, bool value) {
  save_bool(app(), section, key, value);
}

bool tmi_touch_bool_setting(const std::string& section, const std::string& key, bool default_value) {
  const bool v = tmi_get_bool_setting(section, key, default_value);
  tmi_save_bool_setting(section, key, v);
  return v;
}

void tmi_save_int_setting(const std::string& section, const std::string& key, std::int32_t value) {
  save_long(app(), section, key, value);
}

std::string tmi_save_text_setting(const std::string& section, const std::string& key,
                                  const std::string& value) {
  return save_setting(app(), section, key, value);
}

std::string tmi_get_text_setting(const std::string& section, const std::string& key,
                                 const std::string& default_value) {
  const std::string a = app();
  // An empty section, application or key gives empty text here, not default_value.
  if (section.empty() || a.empty() || key.empty()) return {};
  return get_setting(a, section, key, default_value);
}

std::string tmi_touch_text_setting(const std::string& section, const std::string& key,
                                   const std::string& default_value) {
  const std::string v = tmi_get_text_setting(section, key, default_value);
  tmi_save_text_setting(section, key, v);
  return v;
}

void tmi_flash_write(std::int16_t which) {
  const TmiFamily* f = tmi_family(tmi_get_tm_type(which));
  if (!f || !f->flash_write) return;
  // "@@" stores the working parameters in non-volatile memory.
  expect_ok(AXO_COMMIT, AXO_COMMIT_TIMEOUT_MS, 3);
  get_reply2(TMI_VR, RS232_MIN_TIMEOUT);
}

bool tmi_is_old_firmware(std::string& vr) {
  if (vr.empty()) vr = tmi_get_version(TMI_VERSION_MAIN, -1);
  // Texts compare character by character, which agrees with number order only while versions have
  // one digit, a point and three decimals: "3.010" is old, "3.023" is not.
  return vr <= "2.037" || (vr >= "3.000" && vr <= "3.022");
}

}  // namespace qor
