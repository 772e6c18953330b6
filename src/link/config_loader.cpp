/*
 * Sends the lines of a saved configuration file, or of a text in memory, to the connected
 * instrument. For a file, tmi_load_config_file picks the family's loader, which reads the lines,
 * gathers model, serial, shaft and firmware from the "#" headers, asks the user about missing or
 * different identity where the family has such a check, and then sends the remaining commands one
 * by one. Loaders return the number of lines sent, 0 when nothing was loaded, or -1 when an AXO
 * mismatch was refused. The count of lines passed over is shared state that is reset before each
 * file and reported after it.
 */
#include "link/config_loader.h"

#include <array>
#include <vector>

#include "link/axo_commands.h"
#include "link/config_writer.h"
#include "link/connect.h"
#include "link/constants.h"
#include "link/families.h"
#include "link/inst_settings.h"
#include "link/lut_commands.h"
#include "link/ospir_commands.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/ruvo_commands.h"
#include "link/tmi_commands.h"
#include "link/tmi_record.h"
#include "shared/files.h"
#include "shared/gmb_prompt.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

namespace {

constexpr std::int16_t k_ok_tries = 3;

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The answer is the chosen button's position in the "|" list, counted from 0. Callers compare
// against these positions, so reordering the labels changes what an answer does.
std::int16_t ask_box(const std::string& text, const std::string& buttons, std::int32_t style = 0) {
  return gmb_ask_plain(text, buttons, style);
}

std::int32_t g_lines_passed_over = 0;  // lines of the file being loaded that held a control character

// A line holding a control character (tab aside) is no configuration line: a
// binary file, or a reply joined with another. It is never sent.
bool holds_control_character(const std::string& line) {
  for (const char c : line) {
    // Through unsigned char, bytes of 128 and above stay large; as a signed char they would be
    // negative and count as control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 && c != '\t') return true;
  }
  return false;
}

// A last line without its line end may have been cut inside its value
// ("AVB10000000" saved as "AVB100"); true when the user still wants it sent.
// A line that sends nothing asks nothing.
bool accept_unended_line(const std::string& line) {
  const std::string command = config_command_of(line);
  if (starts_with(line, "#") || command.empty()) return true;
  return ask_box("The last line of the file has no line end:\r\n   " + command +
                     "\r\nThe file may have been cut short.\r\n\r\nDo you want to load this line?",
                 "Yes|No") == 0;
}

// The file's lines without their line ends, less those holding a control
// character (counted) and a last line without line end that the user
// declined; false when it could not be opened.
bool read_lines(const std::string& path, std::vector<std::string>& lines) {
  const std::int16_t fn = file_open(path, FILE_MODE_INPUT, false);
  if (fn == 0) return false;
  std::string line;
  bool last_kept = false;
  while (file_line_input(fn, line)) {
    // Remembers whether the latest line went into the list. Only then is lines.back() the file's
    // last line; after a dropped one it would be an earlier, complete line, and in an empty list
    // there would be none.
    last_kept = !holds_control_character(line);
    if (last_kept) {
      lines.push_back(line);
    } else {
      ++g_lines_passed_over;
    }
  }
  // Has to be asked while the file is still open.
  const bool unended = last_kept && !file_line_ended(fn);
  file_close(fn);
  if (unended && !accept_unended_line(lines.back())) lines.pop_back();
  return true;
}

// The count is of lines sent: it grows whatever expect_ok reports.
void send_line(const std::string& command, std::int16_t& count) {
  expect_ok(command, RS232_MIN_TIMEOUT, k_ok_tries);
  ++count;
}

void set_model_and_serial(const ConfigFileIdentity& id) {
  expect_ok(axo_set_identity(AXO_MD, trim(id.model)), RS232_MIN_TIMEOUT, k_ok_tries);
  expect_ok(axo_set_identity(AXO_SN, trim(id.serial)), RS232_MIN_TIMEOUT, k_ok_tries);
}

// The box before the first line of a file that names no model or serial;
// true when the load goes on.
bool accept_missing_identity(const std::string& family, bool interactive) {
  // Without interaction the only button is "OK", position 0, so the load stops; only "Load
  // Anyway", position 1, lets it go on.
  const std::int16_t r =
      ask_box("Model or Serial number not set!\r\nProblem loading " + family + " configuration!",
              interactive ? "Cancel Load|Load Anyway" : "OK");
  return r == 1;
}

// Reads a file for the AXO, LUT and OSPIR loaders: identity from the "#"
// lines, every other line kept (cut before a "#" when it holds one).
bool read_stored_lines(const std::string& path, IdentityRules rules, ConfigFileIdentity& id,
                       std::vector<std::string>& stored) {
  std::vector<std::string> lines;
  if (!read_lines(path, lines)) return false;
  for (const auto& line : lines) {
    // Only a "#" in the first column makes a header. An indented one goes on as a stored line, is
    // cut to nothing and is skipped when the lines are sent.
    if (starts_with(line, "#")) {
      config_identity_from_line(line, rules, id);
      continue;
    }
    const std::string kept = line.find('#') == std::string::npos ? line : config_command_of(line);
    stored.push_back(kept);
    // Command lines can name identity too: under the AXO rules an "SH==" line gives the shaft
    // number.
    config_identity_from_line(kept, rules, id);
  }
  return true;
}

// A shaft text that is not a whole number never matches the rotor's.
bool shaft_differs(const std::string& file_shaft, std::int32_t rotor_shaft) {
  double v = 0;
  if (!to_double(file_shaft, v)) return true;
  // Compares as numbers, not as text; a double holds every 32-bit integer exactly.
  return v != static_cast<double>(rotor_shaft);
}

bool is_placeholder_identity(const ConfigFileIdentity& id) {
  // The cut to 8 and 7 characters lets "NoSerial" and "NoModel" match with anything after them,
  // while "None" has to be the whole text. Serial and model must both be placeholders.
  const std::string serial = left(id.serial, 8);
  const std::string model = left(id.model, 7);
  return (serial == "None" || serial == "NoSerial") && (model == "None" || model == "NoModel");
}

// The LUT and OSPIR loaders: the stored lines after the missing-identity box,
// each trimmed, less the lines `drop` refuses.
template <typename Drop>
std::int16_t send_stored_lines(const std::vector<std::string>& stored, const ConfigFileIdentity& id,
                               const std::string& family, bool interactive, Drop drop) {
  std::int16_t count = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // Asked once, before anything is sent, so a refusal leaves the instrument as it was. A file
    // with no stored lines asks nothing.
    if (i == 0 && (!id.has_model || !id.has_serial) && !accept_missing_identity(family, interactive))
      return 0;
    const std::string command = trim(stored[i]);
    // The drop test runs in file order and only on lines that hold a command, so a test that asks
    // the user does so at the first line it concerns. Dropped lines are not counted.
    if (command.empty() || drop(command)) continue;
    send_line(command, count);
  }
  tmi_flash_write(-1);
  return count;
}

