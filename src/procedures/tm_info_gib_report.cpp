// The report header and the report log of the procedures.
#include "link/noise.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "procedures/tm_info_gib.h"
#include "shared/dialogs/gmb.h"
#include "shared/files.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"

namespace qor {

// Builds the instrument's header line and puts procedure reports in the noise log, with or without
// showing them. tig_show_and_log_report works through tig_log_report, which hands back both the
// outcome and the path, so the box can name the file that was written.
std::string tig_report_header() {
  return "Torquemeter:" + tmi_get_text(TMI_UID) +
         "   Full Scale=" + format_number(tmi_get_number(TMI_FS_UVPV), 8, -2, false, " ") + sym_uvpv_sp();
}

bool tig_log_report(const std::string& text, const std::string& prefix, std::string& path) {
  const bool written = tmi_append_noise_log(text, prefix).empty();
  // with no writable folder the writer is never reached and remembers an older file
  const std::string dir = tmi_noise_dir();
  // A path comes back after a failed write too, built from the folder and the expected file name,
  // so a caller can name the file. It is empty only without a folder.
  path = written       ? last_error_log_file()
         : dir.empty() ? std::string()
                       : platform::path_join(dir, prefix + lcase(tmi_get_text(TMI_TM_NAME)) + ".txt");
  return written;
}

std::int16_t tig_show_and_log_report(const std::string& text, const std::string& buttons, bool warn,
                                     const std::string& title, const std::string& prefix, bool note) {
  std::string path;
  const bool written = tig_log_report(text, prefix, path);
  std::string list = buttons;
  if (note) {
    // The note goes into the first caption, before the first '|', so the button indexes stay as
    // the caller knows them.
    const std::size_t at = list.find('|');
    list.insert(at == std::string::npos ? list.size() : at,
                "(data recorded in " + (written ? path : std::string("?")) + ")");
  }
  return gmb_box(text, list, warn ? gmb_style_yellow : 0, title, "Courier New", 0, 8, 36);
}

}  // namespace qor
