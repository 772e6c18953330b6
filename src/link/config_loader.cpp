#include "link/config_loader.h"

#include <vector>

#include "link/config_writer.h"
#include "link/families.h"
#include "link/identify.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

namespace {

constexpr std::int16_t k_ok_tries = 3;

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

void identify_again() {
  std::int32_t keep = TM_TYPE_KEEP;
  tmi_get_data_ini(keep, -1, 0, "", true, false);
}

// "# UID:" model "-" serial ["." shaft] ["-ID:" address] "-" port. A model may
// end in ")" and then the serial starts after ")-"; otherwise the model ends
// at the first "-".
void identity_from_uid(const std::string& s, bool with_shaft, ConfigFileIdentity& id) {
  std::int64_t serial_start = 0;
  const std::int64_t paren = instr(7, s, ")");
  if (paren > 0) {
    id.model = mid(s, 7, paren - 7 + 1);
    serial_start = paren + 2;
  } else {
    const std::int64_t dash = instr(7, s, "-");
    if (dash == 0) {
      id.model = mid(s, 7);
      id.has_model = true;
      return;
    }
    id.model = mid(s, 7, dash - 7);
    serial_start = dash + 1;
  }
  id.has_model = true;
  const std::int64_t dot = instr(serial_start, s, ".");
  if (dot > 0) {
    id.serial = mid(s, serial_start, dot - serial_start);
    if (with_shaft) {
      const std::int64_t dash = instr(dot + 1, s, "-");
      id.shaft = dash > 0 ? mid(s, dot + 1, dash - dot - 1) : mid(s, dot + 1);
      id.has_shaft = true;
    }
  } else {
    const std::int64_t dash = instr(serial_start, s, "-");
    id.serial = dash > 0 ? mid(s, serial_start, dash - serial_start) : mid(s, serial_start);
  }
  id.has_serial = true;
}

// Older files: "# Model <model> ... Serial Number <serial> ...".
void identity_from_model_line(const std::string& s, ConfigFileIdentity& id) {
  const std::int64_t blank = instr(9, s, " ");
  id.model = trim(blank > 0 ? mid(s, 9, blank - 9) : mid(s, 9));
  const std::int64_t k = instr(1, s, "Serial Number ");
  const std::int64_t start = k + 14;
  const std::int64_t end = instr(k + 16, s, " ");
  id.serial = trim(end > 0 ? mid(s, start, end - start) : mid(s, start));
  id.has_model = id.has_serial = true;
}

void identity_from_model_line_ruvo(const std::string& s, ConfigFileIdentity& id) {
  PieceArray parts(3);
  const std::int32_t n = split_by_delims(s, "|# Model | Serial Number ", parts);
  id.model = n > 1 ? parts[1] : std::string();
  std::string serial = n > 2 ? parts[2] : std::string();
  const auto blank = serial.find(' ');
  if (blank != std::string::npos) serial.erase(blank);
  id.serial = serial;
  id.has_model = id.has_serial = true;
}

}  // namespace

std::string config_command_of(const std::string& line) {
  const auto hash = line.find('#');
  return trim(hash == std::string::npos ? line : line.substr(0, hash));
}

void config_identity_from_line(const std::string& line, IdentityRules rules, ConfigFileIdentity& id) {
  if (!starts_with(line, "#")) {
    if (rules != IdentityRules::axo) return;
    const auto sh = line.find("SH==");
    if (sh != std::string::npos) {
      id.shaft = trim(line.substr(sh + 4, 7));
      id.has_shaft = true;
    }
    return;
  }
  const bool model_line = starts_with(line, "# Model ") && line.find("Serial Number ") != std::string::npos;
  if (starts_with(line, "# UID:") && rules != IdentityRules::model_lines_only) {
    identity_from_uid(line, rules == IdentityRules::axo, id);
  } else if (model_line) {
    if (rules == IdentityRules::ruvo) {
      identity_from_model_line_ruvo(line, id);
    } else {
      identity_from_model_line(line, id);
    }
  } else if (rules == IdentityRules::axo) {
    const auto shaft = line.find(" Shaft ");
    if (shaft != std::string::npos) {
      id.shaft = trim(line.substr(shaft + 7));
      id.has_shaft = true;
    }
  }
  if (rules == IdentityRules::ruvo) {
    for (const char* mark : {"Firmware version ", "Firmware Version:", "Firmware:"}) {
      const auto at = line.find(mark);
      if (at == std::string::npos) continue;
      id.firmware = trim(line.substr(at + std::string(mark).size(), 5));
      id.has_firmware = true;
      break;
    }
  }
}

void tmi_upload_config(std::string& text) {
  if (text.empty()) text = tmi_last_config();
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string command = config_command_of(text.substr(start, end - start));
    if (!command.empty()) expect_ok(command, RS232_MIN_TIMEOUT, k_ok_tries);
    start = end + 2;
  }
  identify_again();
}

}  // namespace qor
