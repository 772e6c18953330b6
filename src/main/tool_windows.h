#pragma once
// How the main window's commands open the procedures' tool windows: what
// those windows read of the main window (the analog-output prefix, the access
// level, the data folder, the RF state) is handed to them first.
#include <cstdint>

namespace qor {

class frm_main;

void main_install_tool_services(frm_main& w);

// The commands (codes 610, 800, 801, 907, 908, 914 and 1000).
bool main_user_analog_tweak_command(frm_main& w);
bool main_tech_analog_adjust_command(frm_main& w);
bool main_tool_window_command(frm_main& w, void (*show)());

}  // namespace qor
