#pragma once
// Application, section and key names of the settings of the instrument link
// and records, so that each stored name is spelled once; names that other
// subsystems store too come from shared/settings_names.h.
#include "shared/settings_names.h"

namespace qor::link_settings {

// Shared by the program family.
using settings_names::APP_SHARED;
using settings_names::SEC_SETTINGS;
inline constexpr char KEY_RELAXED_CPU[] = "Relaxed CPU";

// The port chooser, under the family word (AXO, RUVO, ...).
inline constexpr char SEC_COMMUNICATIONS[] = "Communications";
inline constexpr char KEY_COM_PORT[] = "COM Port";
inline constexpr char KEY_ID[] = "ID";

}  // namespace qor::link_settings
