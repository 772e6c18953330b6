/*
 * Builds dated log lines and appends them to a text file in the first folder that accepts writing.
 * techlog_append looks for the folder anew for each line, so the log can move if a folder stops
 * being writable, and it turns to a message box when no file can be had.
 */
#include "main/technician_log.h"

#include "platform/desktop.h"
#include "platform/environment.h"
#include "shared/dialogs/gmb.h"
#include "shared/files.h"
#include "shared/folders.h"
#include "shared/gmb_prompt.h"
#include "shared/timing.h"

namespace qor {

std::string techlog_folder() {
  const std::string temp = platform::env_var("TEMP");
  for (const std::string& folder :
       {platform::documents_dir(), platform::my_documents_dir(), temp, platform::system_temp_dir()}) {
    // An empty name means that place is not known here, so it is passed over before the write
    // test.
    if (!folder.empty() && dir_is_writable(folder)) return folder;
  }
  return "";
}

std::string techlog_line(const QDateTime& when, const std::string& summary, const std::string& extra,
                         const std::string& identity) {
  std::string line = datetime_text(when, "T") + " " + summary;
  if (!extra.empty()) line += ", " + extra;
  return line + ", " + identity;
}

bool techlog_append(const std::string& line) {
  const std::string folder = techlog_folder();
  const std::string path = folder.empty() ? "" : platform::path_join(folder, TECHLOG_FILE_NAME);
  const std::int16_t n = path.empty() ? 0 : file_open(path, FILE_MODE_APPEND, false);
  // 0 covers both failures, no folder and no opened file; the message tells them apart by whether
  // the path is empty.
  if (n == 0) {
    // the line is shown so that it is not lost with the file
    gmb_box(std::string("The technician log ") + TECHLOG_FILE_NAME +
                (path.empty() ? " has no writable folder." : " could not be opened:\r\n   " + path) +
                "\r\nThis line was not saved:\r\n" + line,
            "OK", gmb_style_red | gmb_raw_text);
    return false;
  }
  file_print_retry(n, line, true);
  file_close(n);
  platform::beep();
  return true;
}

}  // namespace qor
