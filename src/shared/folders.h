#pragma once
// Where the program's files go (write probe, data folder search, temporary
// folder), the program's registration in the shared settings, its version
// text, and the newer-version check against a site's shared software folders.
#include <string>

#include "shared/files.h"

namespace qor {

// True when the probe file ",,,.tmp" holding "1" can be created, written,
// closed and deleted in the folder (trailing "/" and "\" ignored); false for
// an empty name. When false, *error holds the system's reason for the first
// step that failed (no such file or directory for an empty name).
bool dir_is_writable(const std::string& folder, FileError* error = nullptr);
// The preferred folder itself when writable; else the sub-folder (made when
// missing) of the first writable of Documents, My Documents, TMP, TEMP,
// TMPDIR, TEMPDIR and the program's folder; empty text when none is writable.
std::string find_data_dir(const std::string& preferred, const std::string& sub);
// The first of TMP, TEMP, TMPDIR and TEMPDIR that names an existing folder;
// the system's temporary folder when none of them is set; else TEMPDIR's value.
std::string temp_dir();
// Records the program's folder under "<program> Application Path".
void register_app_path();
// major.minor.revision of the running program.
std::string app_version();
// Empty text when there is nothing to report, else the question for the user
// (ending in "Continue Anyway?"). Skipped with "-nonewversioncheck" on the
// command line or QOR_NO_NEW_VERSION_CHECK set.
std::string check_new_version(const std::string& program_name);

}  // namespace qor