void identify_again() {
  std::int32_t keep = TM_TYPE_KEEP;
  tmi_get_data_ini(keep, -1, 0, "", true, false);
}

// "# UID:" model "-" serial ["." shaft] ["-ID:" address] "-" port. A model may
// end in ")" and then the serial starts after ")-"; otherwise the model ends
// at the first "-".
void identity_from_uid(const std::string& s, bool with_shaft, ConfigFileIdentity& id) {
  // Positions count from 1 and "# UID:" takes six, so the model starts at 7. In "#
  // UID:AB(1)-77.5-3" the ")" is at 11: the model is "AB(1)", the serial starts at 13 and ends
  // before the "." at 15, and the shaft is "5", up to the "-" at 17.
  std::int64_t serial_start = 0;
  const std::int64_t paren = instr(7, s, ")");
  if (paren > 0) {
    id.model = mid(s, 7, paren - 7 + 1);
    serial_start = paren + 2;
  } else {
    const std::int64_t dash = instr(7, s, "-");
    // With no "-" the whole rest is the model, and no serial is marked as named.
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
    // The "." ends the serial under either rule; without with_shaft the shaft after it is simply
    // left out.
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

// A header field that the saving identification did not read names nothing.
void not_named_when_unread(std::string& field, bool& named) {
  // The flag is cleared along with the text, so the loaders treat the value as missing instead of
  // comparing a filler with the instrument.
  if (!config_value_unread(field)) return;
  field.clear();
  named = false;
}

// Older files: "# Model <model> ... Serial Number <serial> ...".
void identity_from_model_line(const std::string& s, ConfigFileIdentity& id) {
  // "# Model " takes eight characters, so the model starts at 9 and ends at the next blank. In "#
  // Model AX5 Serial Number 123 x" the mark is at 13, its 14 characters put the serial at 27, and
  // the blank at 30 ends it: "123". The caller has already checked that both marks are present.
  const std::int64_t blank = instr(9, s, " ");
  id.model = trim(blank > 0 ? mid(s, 9, blank - 9) : mid(s, 9));
  const std::int64_t k = instr(1, s, "Serial Number ");
  const std::int64_t start = k + 14;
  const std::int64_t end = instr(k + 16, s, " ");
  id.serial = trim(end > 0 ? mid(s, start, end - start) : mid(s, start));
  id.has_model = id.has_serial = true;
}

void identity_from_model_line_ruvo(const std::string& s, ConfigFileIdentity& id) {
  // The line is split at the two marks, so the first piece is what precedes "# Model " and the
  // model is the second. The model may therefore hold blanks, while the serial ends at its first
  // one.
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
  // "AB12 # note" gives "AB12"; a line that is all comment gives an empty text, which the loaders
  // take as nothing to send. A "#" inside a value cuts it as well.
  const auto hash = line.find('#');
  return trim(hash == std::string::npos ? line : line.substr(0, hash));
}

// Adds what one line names to what earlier lines gave, so a later line replaces an earlier value.
// The rules decide which forms count: AXO takes UID lines with shaft, model lines, " Shaft " lines
// and "SH==" commands; RUVO takes UID lines without shaft, its own model line and the firmware;
// model_lines_only takes model lines alone.
void config_identity_from_line(const std::string& line, IdentityRules rules, ConfigFileIdentity& id) {
  if (!starts_with(line, "#")) {
    if (rules != IdentityRules::axo) return;
    const auto sh = line.find(axo_set_identity(AXO_SH, ""));
    if (sh != std::string::npos) {
      // Skips the four characters of "SH==" and takes at most seven. An empty value still sets
      // has_shaft, which is why the AXO loader also tests the text.
      id.shaft = trim(line.substr(sh + 4, 7));
      id.has_shaft = true;
    }
    return;
  }
  const bool model_line = starts_with(line, "# Model ") && line.find("Serial Number ") != std::string::npos;
  if (starts_with(line, "# UID:") && rules != IdentityRules::model_lines_only) {
    identity_from_uid(line, rules == IdentityRules::axo, id);
    not_named_when_unread(id.model, id.has_model);
    not_named_when_unread(id.serial, id.has_serial);
    not_named_when_unread(id.shaft, id.has_shaft);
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
    // The first mark found wins. Five characters are kept, the length of a version such as
    // "2.033", because the RUVO loader compares versions as text.
    for (const char* mark : {"Firmware version ", "Firmware Version:", "Firmware:"}) {
      const auto at = line.find(mark);
      if (at == std::string::npos) continue;
      const std::string rest = line.substr(at + std::string(mark).size());
      id.has_firmware = !config_value_unread(rest);
      id.firmware = id.has_firmware ? trim(left(rest, 5)) : std::string();
      break;
    }
  }
}

// Sends without identity questions and, unlike most of the file loaders, without a flash write. An
// empty text is filled with the last configuration, which the caller then finds in its own string.
void tmi_upload_config(std::string& text) {
  if (text.empty()) text = tmi_last_config();
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string command = config_command_of(text.substr(start, end - start));
    // Such a line is left out silently here; the count of lines passed over belongs to file loads.
    if (!command.empty() && !holds_control_character(command))
      expect_ok(command, RS232_MIN_TIMEOUT, k_ok_tries);
    start = end + 2;
  }
  identify_again();
}

std::int16_t tmi_load_config_axo(const std::string& path, bool& interactive) {
  const std::string model = get_reply2(AXO_MD, RS232_MIN_TIMEOUT);
  const std::string serial = get_reply2(AXO_SN, RS232_MIN_TIMEOUT);
  // Main firmware above 86 gives the rotor's shaft number under a different command than earlier
  // firmware.
  const std::int32_t rotor_shaft = get_si32(tmi_firmware_above(86) ? AXO_SX : AXO_SHR, RS232_MIN_TIMEOUT);
  ConfigFileIdentity id;
  std::vector<std::string> stored;
  if (!read_stored_lines(path, IdentityRules::axo, id, stored)) return 0;

  // an empty "SH==" (an instrument without shaft number) names no shaft
  if (id.has_shaft && !id.shaft.empty() && shaft_differs(id.shaft, rotor_shaft)) {
    std::string text = "The shaft number of the rotor (" + int_text(rotor_shaft) + ") does not match\r\n" +
                       "the shaft number in the file (" + id.shaft + ").";
    if (interactive) text += "\r\n\r\nWhat do you want to do?";
    if (ask_box(text, interactive ? "Cancel|Load Anyway" : "Cancel") != 1) return -1;
  } else if (id.model != model || id.serial != serial) {
    std::string text = "Model (" + id.model + ") or Serial Number (" + id.serial +
                       ") in configuration file\r\n" + "does not match the transducers model (" + model +
                       ") or serial number (" + serial + ")!";
    // A file with placeholder identity offers the choices even without interaction; otherwise
    // "Cancel" is the only button and the load ends with -1.
    const bool choices = interactive || is_placeholder_identity(id);
    if (choices) text += "\r\n\r\nWhat do you want to do?";
    const std::int16_t r = ask_box(text, choices ? "Cancel|Load Anyway|Load and Set SN & MD" : "Cancel");
    // Position 2 asks once more before writing the identity. A "No" there leaves model and serial
    // alone, but the file is still loaded.
    if (r == 2) {
      const std::string q = "Do you want to change\r\n  the model to \"" + id.model + "\"\r\n" +
                            "  and the Serial number to \"" + id.serial + "\"?";
      if (ask_box(q, "Yes|No") == 0) set_model_and_serial(id);
    } else if (r != 1) {
      return -1;
    }
  }

  std::int16_t count = 0;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (i == 0 && (!id.has_model || !id.has_serial) && !accept_missing_identity("AXO", interactive)) return 0;
    const std::string command = config_command_of(stored[i]);
    if (!command.empty()) send_line(command, count);
  }
  tmi_flash_write(-1);
  get_reply2(AXO_DC, RS232_MIN_TIMEOUT);
  return count;
}

