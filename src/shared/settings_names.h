#pragma once
// Application, section and key names of the settings of the shared utilities
// and dialogs, so that each stored name is spelled once. A name several
// subsystems store (the shared application, its "Settings" and "Directories"
// sections, the technician mode) stands here only; the subsystems' own headers
// take it from here. One style: APP_, SEC_ and KEY_ before the name.
namespace qor::settings_names {

// Shared by the program family.
inline constexpr char APP_SHARED[] = "QOR-Shared";
// Program registration and the newer-version check.
inline constexpr char SEC_DIRECTORIES[] = "Directories";
inline constexpr char KEY_APP_PATH_SUFFIX[] = " Application Path";  // after the program's file name
inline constexpr char KEY_NEWER_VERSION_DIRECTORY[] = "Newer-Version-Directory";
// The remembered access level.
inline constexpr char SEC_SETTINGS[] = "Settings";
inline constexpr char KEY_TECH_MODE[] = "Tech Mode";
// The splash screen's display time.
inline constexpr char SEC_SPLASH[] = "Splash";
inline constexpr char KEY_SPLASH_DISPLAY_MS[] = "Display-Time-ms";

}  // namespace qor::settings_names
