#pragma once
// Settings of one instrument on one port (application: the record's
// regy_keyy, e.g. "AXO-COM3"), the commit to non-volatile memory, and the
// old-firmware test.
#include <cstdint>
#include <string>

namespace qor {

bool tmi_get_bool_setting(const std::string& section, const std::string& key, bool default_value);
void tmi_save_bool_setting(const std::string& section, const std::string& key, bool value);
bool tmi_touch_bool_setting(const std::string& section, const std::string& key, bool default_value);
void tmi_save_int_setting(const std::string& section, const std::string& key, std::int32_t value);
std::string tmi_save_text_setting(const std::string& section, const std::string& key,
                                  const std::string& value);
std::string tmi_get_text_setting(const std::string& section, const std::string& key,
                                 const std::string& default_value);
std::string tmi_touch_text_setting(const std::string& section, const std::string& key,
                                   const std::string& default_value);

// "@@" (expect_ok, 1000 ms, 3 tries) then one "VR" for RUVO, AXO, LUT, OSPIR
// and K95+; nothing for the other families.
void tmi_flash_write(std::int16_t which = -1);
// An empty vr is first set to the record's main version. True when vr is at
// most "2.037" or from "3.000" to "3.022", compared as texts.
bool tmi_is_old_firmware(std::string& vr);

}  // namespace qor