std::int16_t tmi_load_config_ruvo(const std::string& path, bool& interactive) {
  const std::string firmware = get_reply2(TMI_VR, RS232_MIN_TIMEOUT);
  const std::string model = get_reply2(AXO_MD, RS232_MIN_TIMEOUT);
  const std::string serial = get_reply2(AXO_SN, RS232_MIN_TIMEOUT);
  std::vector<std::string> lines;
  if (!read_lines(path, lines)) return 0;

  ConfigFileIdentity id;
  std::string note1, note2;
  bool missing_answered = false;
  bool identity_answered = false;
  bool load_without_notes = false;
  std::int16_t count = 0;
  const double history_count = tmi_get_number(TMI_HISTORY_COUNT, -1);
  // Lines are handled as they come, so a header counts only for the commands below it. Both
  // identity questions come before the first command is sent, and a refusal returns with nothing
  // written.
  for (const auto& line : lines) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      config_identity_from_line(line, IdentityRules::ruvo, id);
      if (id.has_firmware) {
        note1 = "This configuration file (from firmware version " + id.firmware + ") has\r\n";
        note2 = "   incompatible with current firmware version (" + firmware + ").";
      }
      continue;
    }
    if ((!id.has_model || !id.has_serial) && !missing_answered) {
      missing_answered = true;
      if (!accept_missing_identity("RUVO", interactive)) return 0;
    }
    // Asked at most once and only while nothing has been sent, so headers further down cannot stop
    // a load halfway.
    if (count == 0 && !identity_answered && id.has_model && id.has_serial &&
        (id.model != model || id.serial != serial)) {
      identity_answered = true;
      const std::string text = "Model (" + id.model + ") or Serial Number (" + id.serial +
                               ") in configuration file\r\ndoes not match tranducers model (" + model +
                               ") or serial number (" + serial + ")!\r\n\r\nNOT loading configuration!";
      const std::int16_t r = ask_box(text, interactive ? "Cancel Load|Load|Load and Set SN && MD" : "OK");
      if (r == 1) {
        // A plain "Load" also silences the firmware notes below; "Load and Set" keeps them.
        load_without_notes = true;
      } else if (r == 2) {
        const std::string q = "Are you sure you want\r\n   to set the model to \"" + id.model + "\"\r\n" +
                              "   and the Serial number to \"" + id.serial + "\"?";
        if (ask_box(q, "Yes, I am sure|No") == 0) set_model_and_serial(id);
      } else {
        return 0;
      }
    }
    const std::string command = config_command_of(line);
    if (id.has_firmware) {
      const std::string& f = id.firmware;
      const std::string& v = firmware;
      auto note = [&](const std::string& what) {
        ask_box(note1 + what + command + ")\r\n" + note2, "OK", gmb_style_yellow);
      };
      // The notes only inform: the line is still sent after "OK". Versions compare as text, which
      // works because both have the same number of digits. A file from 2.020 on firmware 2.035
      // gets the first note for a TCF line and the third for a TZA line, but not the second, as
      // 2.020 is not below 2.018.
      if (!load_without_notes) {
        if (f > "2.017" && f < "2.033" && v >= "2.033" &&
            (starts_with(command, RUVO_TCF) || starts_with(command, RUVO_TCH)))
          note(" Span Temperature Compensation data in it (");
        if (f < "2.018" && v >= "2.018" && command.size() >= 3 && starts_with(command, RUVO_TC) &&
            std::string("FHJLNP").find(command[2]) != std::string::npos)
          note(" Temperature Compensation data (");
        if (f < "2.035" && v >= "2.035" &&
            (starts_with(command, RUVO_TZA) || starts_with(command, RUVO_TCD) ||
             starts_with(command, RUVO_TCB)))
          note(" A/D data in it (");
      }
      // history slots the instrument does not have
      if (starts_with(command, RUVO_HS) && command.size() >= 3 &&
          index_of_letter(command.substr(2, 1)) > history_count - 1)
        continue;
    }
    if (!command.empty()) send_line(command, count);
  }
  tmi_flash_write(-1);
  identify_again();
  return count;
}

