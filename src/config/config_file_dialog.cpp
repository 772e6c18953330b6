/*
 * Runs the save and open dialogs for configuration files, both through one routine that differs
 * only in its mode. The connected instrument's record supplies the suggested name, the family name
 * and the extension. The family name also selects the settings the start folder is read from, and
 * a successful choice writes its folder back there, so the next dialog of that family can open in
 * the same place.
 */
#include "config/config_file_dialog.h"

#include <cstring>

#include "config/settings_names.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "shared/dialogs/gmb.h"
#include "shared/files.h"
#include "shared/folders.h"
#include "shared/settings.h"

namespace qor {

namespace cs = config_settings;

std::string tfile_default_name() {
  std::string name;
  for (char c : tmi_get_text(TMI_FILE_NAME)) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) continue;  // no control character reaches a file name
    // The skip above also keeps a zero byte away from strchr, which would match it as the end of
    // the list. "A/B:1" becomes "A_B_1".
    name += std::strchr("\\/:*?<>|", c) != nullptr ? '_' : c;
  }
  return name;
}

std::string tfile_start_folder(const std::string& family_name) {
  // APPDATA where the environment has one, else the user's configuration folder
  std::string appdata = platform::env_var("APPDATA");
  if (appdata.empty()) appdata = platform::appdata_dir();
  std::string folder =
      get_setting(family_name, cs::SEC_DIRECTORIES, cs::KEY_CONFIGURATION_DIRECTORY, appdata);
  if (!dir_is_writable(folder)) folder = temp_dir();
  return folder;
}

bool tfile_choose(std::int32_t owner, std::int32_t instance, std::int32_t mode, std::string& path) {
  const std::string name = tfile_default_name();
  const std::string family_name = tmi_get_text(TMI_TM_NAME);
  const std::string extension = tmi_get_text(TMI_FILE_EXTENSION);
  std::string filter = "Configurations for " + family_name;
  // The zero byte divides the filter's description from its pattern, so the string must travel
  // with its length and not as a plain C string.
  filter += '\0';
  filter += "*" + extension;
  std::string error_text;
  const std::string chosen =
      file_dialog(owner, instance, mode, filter, tfile_start_folder(family_name), name, error_text, "");
  if (!chosen.empty()) {
    path = chosen;
    save_setting(family_name, cs::SEC_DIRECTORIES, cs::KEY_CONFIGURATION_DIRECTORY, path_dir(path));
    return true;
  }
  if (!error_text.empty()) gmb_box(error_text, "OK", 0, "", "Courier New", 0, 8, 36);
  return false;
}

bool tfile_choose_save(std::int32_t owner, std::int32_t instance, std::string& path) {
  return tfile_choose(owner, instance, FILE_MODE_OUTPUT, path);
}

bool tfile_choose_open(std::int32_t owner, std::int32_t instance, std::string& path) {
  return tfile_choose(owner, instance, FILE_MODE_INPUT, path);
}

}  // namespace qor
