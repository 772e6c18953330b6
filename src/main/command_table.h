#pragma once
// The main window's command table: a row is a code, or a range of codes, and
// its handler. The fixed menus' rows (main/menu_items.h) enter their commands
// here; the window's own controls and the generated Filter and Units menus
// register theirs in frm_main_commands.cpp. main_execute_command looks the
// posted code up here and runs the row.
#include <cstdint>
#include <functional>

namespace qor {

class frm_main;

// Runs the posted code; true for the reconnect code, which stays in the slot.
using CommandHandler = std::function<bool(frm_main& w, std::int32_t code)>;

// A row for the codes first to last. A code that already has a row keeps it
// and the clash is written to standard error.
void command_register(std::int32_t first, std::int32_t last, CommandHandler handler);
void command_register(std::int32_t code, CommandHandler handler);
// The handler whose row holds the code; null when none does.
const CommandHandler* command_find(std::int32_t code);
// Writes "no command for code <n>" to standard error, once per code, so an
// unwired menu item shows while developing.
void command_report_unwired(std::int32_t code);

}  // namespace qor