std::int16_t tmi_load_config_lut(const std::string& path, bool& interactive) {
  ConfigFileIdentity id;
  std::vector<std::string> stored;
  if (!read_stored_lines(path, IdentityRules::model_lines_only, id, stored)) return 0;
  // The state outlives a single line because the lambda below captures it by reference: the first
  // board value asks, and the answer holds for the rest of the file. Without interaction board
  // values are dropped and nothing is asked.
  enum { ask, send, drop } board_values = interactive ? ask : drop;
  return send_stored_lines(stored, id, "LUT", interactive, [&](const std::string& command) {
    // AOM to AOU: analog-output calibration values of one particular stator board
    const bool board_value =
        starts_with(command, LUT_AO) && command.size() >= 3 && command[2] >= 'M' && command[2] <= 'U';
    if (!board_value) return false;
    if (board_values == ask) {
      const std::int16_t r = ask_box(
          "This configuration file contains \r\n   analog output calibration values\r\n"
          "   specific to each LUT stator board\r\n\r\nInform the EE Manager/a EETech if you proceed",
          "Skip AO Cal information|WTF, proceed", gmb_style_green);
      board_values = r == 1 ? send : drop;
    }
    return board_values == drop;
  });
}

std::int16_t tmi_load_config_ospir(const std::string& path, bool& interactive) {
  ConfigFileIdentity id;
  std::vector<std::string> stored;
  if (!read_stored_lines(path, IdentityRules::model_lines_only, id, stored)) return 0;
  return send_stored_lines(stored, id, "OSPIR", interactive, [](const std::string& command) {
    // the analog-output DAC values of one particular board
    const std::string head = command.substr(0, 2);
    // Dropped without a question, interactive or not; interactive only affects the box for a
    // missing identity.
    return head == OSPIR_CD || head == OSPIR_CE || head == OSPIR_CF;
  });
}

