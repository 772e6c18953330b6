#pragma once
// A settings store as the main program leaves it, written through its own
// settings wrappers and names: an AXO instrument on ports 3 and 17, the
// family's port choice and firmware notice, the shared sections, the
// instrument layer's technician settings (in lower case), and two sections
// under the other spellings of their applications.
#include <string>
#include <vector>

#include "link/settings_names.h"
#include "main/settings_names.h"
#include "shared/settings.h"
#include "shared/settings_names.h"

namespace qor::test {

inline void store_instrument_on_port(int port) {
  namespace ms = main_settings;
  const std::string app = "AXO-COM" + std::to_string(port);
  save_double(app, ms::SEC_SETTINGS, ms::KEY_SEC_PER_SCREEN, 10);
  save_setting(app, ms::SEC_DIRECTORIES, ms::KEY_DATA_DIRECTORY, "/data/axo");
  save_setting(app, ms::SEC_DATA_DIR, ms::KEY_SAVE_BASENAME, "run");
}

inline void store_main_program_settings() {
  namespace ms = main_settings;
  namespace ls = link_settings;
  namespace sn = settings_names;
  store_instrument_on_port(3);
  save_bool("AXO-COM17", ms::SEC_SETTINGS, ms::KEY_DEG_C, true);
  save_int16("AXO", ls::SEC_COMMUNICATIONS, ls::KEY_COM_PORT, 3);
  save_setting(ms::APP_FIRMWARE_NOTICE, ms::SEC_FIRMWARE_NOTICE, "Version:m2.100i1.0r1.03",
               ms::FIRMWARE_NOTICE_ACKNOWLEDGED);
  save_bool(sn::APP_SHARED, sn::SEC_SETTINGS, sn::KEY_TECH_MODE, false);
  save_bool(ls::APP_SHARED, ls::SEC_SETTINGS, ls::KEY_RELAXED_CPU, true);
  save_int16(sn::APP_SHARED, sn::SEC_SPLASH, sn::KEY_SPLASH_DISPLAY_MS, 2000);
  save_setting(sn::APP_SHARED, sn::SEC_DIRECTORIES, sn::KEY_NEWER_VERSION_DIRECTORY, "/opt/qor");
  save_int16("qor-ri-vido", "settings", "Noise-Test-Reps", 3);
  // an older installation's spellings
  save_setting("qor_shared", "Settings", "Tech Mode", "0");
  save_setting("axo-loader", "Settings", "Last File", "a.cfg");
  // never probed: a "-COM" form of a variant, and ports outside 0 to 32
  save_setting("QOR-AXO-COM3", "Settings", "x", "1");
  save_setting("AXO-COM33", "Settings", "x", "1");
  save_setting("AXO-COM017", "Settings", "x", "1");
}

// What a probe of that store lists, in order.
inline std::vector<std::string> main_program_boxes() {
  return {"AXO/Communications",  // the family's own application
          "AXO/Info",
          "AXO/Info",  // "Info" stands twice in the section list
          "AXO-COM3/Directories",
          "AXO-COM3/DataDir Settings",
          "AXO-COM3/Settings",
          "AXO-COM17/Settings",
          "AXO-Loader/Settings",
          "QOR-Shared/Directories",
          "QOR-Shared/Settings",
          "QOR_Shared/Settings",
          "QOR-Shared/Splash",
          "QOR-ri-vido/Settings"};
}

}  // namespace qor::test
