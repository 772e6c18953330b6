// The rows of the View menu (main/menu_items.h).
#include "config/info_report.h"
#include "link/tmi_record.h"
#include "main/access.h"
#include "main/frm_main.h"
#include "shared/dialogs/gmb.h"

namespace qor {

std::span<const MenuRow> frm_main::main_view_menu_rows() {
  // the ordinary report, or the technical one; the labels keep their command codes only at technician level
  static constexpr MenuCommand report = [](frm_main&, std::int32_t code) {
    std::int16_t flags = code == MN_INFORMATION ? TVC_FLAG_BASIC : TVC_FLAG_BASIC | TVC_FLAG_TECHNICAL;
    if (mode_is_tech()) flags |= TVC_FLAG_TECHNICIAN;
    const std::string report = tvc_info_report(flags, !mode_is_tech());
    gmb_box(report, "OK", 0, tmi_get_text(TMI_UID));
    return false;
  };
  static constexpr MenuRow rows[] = {
      {MN_INFORMATION, "Information...", "F12", LEVELS_EVERY, report},
      {MN_TECHNICAL_INFORMATION, "Technical Information...", "Shift+F12", LEVELS_TECH_OR_LAB, report},
  };
  static_assert(menu_rows_in_place(rows, MENU_BASE_VIEW));
  return rows;
}

}  // namespace qor
