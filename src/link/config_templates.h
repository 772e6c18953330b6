#pragma once
// Configuration templates: for each instrument family, every parameter of its
// configuration in file order, with the comment the file shows after each value.
//
// A template is one text of entries separated by "|". An entry is a command
// (optionally followed by "==", for identity parameters written back with "=="),
// a blank and a comment; or a comment alone beginning with "#"; or empty.
// A comment may end in "??" and a hexadecimal-codec layout (the reply is then
// also shown decoded). A command may end in a range "[A-G]" standing for one
// command per character.
#include <cstdint>
#include <string>

namespace qor {

// The template of the record's family; empty text for a family without one
// (K95, K95+, GEV, none). May ask the instrument "SD" (LUT) or "EN" (FELK).
std::string tmi_config_template(std::int32_t& tm_type);
// Whether the family's configuration holds the command's value as a decimal
// number: in the AXO, LUT and OSPIR templates every parameter does but the
// identity texts and the unit names. RUVO and FELK values are hexadecimal
// records, which an entry's "??" layout reads; none of them is a number here.
bool config_template_number(std::int32_t tm_type, const std::string& command);

// The families' templates from their deciding facts, without the instrument.
// AXO: CFH and CFI only when the main firmware is above 142.
std::string config_template_axo(bool main_firmware_above_142);
std::string config_template_ruvo();
// LUT: the speed and power blocks only when the "SD" reply is exactly "3".
std::string config_template_lut(const std::string& sd_reply);
// FELK: the channel-2 and channel-3 entries unless the "EN" reply is exactly "0002".
std::string config_template_felk(const std::string& en_reply);
std::string config_template_ospir();

}  // namespace qor
