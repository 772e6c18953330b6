#pragma once
// The technician log "Ruxa.txt": plain 8-bit text, one dated line per entry,
// appended and never read back. The file is opened and closed for each line.
#include <QDateTime>
#include <string>

namespace qor {

inline constexpr const char* TECHLOG_FILE_NAME = "Ruxa.txt";

// The first writable of Documents, My Documents, the folder named by TEMP
// and the system's temporary folder; empty text when none of them is.
std::string techlog_folder();
// "yyyy-MM-ddThh:mm:ss summary[, extra], identity".
std::string techlog_line(const QDateTime& when, const std::string& summary, const std::string& extra,
                         const std::string& identity);
// Appends the line (CR LF) and beeps. Without a writable folder, or when the
// user gives up opening the file, the message box says so and shows the line,
// and false is returned.
bool techlog_append(const std::string& line);

}  // namespace qor
