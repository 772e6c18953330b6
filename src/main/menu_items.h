#pragma once
// The main window's menu items as rows. Each fixed menu is a table of rows in
// its group's command file (frm_main_cmd_*.cpp): one row per item with its
// id, caption, shortcut, the access levels that show it and its command.
// create_menus builds the actions from the rows, main_apply_menu_levels shows
// them by level (each row's action found by its id), and the command table
// runs a row's command for its id.
//
// An item's id is the code it posts: its menu's base plus its place in the
// menu, separators counted. A table whose rows are out of place fails to build.
#include <cstddef>
#include <cstdint>
#include <span>

#include "main/access.h"

namespace qor {

class frm_main;

// Menu bases of the command codes.
enum : std::int32_t {
  MENU_BASE_FILE = 500,
  MENU_BASE_EDIT = 600,
  MENU_BASE_VIEW = 700,
  MENU_BASE_TECHNICIAN = 800,
  MENU_BASE_MISC = 900,
  MENU_BASE_RF = 1000,
  MENU_BASE_CAL_LAB = 1100,
  MENU_BASE_FILTER = 1600,
  MENU_BASE_UNITS = 1800,
};

// The Filter menu's items are the instrument's filter settings 0 to 14; the
// Units menu is built from the units tables and has at most this many items.
inline constexpr std::int32_t kFilterMenuItems = 15;
inline constexpr std::int32_t kUnitsMenuItems = 26;

enum MenuItemId : std::int32_t {
  MN_SEPARATOR = 0,

  MN_SAVE_CONFIGURATION = 500,
  MN_LOAD_CONFIGURATION = 501,
  MN_SAVE_NON_VOLATILE = 503,
  MN_CHANGE_PORT = 505,
  MN_CHANGE_BUS_ID = 506,
  MN_DATA_DIRECTORY = 508,
  MN_PASSWORD_PROTECT = 510,
  MN_PASSWORD_CHANGE = 511,

  MN_CALIBRATION_SETUP = 600,
  MN_ZERO_ADJUSTMENT = 602,
  MN_POSITIVE_ADJUSTMENT = 603,
  MN_NEGATIVE_ADJUSTMENT = 604,
  MN_POSITIVE_SHUNT = 605,
  MN_NEGATIVE_SHUNT = 606,
  MN_BOTH_SHUNTS = 607,
  MN_LOAD_SCALING = 608,
  MN_ANALOG_TWEAK = 610,
  MN_ANALOG_SETUP = 611,
  MN_TORQUE_LIMITS = 613,

  MN_INFORMATION = 700,
  MN_TECHNICAL_INFORMATION = 701,

  MN_TECH_ANALOG_ADJUSTMENT = 800,
  MN_ANALOG_LINEARITY = 801,
  MN_RESET_FLASH = 803,
  MN_TECH_IDENTITY = 805,
  MN_TECH_SHAFT_NUMBER = 806,
  MN_TECH_CAL = 808,
  MN_TECH_ZERO = 809,
  MN_TECH_POS = 810,
  MN_TECH_NEG = 811,
  MN_TECH_GET_SHUNT = 812,
  MN_TWEAK_POSITIVE = 813,
  MN_TWEAK_NEGATIVE = 814,
  MN_MISC_FLAGS = 816,

  MN_DATA_WORD = 900,
  MN_SEND_MESSAGE = 901,
  MN_NOISE_RRC = 902,
  MN_NOISE_LBFIN = 903,
  MN_NOISE_EXTENDED = 904,
  MN_NOISE_FILTERED = 905,
  MN_NOISE_FILTERED_X10 = 906,
  MN_HISTOGRAM = 907,
  MN_HISTOGRAMX = 908,
  MN_CHECK_CONFIGURATION = 909,
  MN_OVERLOAD_2X = 910,
  MN_RESET_MAXMIN = 912,
  MN_485_TERMINATION = 913,
  MN_INPUT_ACTIONS = 914,
  MN_DISABLE_STATOR_CAL = 916,
  MN_RELAX_CPU = 917,
  MN_20KHZ_FILTER = 918,
  MN_LOP_3_BITS = 919,
  MN_SPREAD_TEST = 921,
  MN_SPREAD_TEST_X10 = 922,

  MN_TUNE_SIGNAL = 1000,
  MN_SQUARE_WAVE = 1002,
  MN_FIX_ROTOR_DATA = 1003,
  MN_POWER_FROM_DUTY = 1005,
  MN_SAVE_RUXA = 1006,

  MN_ZERO_TEMP_COMPENSATION = 1100,
  MN_SPAN_TEMP_COMPENSATION = 1101,
  MN_LAB_POSITIVE_SHUNT = 1103,
  MN_LAB_NEGATIVE_SHUNT = 1104,
  MN_LAB_IDENTITY = 1106,
  MN_LAB_SHAFT_NUMBER = 1107,
};

// The access bits of a row: the item shows when the level has any of them.
inline constexpr std::int32_t LEVELS_EVERY = -1;  // also the ordinary user's level 0
inline constexpr std::int32_t LEVELS_RAISED = ACCESS_ANY | ACCESS_TECH | ACCESS_CAL_LAB;
inline constexpr std::int32_t LEVELS_TECH_OR_LAB = ACCESS_TECH | ACCESS_CAL_LAB;
inline constexpr std::int32_t LEVELS_FULL_OR_ENGINEERING = ACCESS_FULL | ACCESS_ENGINEERING;

// Runs the item's command; true for the reconnect code, which stays in the slot.
using MenuCommand = bool (*)(frm_main& w, std::int32_t code);

struct MenuRow {
  std::int32_t id;       // the code the item posts; MN_SEPARATOR for a separator
  const char* caption;   // "-" for a separator
  const char* shortcut;  // key sequence text, null for none
  std::int32_t levels;   // LEVELS_EVERY or access bits
  MenuCommand command;   // null for a separator
  // shown only while the main firmware is above this version; 0 for every version
  std::int32_t main_firmware_above = 0;
};

constexpr MenuRow menu_separator(std::int32_t levels = LEVELS_EVERY, std::int32_t main_firmware_above = 0) {
  return {MN_SEPARATOR, "-", nullptr, levels, nullptr, main_firmware_above};
}

// Whether every row of a menu stands at its code's place: id = base + place.
template <std::size_t N>
constexpr bool menu_rows_in_place(const MenuRow (&rows)[N], std::int32_t base) {
  for (std::size_t i = 0; i < N; ++i) {
    if ((rows[i].id == MN_SEPARATOR) != (rows[i].command == nullptr)) return false;
    if (rows[i].id != MN_SEPARATOR && rows[i].id != base + static_cast<std::int32_t>(i)) return false;
  }
  return true;
}

// Whether an access level shows a row's levels.
constexpr bool menu_levels_show(std::int32_t levels, std::int32_t access_mode) {
  return levels == LEVELS_EVERY || (levels & access_mode) != 0;
}

}  // namespace qor
