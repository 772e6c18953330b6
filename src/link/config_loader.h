#pragma once
// Sending configuration text back to the instrument: the upload of a kept
// configuration, and the family loaders of configuration files with their
// identity checks, questions, dropped lines and commit.
//
// A parameter line is a line whose first character is not "#"; its part
// before the first "#", trimmed, is sent and must be answered "OK".
#include <cstdint>
#include <string>

namespace qor {

// Sends the text line by line; empty text sends the last download and writes
// it back into the argument. Identifies the instrument again; no commit.
void tmi_upload_config(std::string& text);

// Runs the loader of the record's family (0 without a load for a family
// without one), then identifies the instrument again; the loader's result.
std::int16_t tmi_load_config_file(const std::string& path, bool interactive);

// Each returns the number of lines sent; the AXO loader -1 when cancelled at
// a question, the others 0.
std::int16_t tmi_load_config_axo(const std::string& path, bool& interactive);
std::int16_t tmi_load_config_ruvo(const std::string& path, bool& interactive);
std::int16_t tmi_load_config_lut(const std::string& path, bool& interactive);
std::int16_t tmi_load_config_ospir(const std::string& path, bool& interactive);
std::int16_t tmi_load_config_felk(const std::string& path);

// The command part of a line: the text before its first "#", trimmed.
std::string config_command_of(const std::string& line);

// Identity a configuration file gives in its "#" lines (and, for AXO, its
// "SH==" line); each found flag tells whether the file named it.
struct ConfigFileIdentity {
  std::string model, serial, shaft, firmware;
  bool has_model = false, has_serial = false, has_shaft = false, has_firmware = false;
};
enum class IdentityRules { axo, ruvo, model_lines_only };
// Takes what one line of the file gives; later lines overwrite earlier ones.
void config_identity_from_line(const std::string& line, IdentityRules rules, ConfigFileIdentity& id);

}  // namespace qor
