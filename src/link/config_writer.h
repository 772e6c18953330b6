#pragma once
// Configuration download and configuration files.
//
// The configuration text is one line per template parameter, in the form that
// sets the parameter when sent back, followed by its comment; every line ends
// in CR LF. A configuration file is five header lines, an empty line, the
// text and an empty last line.
#include <string>
#include <vector>

namespace qor {

// The configuration text of the most recent download; empty before the first.
const std::string& tmi_last_config();

// Reads every parameter of the family's template from the instrument; the
// result is also kept as the last configuration.
std::string tmi_download_config();
// The lines of one template entry, each ending in CR LF.
std::string tmi_download_template_entry(const std::string& entry);
// One line (with CR LF, or empty): asks the command up to three times while
// the reply begins with "!" or is no value of the parameter (not a number
// where the template holds one, not hexadecimal where the entry's "??" layout
// reads one); such a reply after the third ask gives the bad-reply line. The
// comment is trimmed in place.
std::string tmi_download_param(const std::string& command, const std::string& separator,
                               std::string& comment);

// The five header lines, each ending in CR LF; the date is taken now. A field
// whose read gave up in the identification (InstrumentRecord::unread) is
// "NO REPLY TO <command>" in place of its value: "# UID:<model>-NO REPLY TO
// SN.<shaft>-ID:<address>-<port>".
std::string tmi_config_file_header();
// Writes a configuration file: downloads, then replaces the file only once the
// whole text has been written and closed, and with only_complete only when every
// parameter was answered (a missing file is written all the same). True when
// written; else the file there is as it was, and a failed close or rename puts
// its error and the file's name in *why ("Error 28:No space left on device",
// CR LF, "Unable to close file "..."" or "Unable to replace file "...""); a
// failed open has asked already, and leaves it empty.
bool tmi_save_config_file(const std::string& path, bool only_complete = false, std::string* why = nullptr);
// False when a parameter of the last download got no reply (its line is a
// "# NO REPLY TO" comment) or a reply that is no value of it (a "# BAD REPLY
// TO" comment that does not begin with "!").
bool tmi_last_config_complete();
// The backup: <temporary folder>/QOR-Configurations/<default file name>, kept
// as it was when the download is incomplete. Nothing is asked or written for a
// record that identification did not read whole (InstrumentRecord::complete).
bool tmi_save_default_config();
// The folder of the backup files (empty when there is no temporary folder).
std::string tmi_backup_folder();

// One template entry taken apart: its commands (a range gives several), the
// separator ("==" or empty) and the comment text ("#..." trimmed, or empty).
struct TemplateEntry {
  std::vector<std::string> commands;
  std::string separator;
  std::string comment;
};
TemplateEntry parse_template_entry(const std::string& entry);

// The parameter line for a reply that does not begin with "!" (without CR LF):
// command, separator and reply padded with blanks to 20 characters, then the
// comment; a comment holding "??" shows the reply decoded by the layout after
// "??" in parentheses.
std::string config_param_line(const std::string& command, const std::string& separator,
                              const std::string& reply, const std::string& comment);
// "# BAD REPLY TO <command>:<reply>".
std::string config_bad_reply_line(const std::string& command, const std::string& reply);
// "# NO REPLY TO <command>": the exchange gave up or was skipped.
std::string config_no_reply_line(const std::string& command);
// "NO REPLY TO <command>": a header field in place of a value whose read gave
// up; and whether a field read from a file is one.
std::string config_unread_value(const std::string& command);
bool config_value_unread(const std::string& value);

// 1 / uvpv_per_raw (0 for 0) as the header shows it, 10 wide.
std::string config_raw_per_uvpv_text(double uvpv_per_raw);
// The header from its parts; `stamp` is the date and time as yyyy-MM-ddThh:mm:ss.
std::string config_header_text(const std::string& family_name, const std::string& program_name,
                               const std::string& version, const std::string& vr_reply,
                               const std::string& raw_per_uvpv, const std::string& uid,
                               const std::string& stamp);
// A whole configuration file's text from its header and configuration text.
std::string config_file_text(const std::string& header, const std::string& config_text);

}  // namespace qor
