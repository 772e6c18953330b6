/*
 * Downloads an instrument's configuration and saves it as a file that can be loaded again. The
 * family's template is split into entries, each entry into commands and a comment, and each
 * command is asked and becomes one line holding a value or, after a failure, a "#" line that no
 * load sends back. The joined text is kept as the last download, and a shared flag records whether
 * a value went unread. Saving opens a temporary file, runs the download, puts the identity header
 * in front, and renames the file over the target once it is closed.
 */
#include "link/config_writer.h"

#include <QDateTime>
#include <filesystem>

#include "link/config_templates.h"
#include "link/connect.h"
#include "link/families.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "platform/prompts.h"
#include "shared/files.h"
#include "shared/folders.h"
#include "shared/hexcodec.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"
#include "shared/text.h"
#include "shared/timing.h"

namespace qor {

namespace {

constexpr std::size_t k_value_column = 20;  // comments start here unless the value is longer
constexpr double k_param_timeout_ms = 200;
constexpr int k_param_asks = 3;
// The longest template, LUT with its speed and power blocks, has 109 entries, a range counting as
// one.
constexpr std::size_t k_max_entries = 300;

std::string g_tmi_last_config;
bool g_download_complete = true;  // every parameter of the last download was answered

bool is_error_reply(const std::string& reply) { return !reply.empty() && reply[0] == '!'; }

// Whether a reply can stand as the parameter's value by what its template
// entry says of it: the digits of a number, or of the hexadecimal record a
// "??" layout reads. A stray byte ("?1000.5") makes it none.
bool is_value_reply(const std::string& command, const std::string& comment, const std::string& reply) {
  // Texts pass unchecked: for AXO a "UN" reply of "lbf-in" is accepted, but the same reply to "DS"
  // is not.
  if (config_template_number(tmi_get_tm_type(-1), command) && !is_numeric(reply)) return false;
  const auto marks = comment.find("??");
  return marks == std::string::npos || marks + 2 == comment.size() || hexstr_is_hex(reply);
}

// The new file is written beside the old one and renamed over it only when
// complete, so a failure or an end at once never leaves a truncated file.
class PendingFile {
 public:
  explicit PendingFile(std::string target) : target_(std::move(target)), temp_(target_ + ".tmp~") {
    const std::string temp = temp_;
    // The hook holds its own copy of the name, so it does not depend on this object when the
    // program ends without running the destructor.
    hook_ = platform::add_end_hook([temp] {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
    });
  }
  ~PendingFile() {
    platform::remove_end_hook(hook_);
    if (!done_) {
      std::error_code ec;
      std::filesystem::remove(temp_, ec);
    }
  }
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  const std::string& temp() const { return temp_; }
  bool commit(FileError* error) {
    // The file must be closed before this. A failed rename leaves done_ false, and the destructor
    // then removes the temporary file.
    done_ = file_rename(temp_, target_, error);
    return done_;
  }

