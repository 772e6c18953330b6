// Menus by access level, password protection, firmware notices and the
// rotor/stator shaft-number check.
#include <QMenu>

#include "config/firmware_check.h"
#include "link/axo_window.h"
#include "link/constants.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "main/access.h"
#include "main/frm_main.h"
#include "main/settings_names.h"
#include "platform/prompts.h"
#include "platform/settings_store.h"
#include "platform/text_qt.h"
#include "shared/convconst.h"
#include "shared/dialogs/gmb.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/text.h"
#include "shared/units.h"

namespace qor {

namespace ms = main_settings;

namespace {

constexpr std::int32_t kStyleRed = 16;

std::int16_t notice(const std::string& text, const std::string& buttons) {
  return gmb_box(text, buttons, kStyleRed, "", "Courier New", 0, 8, 36);
}

std::string version_whole(std::int32_t id) { return int_text(clng(val(tmi_get_version(id)))); }

double version_number(std::int32_t id) { return val(tmi_get_version(id)); }

// "Load Scaling Active" is switched either way at the full level; a technician only switches it on.
bool load_scaling_allowed(bool ticked) { return mode_is_full() || (mode_is_tech() && !ticked); }

}  // namespace

void frm_main::main_apply_mode_menus() {
  filter_base_frequency = (misc_flags & 8) != 0 ? 20000 : 3327.62079824;
  const bool eng = mode_is_engineering();
  const bool tech = mode_is_tech();
  for (int i = 0; i < kFilterMenuItems; ++i) {
    const double f = i == 0 ? filter_base_frequency : 20000 / qor_shft2steps(i);
    std::string caption;
    bool visible = true;
    if (eng) {
      caption = format_pattern(f, "0.0000 Hz") + ":" + int_text(i);
    } else if (tech) {
      caption = format_pattern(f, "0.0000 Hz");
    } else {
      caption = i == 0 ? "3000 Hz" : general_text(rto125(f)) + " Hz";
      visible = i != 12;
    }
    set_menu_caption(mn_filter[i], caption);
    mn_filter[i]->setVisible(visible);
    if (menu_ticked(mn_filter[i])) menus.mnu_filter->setTitle(platform::to_qstring("Filter:" + caption));
  }

  const std::int16_t units = units_count(0);
  for (std::int16_t i = 0; i < units; ++i) {
    // only a missing item is made here; which units show is the units menu's own refresh
    if (static_cast<std::size_t>(i) >= mn_units.size()) ensure_units_item(static_cast<std::size_t>(i));
    std::string caption = units_name(i, 0);
    if (tech) caption += "  " + format_pattern(units_factor(i, 0), "0.00000");
    set_menu_caption(mn_units[i], caption);
  }

  const bool t = tech || mode_is_cal_lab();
  for (std::int16_t i = std::max<std::int16_t>(0, units - 2); i < units; ++i) mn_units[i]->setVisible(t);

  main_apply_menu_levels();
  QAction* load_scaling = menu_item(MN_LOAD_SCALING);
  load_scaling->setEnabled(load_scaling_allowed(menu_ticked(load_scaling)));
  set_menu_ticked(menu_item(MN_DISABLE_STATOR_CAL), (misc_flags & 16) != 0);
  set_menu_ticked(menu_item(MN_RELAX_CPU), rs232_get_relaxed_cpu());
  set_menu_ticked(menu_item(MN_20KHZ_FILTER), (misc_flags & 8) != 0);
  set_menu_ticked(menu_item(MN_LOP_3_BITS), (misc_flags & 4) != 0);

  std::int32_t keep = -1;
  main_set_data_word_format(keep);
}

void frm_main::main_apply_menu_levels() {
  for (const FixedMenu& m : main_fixed_menus()) {
    const std::span<const MenuRow> rows = m.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const MenuRow& row = rows[i];
      const bool firmware = row.main_firmware_above == 0 || tmi_firmware_above(row.main_firmware_above);
      menus.actions.at(main_fixed_row_key(m, i))
          ->setVisible(menu_levels_show(row.levels, g_access_mode) && firmware);
    }
  }
}

void frm_main::main_apply_password_protect_menus() {
  const bool is_protected = axo_password_protected();
  const auto set_enabled_unless_separator = [](QAction* item, bool enabled) {
    if (menu_caption(item) != "-") item->setEnabled(enabled);
  };
  for (QMenu* menu : {menus.mnu_edit, menus.mnu_cal_lab, menus.mnu_filter, menus.mnu_units}) {
    for (QAction* item : menu->actions()) set_enabled_unless_separator(item, !is_protected);
  }
  // unprotected, the load-scaling item still keeps to its level
  QAction* load_scaling = menu_item(MN_LOAD_SCALING);
  if (!is_protected) load_scaling->setEnabled(load_scaling_allowed(menu_ticked(load_scaling)));
  // the password items stay usable: they are the way out of the protection
  QAction* protect = menu_item(MN_PASSWORD_PROTECT);
  QAction* change = menu_item(MN_PASSWORD_CHANGE);
  set_menu_caption(protect, is_protected ? "Password Unprotect..." : "Password Protect...");
  for (QAction* item : menus.mnu_file->actions()) {
    if (item != protect && item != change) set_enabled_unless_separator(item, !is_protected);
  }
}

