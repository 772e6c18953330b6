#pragma once
// Setting the access level from an access code or from the level remembered
// in an earlier run, and the hidden entry on the main window's big reading.
#include <string>

namespace qor {

// g_access_mode := the level of the matching code of the installation's list,
// or 0 when none matches (which also forgets the remembered level). With
// from_stored the remembered value is compared instead of the code.
void mode_set_from_code(const std::string& code, bool from_stored);
// Applies the remembered level ("QOR-Shared"/"Settings"/"Tech Mode").
void mode_load();
// mode_load, then at technician or calibration-lab level the newer-version
// check; "No" to its question ends the program at once.
void mode_load_and_check_version(const std::string& program_name);
// Asks for a code ("Enter Password") and applies it; false when cancelled,
// with the level unchanged.
bool mode_ask_and_set();

}  // namespace qor
