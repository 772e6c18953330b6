#pragma once
// Settings names of the main window and data logging. Sections and keys under
// the per-instrument settings name unless an application is given. Names that
// other subsystems store too come from shared/settings_names.h.
#include "shared/settings_names.h"

namespace qor::main_settings {

// Per-instrument display settings (section "Settings").
using settings_names::SEC_SETTINGS;
inline constexpr char KEY_SEC_PER_SCREEN[] = "Sec Per Screen";
inline constexpr char KEY_GRAPHING_LIMITS[] = "Graphing Limits";
inline constexpr char KEY_GRAPH_WITH_DOTS[] = "Graph-with-dots";
inline constexpr char KEY_MS_PER_DISPLAY[] = "ms per display";
inline constexpr char KEY_DATA_WORD_MODE[] = "32-bit-data";
inline constexpr char KEY_DEG_C[] = "Deg C";
inline constexpr char KEY_TORQUE_LIMITS[] = "Torque Limits";

// Data logging, under the settings name given to dtdr_init.
using settings_names::SEC_DIRECTORIES;
inline constexpr char KEY_DATA_DIRECTORY[] = "Data Directory";
inline constexpr char SEC_DATA_DIR[] = "DataDir Settings";
inline constexpr char KEY_SAVE_BASENAME[] = "Save Data Basename";
inline constexpr char KEY_SAVE_RATE[] = "Save Rate";
inline constexpr char KEY_EVENT_SAVE[] = "Event Save";
inline constexpr char KEY_LOGIC_IO_SAVE[] = "Logic I/O Save";
inline constexpr char KEY_SPECIFY_FILE_NAME[] = "Specify File Name";

// Firmware upgrade acknowledgements: key "Version:m<main>i<io>r<rotor><port>", value "OK".
inline constexpr char APP_FIRMWARE_NOTICE[] = "AXO";
inline constexpr char SEC_FIRMWARE_NOTICE[] = "Info";
inline constexpr char FIRMWARE_NOTICE_ACKNOWLEDGED[] = "OK";

// Access level remembered between runs.
using settings_names::APP_SHARED;
using settings_names::KEY_TECH_MODE;

}  // namespace qor::main_settings