std::string frm_main::main_query_firmware_versions(const std::string& bus_address) {
  if (!bus_address.empty()) rs232_set_id(bus_address);
  const std::string reply = axo_read_versions_settled(last_vr_reply);
  if (reply.empty()) return "No-REPLY to \"VR\"";
  PieceArray parts(21);
  if (split_by_delims(reply, "|i|m|r", parts) == 4) {
    bool whole = true;
    for (int i = 1; i <= 3; ++i) {
      std::int16_t value = 0, next = 0;
      whole = whole && parse_int16_all(parts[i], value, next);
    }
    if (whole) return "";
  }
  return "\"" + reply + "\"";
}

void frm_main::main_check_firmware_versions(bool force) {
  const bool tech_or_lab = mode_is_tech() || mode_is_cal_lab();
  if (main_query_firmware_versions("").empty()) {
    const std::string upgrade = tech_or_lab ? tcc_check_firmware() : std::string();
    const std::string key = "Version:m" + version_whole(TMI_VERSION_MAIN) + "i" +
                            version_whole(TMI_VERSION_IO) + "r" + version_whole(TMI_VERSION_ROTOR) +
                            rs232_port_name_safe();
    const std::string stored =
        platform::settings_get(ms::APP_FIRMWARE_NOTICE, ms::SEC_FIRMWARE_NOTICE, key, "");
    if (!upgrade.empty() && (stored.empty() || force)) {
      const std::string text = "The firmware on this torque meter should be upgraded:\r\n" + upgrade +
                               "Please contact the manufacturer for upgrade information.";
      if (notice(text, "Continue Anyway|?!Exit") == 1) platform::end_program_now(1);
      platform::settings_save(ms::APP_FIRMWARE_NOTICE, ms::SEC_FIRMWARE_NOTICE, key,
                              ms::FIRMWARE_NOTICE_ACKNOWLEDGED);
    }
    if (tech_or_lab && !do_not_use_shown) {
      const double main_version = version_number(TMI_VERSION_MAIN);
      if (main_version == 121) {
        notice("DO NOT USE THIS VERSION OF THE STATOR FIRMWARE\r\nUPGRADE main FIRMWARE VERSION FROM 121",
               "OK");
        do_not_use_shown = true;
      }
      if (main_version > 144 && main_version < 149) {
        notice(
            "DO NOT USE THIS VERSION OF THE STATOR FIRMWARE\r\nUPGRADE main FIRMWARE VERSION TO AT LEAST 149",
            "OK");
        do_not_use_shown = true;
      }
      if (version_number(TMI_VERSION_IO) == 70) {
        notice("DO NOT USE THIS VERSION OF THE I/O FIRMWARE\r\nUPGRADE io FIRMWARE VERSION FROM 70", "OK");
        do_not_use_shown = true;
      }
    }
  }
  setWindowTitle(platform::to_qstring(tmi_status_line(mode_is_tech())));
  const std::int16_t fl = axo_read_filter_index();
  if (fl >= 0 && fl <= 14) {
    menus.mnu_filter->setTitle(platform::to_qstring("Filter:" + menu_caption(mn_filter[fl])));
  }
}

std::string frm_main::main_check_shaft_numbers() {
  if (!tmi_firmware_above(82)) return "";
  const AxoShaftNumbers shafts = axo_read_shaft_numbers();
  const std::int32_t rotor = shafts.rotor;
  const std::int32_t stator = shafts.stator;
  const std::string text = "\r\nSHAFT:" + int_text(stator) + "  RTR:" + int_text(rotor);
  if ((mode_is_tech() && rotor < 5) || stator < 5 || shaft_continue_anyway || rotor == stator) return text;

  const std::string contact = "Please contact the manufacturer for help resolving the issue.";
  std::string question = "The shaft number of the rotor (" + int_text(rotor) +
                         ") does not\r\nmatch the shaft number " + "on the stator (" + int_text(stator) + ")";
  if (rotor == 3) {
    question +=
        "\r\n\r\nTry increasing / decreasing the spacing between the Stator and Rotor antennas.\r\n"
        "   (The rotor isn't powered, or\r\n"
        "    the rotor is unable to communicate with the stator, or\r\n"
        "    the rotor signal coil may have a problem, et al.)\r\n"
        "If that doesn't work, there may be a physical hardware problem.\r\n" +
        contact;
  } else if (rotor == 2) {
    question += "\r\n\r\nThe flash memory of the rotor electronics appears to be corrupt.\r\n" + contact;
  } else if (rotor >= 6) {
    question +=
        "\r\n\r\nThis rotor doesn't seem to match this stator.\r\n"
        "If you have more than one torque meter of this kind,\r\n"
        "   try this stator with another one of your rotors.\r\n"
        "If that doesn't resolve the issue, please contact the manufacturer.";
  }
  if (notice(question, "Exit Program|Continue Anyway") == 0) platform::end_program_now(1);
  shaft_continue_anyway = true;
  return text;
}

}  // namespace qor
