#pragma once
// Section and key names of the settings of the configuration reports, checks
// and file dialogs, so that each stored name is spelled once.
namespace qor::config_settings {

// The folder of the last configuration file chosen, under the family name.
inline constexpr char SEC_DIRECTORIES[] = "Directories";
inline constexpr char KEY_CONFIGURATION_DIRECTORY[] = "Configuration Directory";

}  // namespace qor::config_settings