// Compares no identity and does no flash write of its own; the only possible question is the one
// about an unended last line.
std::int16_t tmi_load_config_felk(const std::string& path) {
  std::vector<std::string> lines;
  if (!read_lines(path, lines)) return 0;
  std::int16_t count = 0;
  for (const auto& line : lines) {
    const std::string command = config_command_of(line);
    if (!command.empty()) send_line(command, count);
  }
  return count;
}

namespace {

// One family's loading of a configuration file.
struct LoadRow {
  std::int32_t family;
  std::int16_t (*load)(const std::string& path, bool& interactive);
};

// The FELK loader takes no interactive flag, so a lambda adapts it to the signature of the others.
// A family without a row loads nothing and gives 0.
const std::array<LoadRow, 5> kLoadRows = {{
    {TM_TYPE_RUVO, tmi_load_config_ruvo},
    {TM_TYPE_AXO, tmi_load_config_axo},
    {TM_TYPE_LUT, tmi_load_config_lut},
    {TM_TYPE_FELK, [](const std::string& path, bool&) { return tmi_load_config_felk(path); }},
    {TM_TYPE_OSPIR, tmi_load_config_ospir},
}};

}  // namespace

std::int16_t tmi_load_config_file(const std::string& path, bool interactive) {
  // Reset here and not in the loaders, so a loader called directly adds to the count of an earlier
  // file.
  g_lines_passed_over = 0;
  const LoadRow* row = tmi_family_row(kLoadRows, tmi_get_tm_type(-1));
  const std::int16_t result = row ? row->load(path, interactive) : 0;
  // Runs after a cancelled load too. The loaders may have written a new model or serial, so the
  // instrument's data is read again before control returns to the caller.
  identify_again();
  if (g_lines_passed_over > 0) {
    ask_box(std::to_string(g_lines_passed_over) + " line" + (g_lines_passed_over == 1 ? "" : "s") +
                " holding control characters passed over (not sent).",
            "OK");
  }
  return result;
}

}  // namespace qor
