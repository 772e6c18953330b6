#pragma once
// The save and open dialogs of configuration files: the connected
// instrument's default file name, the family's file filter and the folder of
// the last file chosen for that family.
#include <cstdint>
#include <string>

namespace qor {

// True with path set to the chosen file; false, path unchanged, on cancel or a dialog error
// (the error is shown). owner and instance are the caller's window handles.
bool tfile_choose_save(std::int32_t owner, std::int32_t instance, std::string& path);
bool tfile_choose_open(std::int32_t owner, std::int32_t instance, std::string& path);

// mode: FILE_MODE_OUTPUT (save) or FILE_MODE_INPUT (open), shared/files.h.
bool tfile_choose(std::int32_t owner, std::int32_t instance, std::int32_t mode, std::string& path);
// The record's default file name with every character a file name cannot
// hold (\ / : * ? < > | ") made "_" and control characters dropped.
std::string tfile_default_name();
// The folder the dialogs start in: the family's remembered folder, else the
// user's application-data folder; the temporary folder when that one cannot
// be written to.
std::string tfile_start_folder(const std::string& family_name);

}  // namespace qor