 private:
  // Must stay declared before temp_: members are initialized in this order, and temp_ is built
  // from target_ after the parameter has been moved away.
  std::string target_;
  std::string temp_;
  int hook_ = 0;
  bool done_ = false;
};

std::string unquoted(std::string path) {
  // Takes off nested pairs too, and leaves a lone quote as it is.
  while (path.size() >= 2 && path.front() == '"' && path.back() == '"')
    path = path.substr(1, path.size() - 2);
  return path;
}

}  // namespace

TemplateEntry parse_template_entry(const std::string& entry) {
  TemplateEntry out;
  std::string rest = entry;
  const auto blank = entry.find(' ');
  const auto hash = entry.find('#');
  // Whichever comes first ends the command, so a "#" later in a label stays part of the comment.
  const auto cut = (hash != std::string::npos && (blank == std::string::npos || hash < blank)) ? hash : blank;
  if (cut != std::string::npos) {
    // "CM Resistor" gives the comment "# Resistor". An entry without blank or "#" skips this and
    // keeps an empty comment.
    out.comment = trim(" #" + entry.substr(cut));
    rest = entry.substr(0, cut);
  }
  // A numbered entry "n:command:..." keeps the piece between the first two colons.
  if (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') {
    const auto c1 = rest.find(':');
    if (c1 == std::string::npos) {
      rest.clear();
    } else {
      const auto c2 = rest.find(':', c1 + 1);
      rest = rest.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
    }
  }
  rest = trim(rest);
  if (rest.empty()) return out;
  const auto bracket = rest.find('[');
  if (bracket != std::string::npos) {
    const std::string command = rest.substr(0, bracket);
    const auto close = rest.find(']', bracket);
    // Without a closing bracket the last character ends the range. "IA[A-G]" gives IAA to IAG,
    // seven commands; "IA[]" gives none.
    const auto last_pos = close == std::string::npos ? rest.size() - 1 : close - 1;
    if (bracket + 1 < rest.size() && last_pos > bracket) {
      const auto first = static_cast<unsigned char>(rest[bracket + 1]);
      const auto last = static_cast<unsigned char>(rest[last_pos]);
      // The counter is wider than a character, so a range ending at code 255 still stops. A
      // reversed range yields no command.
      for (unsigned c = first; c <= last; ++c) out.commands.push_back(command + static_cast<char>(c));
    }
    return out;
  }
  const auto eq = rest.find("==");
  if (eq != std::string::npos) {
    out.commands.push_back(rest.substr(0, eq));
    out.separator = "==";
  } else {
    out.commands.push_back(rest);
  }
  return out;
}

std::string config_param_line(const std::string& command, const std::string& separator,
                              const std::string& reply, const std::string& comment) {
  std::string line = command + separator + reply;
  // "MD==X1" has 6 characters and gets 14 blanks. A value reaching the column gets none, and the
  // comment's own "#" still parts the two.
  if (line.size() < k_value_column) line.append(k_value_column - line.size(), ' ');
  const auto marks = comment.find("??");
  if (marks == std::string::npos) return line + comment;
  std::vector<std::string> values;
  bool ok = true;
  const std::int16_t n = hexstr_unpack(comment.substr(marks + 2), reply, values, &ok);
  std::string decoded;
  // A reply the layout cannot read (an error or a skipped exchange) is kept as it came, undecoded.
  if (ok) {
    for (std::int16_t i = 0; i < n; ++i) decoded += (i > 0 ? "," : "") + values[static_cast<std::size_t>(i)];
  }
  return line + comment.substr(0, marks) + " (" + decoded + ")";
}

std::string config_bad_reply_line(const std::string& command, const std::string& reply) {
  return "# BAD REPLY TO " + command + ":" + reply;
}

std::string config_unread_value(const std::string& command) { return "NO REPLY TO " + command; }

// Tests for a prefix: with an empty command the text is just the fixed wording, which is thus kept
// in one place.
bool config_value_unread(const std::string& value) { return value.rfind(config_unread_value(""), 0) == 0; }

std::string config_no_reply_line(const std::string& command) { return "# " + config_unread_value(command); }

std::string config_raw_per_uvpv_text(double uvpv_per_raw) {
  // The reciprocal of the stored factor, 0.5 giving 2; a zero factor is shown as zero instead of
  // being divided by.
  return format_number(uvpv_per_raw == 0 ? 0.0 : 1.0 / uvpv_per_raw, 10, -2, false, " ");
}

std::string config_header_text(const std::string& family_name, const std::string& program_name,
                               const std::string& version, const std::string& vr_reply,
                               const std::string& raw_per_uvpv, const std::string& uid,
                               const std::string& stamp) {
  std::string h;
  h += "# " + family_name + " Configuration File\r\n";
  h += "# " + program_name + " Version:" + version + "\r\n";
  h += "# Firmware:" + vr_reply + "  RawRotor / uV/V = " + raw_per_uvpv + "\r\n";
  h += "# UID:" + uid + "\r\n";
  h += "# " + stamp + "\r\n";
  return h;
}

std::string config_file_text(const std::string& header, const std::string& config_text) {
  return header + "\r\n" + config_text + "\r\n";
}

const std::string& tmi_last_config() { return g_tmi_last_config; }

std::string tmi_download_param(const std::string& command, const std::string& separator,
                               std::string& comment) {
  comment = trim(comment);
  std::string line;
  if (command.empty()) {
    line = comment;
  } else {
    std::string reply;
    bool value = false;
    for (int ask = 0; ask < k_param_asks; ++ask) {
      reply = get_reply(command, k_param_timeout_ms);
      value = !is_error_reply(reply) && is_value_reply(command, comment, reply);
      // Error replies and malformed values are asked again, up to three times in all, but an
      // exchange that gave up ends the loop at once.
      if (value || rs232_last_reply_gave_up()) break;
    }
    const bool gave_up = rs232_last_reply_gave_up();
    // the instrument has the parameter, but its value was not read
    if (gave_up || (!value && !is_error_reply(reply))) g_download_complete = false;
    if (gave_up) {
      line = config_no_reply_line(command);  // never an empty value: sent back it would blank the parameter
    } else if (!value) {
      line = config_bad_reply_line(command, reply);  // a comment: no load sends it back
    } else {
      line = config_param_line(command, separator, reply, comment);
    }
  }
  if (!line.empty()) line += "\r\n";
  return line;
}

std::string tmi_download_template_entry(const std::string& entry) {
  TemplateEntry e = parse_template_entry(entry);
  if (e.commands.empty()) return tmi_download_param("", "", e.comment);
  std::string lines;
  // Each command of a range is asked separately, so one can fail while its neighbours keep their
  // values.
  for (const auto& command : e.commands) lines += tmi_download_param(command, e.separator, e.comment);
  return lines;
}

std::string tmi_download_config() {
  tmi_select(-1);
  std::int32_t tm_type = tmi_get_tm_type(-1);
  const std::string tpl = tmi_config_template(tm_type);
  PieceArray entries(k_max_entries + 1);
  const std::int32_t n = split(tpl, "|", entries);
  std::string text;
  // Set only here and merely lowered by the parameters, so it must be reset before the loop.
  g_download_complete = true;
  for (std::int32_t i = 0; i < n; ++i)
    text += tmi_download_template_entry(entries[static_cast<std::size_t>(i)]);
  g_tmi_last_config = text;
  return text;
}

std::string tmi_config_file_header() {
  const InstrumentRecord& r = tmi_record(-1);
  const UnreadIdentity& u = r.unread;
  // a field whose read gave up names the command, never the give-up value
  auto shown = [](const std::string& value, const std::string& unread) {
    return unread.empty() ? value : config_unread_value(unread);
  };
  // The UID is composed of these fields, so one unread field is enough to have it built anew with
  // that field marked.
  const bool uid_read = u.model.empty() && u.serial.empty() && u.shaft.empty() && u.identifier.empty();
  const std::string uid =
      uid_read ? r.uid
               : tmi_uid(shown(r.model, u.model), shown(r.serial, u.serial), shown(r.shaft, u.shaft),
                         shown(r.identifier, u.identifier), r.port_name);
  return config_header_text(
      r.tm_name, platform::program_name(), app_version(),
      shown(tmi_get_version(TMI_VERSION_REPLY, -1), u.version_reply),
      shown(config_raw_per_uvpv_text(tmi_get_number(TMI_UVPV_PER_RAW, -1)), u.raw_per_uvpv), uid,
      datetime_text(QDateTime::currentDateTime(), "T"));
}

bool tmi_last_config_complete() { return g_download_complete; }

bool tmi_save_config_file(const std::string& path, bool only_complete, std::string* why) {
  if (why) why->clear();
  const std::string target = unquoted(path);
  PendingFile file(target);
  // Opened before the download, so a path that cannot be written fails before any parameter is
  // asked. The reason text stays empty in this case.
  const std::int16_t fn = file_open(file.temp(), FILE_MODE_OUTPUT, false, target);
  if (fn == 0) return false;
  const std::string text = tmi_download_config();
  // Made after the download, so its time stamp tells when the reading ended.
  const std::string header = tmi_config_file_header();
  file_print_retry(fn, header, true);
  file_print_retry(fn, text, true);
  FileError error;
  auto failed = [&](const std::string& step) {
    if (why) *why = file_step_error_text(error, step, target);
    return false;
  };
  if (!file_close(fn, &error)) return failed("close");
  std::error_code ec;
  // With no file there yet, even an incomplete download is kept. A refusal here gives no reason
  // text, and the temporary file is dropped.
  if (only_complete && !g_download_complete && std::filesystem::exists(target, ec)) return false;
  if (!file.commit(&error)) return failed("replace");
  return true;
}

std::string tmi_backup_folder() {
  const std::string temp = temp_dir();
  return temp.empty() ? std::string() : platform::path_join(temp, "QOR-Configurations");
}

bool tmi_save_default_config() {
  // a record identification did not read whole would name the backup and head
  // it with give-up values: the backup there is kept as it is
  if (!tmi_record(-1).complete) return false;
  const std::string folder = tmi_backup_folder();
  if (folder.empty()) return false;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    std::filesystem::create_directory(folder, ec);
    // The folder is tested again instead of relying on the call's result, so one created meanwhile
    // by another program also serves.
    if (!std::filesystem::is_directory(folder, ec)) return false;
  }
  // a backup with parameters missing never replaces a whole one
  return tmi_save_config_file(folder + "/" + tmi_get_text(TMI_FILE_NAME, -1), true);
}

}  // namespace qor
