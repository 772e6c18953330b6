// The rows of the View menu: a menu item posts its menu base plus its index.
#include "config/info_report.h"
#include "link/tmi_record.h"
#include "main/access.h"
#include "main/command_table.h"
#include "main/frm_main.h"
#include "shared/dialogs/gmb.h"

namespace qor {

void frm_main::main_register_view_commands() {
  // 700 the ordinary report, 701 the technical one; codes shown only below technician level
  command_register(MENU_BASE_VIEW + 0, MENU_BASE_VIEW + 1, [](frm_main&, std::int32_t code) {
    std::int16_t flags = code == MENU_BASE_VIEW ? TVC_FLAG_BASIC : TVC_FLAG_BASIC | TVC_FLAG_TECHNICAL;
    if (mode_is_tech()) flags |= TVC_FLAG_TECHNICIAN;
    const std::string report = tvc_info_report(flags, !mode_is_tech());
    gmb_box(report, "OK", 0, tmi_get_text(TMI_UID));
    return false;
  });
}

}  // namespace qor
