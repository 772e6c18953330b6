#pragma once
// The settings names the reset tool looks for: every application the program
// family may have written, and every section name it may have used. Each list
// is one text of names, each followed by "|", so the entry after the last name
// is empty; the tool splits them into tables of 51 entries.
namespace qor::reset_settings {

// The eight family words (AXO, RUVO, GEV, K95, K95+, LUT, OSPIR, FELK: the
// family's own settings, and with "-COM<n>" appended the per-instrument ones),
// "QOR-Shared" for the whole family, and "ri-vido", found as "QOR-ri-vido",
// the instrument layer's. The others are the applications of the maker's
// other programs and tools (calibration, production test and loader programs,
// the terminal, the firmware upgrader, the multi-channel logger and a demo).
inline constexpr char APPLICATION_LIST[] =
    "QOR-Launcher|AXO|AXO-Cal|AXO-Production-Test|AXO_Loader|RUVO|RUVO-Cal|RUVO-Production-Test|"
    "RUVO_Loader|GEV|GEV-Cal|K95|K95+|K95-Cal|K95_Loader|LUT|LUT-Cal|OSPIR|FELK|QOR-Terminal|"
    "QOR-Firmware-Upgrade|QOR_Multi_Log|QOR-Demo|QOR-Shared|ri-vido|";

// "Info" and "System Settings" stand in it twice, so a section of either name
// is listed twice. "Demo Window" and "Demo Data" are the sections of the
// maker's demonstration program.
inline constexpr char SECTION_LIST[] =
    "Communications|Directories|Graphing|DataDir Settings|Info|System Settings|Demo Window|Demo Data|"
    "Other Settings|Graphing Settings|Info|Other|SaveData|Print-Settings|Settings|Splash|Splash-v2|"
    "System Settings|Upgrade|User-Input|";

}  // namespace qor::reset_settings
