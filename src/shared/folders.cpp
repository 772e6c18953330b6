/*
 * Finds folders the program can write to and compares its version with the one in a shared
 * software folder. Whether a folder is writable is settled by really creating, writing, closing
 * and deleting a probe file through the numbered file calls, and find_data_dir tries its
 * candidates with that probe. check_new_version takes its folder list from the shared settings and
 * writes back the one folder where it could read a version marker, so one call narrows the search
 * of the next.
 */
#include "shared/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/environment.h"
#include "platform/text_qt.h"
#include "shared/files.h"
#include "shared/runtime.h"
#include "shared/settings.h"
#include "shared/settings_names.h"
#include "shared/text.h"

namespace qor {
namespace {

namespace names = settings_names;

// Site configuration: the shared software folder, and other names of the same
// share that are rewritten to it.
const char* const k_default_version_dirs = "/srv/qor-software";
struct Alias {
  const char* alias;
  const char* canonical;
};
// Applied in this order to the whole list, without regard to case, so a later pair also sees what
// an earlier one put in.
const Alias k_share_aliases[] = {
    {"/mnt/qor-software", "/srv/qor-software"},
    {"//qor-fs/software", "/srv/qor-software"},
};

// "/data//" becomes "/data" and "/" becomes empty text; adding "/" and a name to the result still
// gives a path in the root folder.
std::string strip_trailing_separators(std::string s) {
  while (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
  return s;
}

bool is_dir(const std::string& path) {
  // The error_code form gives false for a path that cannot be examined, where the other form would
  // throw.
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

// Every occurrence of find, matched without regard to case, replaced.
std::string replace_ignoring_case(const std::string& text, const std::string& find,
                                  const std::string& replacement) {
  if (find.empty()) return text;
  // Positions found in the lowered copy are used on the original text, so lcase has to keep the
  // length.
  const std::string lower_text = lcase(text);
  const std::string lower_find = lcase(find);
  std::string out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = lower_text.find(lower_find, from);
    if (at == std::string::npos) break;
    out += text.substr(from, at - from) + replacement;
    // Continues behind the match in the source text. The replacement is not searched again, so one
    // that contains the searched name cannot loop.
    from = at + find.size();
  }
  return out + text.substr(from);
}

bool command_line_has(const std::string& option) {
  // Qt can give the arguments only while an application object exists.
  if (!QCoreApplication::instance()) return false;
  QStringList args = QCoreApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();  // the program itself
  // Searches the arguments joined by blanks, so an option is also found inside a longer argument.
  return platform::from_qstring(args.join(' ')).find(option) != std::string::npos;
}

// The first file whose name starts with "version", in name order; empty when
// there is none or the folder cannot be read.
std::string first_version_marker(const std::string& folder) {
  if (!is_dir(folder)) return {};
  const QStringList found = QDir(platform::to_qstring(folder)).entryList(QDir::Files, QDir::Name);
  for (const QString& name : found) {
    const std::string n = platform::from_qstring(name);
    // rfind limited to position 0 is a test for the prefix, and it respects case.
    if (n.rfind("version", 0) == 0) return n;
  }
  return {};
}

}  // namespace

bool dir_is_writable(const std::string& folder, FileError* error) {
  // Stands for an empty folder name, where no step runs; otherwise the first failing step replaces
  // it.
  FileError why{ENOENT, std::strerror(ENOENT)};
  bool writable = false;
  if (!folder.empty()) {
    const std::string probe = strip_trailing_separators(folder) + "/,,,.tmp";
    const std::int16_t n = file_open_raw(probe, FILE_MODE_OUTPUT, &why);
    if (n != 0) {
      FileError close_error;
      const bool written = file_print(n, "1", true, &why);
      // Closed even after a failed write, which frees the file number, and the delete below is
      // tried either way so that no probe stays behind.
      const bool closed = file_close(n, &close_error);
      // A close error counts only if the write succeeded, so the first failure is the one
      // reported.
      if (written && !closed) why = close_error;
      errno = 0;
      const bool deleted = file_kill(probe);
      // Read straight after the delete, before another call can change errno; file_kill itself
      // gives only true or false.
      const int e = errno ? errno : EIO;
      if (written && closed && !deleted) why = FileError{e, std::strerror(e)};
      writable = written && closed && deleted;
    }
  }
  if (!writable && error) *error = why;
  return writable;
}

std::string find_data_dir(const std::string& preferred, const std::string& sub) {
  // The preferred folder is used as it is; sub is added only to a fallback folder.
  if (dir_is_writable(preferred)) return strip_trailing_separators(preferred);
  const std::vector<std::string> candidates = {
      platform::documents_dir(), platform::my_documents_dir(), platform::env_var("TMP"),
      platform::env_var("TEMP"), platform::env_var("TMPDIR"),  platform::env_var("TEMPDIR"),
      platform::program_dir(),
  };
  for (const std::string& candidate : candidates) {
    if (!dir_is_writable(candidate)) continue;
    std::string result = strip_trailing_separators(candidate);
    if (!sub.empty()) {
      result += "/" + sub;
      std::error_code ec;
      // Makes one level only, which is enough because the parent has just passed the probe.
      if (!is_dir(result)) std::filesystem::create_directory(result, ec);
    }
    return strip_trailing_separators(result);
  }
  return {};
}

std::string temp_dir() {
  std::string value;
  bool any_set = false;
  for (const char* name : {"TMP", "TEMP", "TMPDIR", "TEMPDIR"}) {
    value = platform::env_var(name);
    if (is_dir(value)) return value;
    // Remembers that a variable had text even if it names no folder; that alone rules out the
    // system's folder below.
    any_set = any_set || !value.empty();
  }
  // a desktop session usually sets none of them
  if (!any_set) return platform::system_temp_dir();
  // Reached when something was set but nothing names a folder; value still holds the loop's last
  // reading, TEMPDIR's.
  return value;
}

void register_app_path() {
  const std::string program = platform::program_name();
  save_setting(names::APP_SHARED, names::SEC_DIRECTORIES, program + names::KEY_APP_PATH_SUFFIX,
               platform::program_dir());
  // Removes the entry under the bare program name, leaving the one with the suffix.
  delete_setting(names::APP_SHARED, names::SEC_DIRECTORIES, program);
}

std::string app_version() {
  return std::to_string(platform::program_version_major()) + "." +
         std::to_string(platform::program_version_minor()) + "." +
         std::to_string(platform::program_version_revision());
}

std::string check_new_version(const std::string& program_name) {
  if (command_line_has("-nonewversioncheck") || !platform::env_var("QOR_NO_NEW_VERSION_CHECK").empty()) {
    return {};
  }
  // Folder names keep their case: the file system tells "Software" from "software".
  std::string list = get_setting_or_init(names::APP_SHARED, names::SEC_DIRECTORIES,
                                         names::KEY_NEWER_VERSION_DIRECTORY, k_default_version_dirs, false);
  for (const Alias& a : k_share_aliases) list = replace_ignoring_case(list, a.alias, a.canonical);
  PieceArray folders(11);
  const std::int32_t n = split(list, "?", folders);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::string folder = strip_trailing_separators(folders[static_cast<std::size_t>(i)]);
    if (folder.empty()) continue;  // names no folder
    const std::string latest = folder + "/" + program_name + "/latest";
    const std::string name = first_version_marker(latest);
    // "version" has 7 characters, so at least two must follow: "version5" is passed over,
    // "version5.2" gives "5.2".
    if (name.size() < 9) continue;
    const std::string rest = name.substr(7);
    PieceArray parts(4);
    const std::int32_t count = split(rest, ".", parts);
    // Ends the whole search, so later folders are not tried once a marker cannot be read.
    if (count < 2 || !is_numeric(parts[0]) || !is_numeric(parts[1])) return "Unable to parse " + rest;
    // Replaces the list by this folder before the comparison, so it is kept whether or not the
    // versions agree.
    save_setting(names::APP_SHARED, names::SEC_DIRECTORIES, names::KEY_NEWER_VERSION_DIRECTORY, folder);
    // Compares as numbers, so "05" equals 5, and looks at the first two parts only. An older
    // version in the folder raises the question just as a newer one does.
    if (cdbl(parts[0]) == platform::program_version_major() &&
        cdbl(parts[1]) == platform::program_version_minor()) {
      return {};
    }
    const std::string crlf = "\r\n";
    return "This version of " + program_name + crlf + "    " + app_version() + crlf +
           "is not the same as version" + crlf + "    " + rest + ".0" + crlf + "which is in the directory" +
           crlf + "    " + latest + crlf + "Continue Anyway?";
  }
  // No folder held a usable marker, which counts as nothing to report.
  return {};
}

}  // namespace qor
