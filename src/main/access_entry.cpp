/*
 * Turns an access code, remembered or typed, into the mask in g_access_mode through
 * mode_set_from_code, and at start-up applies the remembered level before the version check that
 * depends on it.
 */
#include "main/access_entry.h"

#include "main/access.h"
#include "main/settings_names.h"
#include "platform/prompts.h"
#include "shared/access_code.h"
#include "shared/dialogs/gmb.h"
#include "shared/dialogs/password.h"
#include "shared/folders.h"
#include "shared/settings.h"

namespace qor {

namespace ms = main_settings;

void mode_set_from_code(const std::string& code, bool from_stored) {
  g_access_mode = tech_mode_gate(code, from_stored, " ", access_code_list(" "), kAccessLevels);
}

void mode_load() {
  const std::string remembered = get_setting(ms::APP_SHARED, ms::SEC_SETTINGS, ms::KEY_TECH_MODE, "NONE");
  mode_set_from_code(remembered, true);
}

void mode_load_and_check_version(const std::string& program_name) {
  mode_load();
  // Of the levels 31, 30, 20, 24 and 16, only 16 contains neither 4 nor 8 and so skips the check.
  if (!mode_is_tech() && !mode_is_cal_lab()) return;
  const std::string question = check_new_version(program_name);
  if (question.empty()) return;
  if (gmb_box(question, "Yes|No", 48, "", "Courier New", 0, 8, 36) == 1) platform::end_program_now(0);
}

bool mode_ask_and_set() {
  std::string code;
  if (!pwd_ask_one(code, "Enter Password")) return false;
  mode_set_from_code(code, false);
  // True means that a code was entered, not that it matched.
  return true;
}

}  // namespace qor
