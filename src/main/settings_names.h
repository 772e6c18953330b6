#pragma once
// Settings names of the main window and data logging. Sections and keys under
// the per-instrument settings name unless an application is given.

namespace qor::main_settings {

// Per-instrument display settings (section "Settings").
inline constexpr const char* kSectionSettings = "Settings";
inline constexpr const char* kKeySecPerScreen = "Sec Per Screen";
inline constexpr const char* kKeyGraphingLimits = "Graphing Limits";
inline constexpr const char* kKeyGraphWithDots = "Graph-with-dots";
inline constexpr const char* kKeyMsPerDisplay = "ms per display";
inline constexpr const char* kKeyDataWordMode = "32-bit-data";
inline constexpr const char* kKeyDegC = "Deg C";
inline constexpr const char* kKeyTorqueLimits = "Torque Limits";

// Data logging, under the settings name given to dtdr_init.
inline constexpr const char* kSectionDirectories = "Directories";
inline constexpr const char* kKeyDataDirectory = "Data Directory";
inline constexpr const char* kSectionDataDir = "DataDir Settings";
inline constexpr const char* kKeySaveBasename = "Save Data Basename";
inline constexpr const char* kKeySaveRate = "Save Rate";
inline constexpr const char* kKeyEventSave = "Event Save";
inline constexpr const char* kKeyLogicIoSave = "Logic I/O Save";
inline constexpr const char* kKeySpecifyFileName = "Specify File Name";

// Firmware upgrade acknowledgements: key "Version:m<main>i<io>r<rotor><port>", value "OK".
inline constexpr const char* kAppFirmwareNotice = "AXO";
inline constexpr const char* kSectionFirmwareNotice = "Info";
inline constexpr const char* kFirmwareNoticeAcknowledged = "OK";

// Access level remembered between runs.
inline constexpr const char* kAppShared = "QOR-Shared";
inline constexpr const char* kKeyTechMode = "Tech Mode";

}  // namespace qor::main_settings
