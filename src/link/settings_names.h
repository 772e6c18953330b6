#pragma once
// Application, section and key names of the settings of the instrument link
// and records, so that each stored name is spelled once.
namespace qor::link_settings {

// Shared by the program family.
inline constexpr char APP_SHARED[] = "QOR-Shared";
inline constexpr char SEC_SETTINGS[] = "Settings";
inline constexpr char KEY_RELAXED_CPU[] = "Relaxed CPU";

// The port chooser, under the family word (AXO, RUVO, ...).
inline constexpr char SEC_COMMUNICATIONS[] = "Communications";
inline constexpr char KEY_COM_PORT[] = "COM Port";
inline constexpr char KEY_ID[] = "ID";

}  // namespace qor::link_settings
