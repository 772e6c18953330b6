#include "config/firmware_check.h"

#include "link/families.h"
#include "link/tmi_record.h"
#include "shared/runtime.h"

namespace qor {

namespace {

const char* const kCapLine = "   (56nF Stator Power Cap)\r\n";

std::string strip_leading_zeros(const std::string& s) {
  const std::size_t first = s.find_first_not_of('0');
  return first == std::string::npos ? std::string() : s.substr(first);
}

// One board's firmware minimum in a family. A version at or after newer_from
// (null: never) must reach newer_minimum instead.
struct BoardMinimum {
  std::int32_t family;
  std::int32_t board;  // TMI_VERSION_MAIN, _IO, _ROTOR
  const char* name;
  bool five_digits;  // compared as tcc_firmware_version gives it, else as the record's text
  const char* minimum;
  const char* newer_from = nullptr;
  const char* newer_minimum = nullptr;
  bool cap_line = false;  // an upgrade line is followed by kCapLine
};

// In the order the lines are written; a family without rows has no minimums.
const BoardMinimum kMinimums[] = {
    {TM_TYPE_AXO, TMI_VERSION_MAIN, "Main board", true, "00165", nullptr, nullptr, true},
    {TM_TYPE_AXO, TMI_VERSION_IO, "I/O board", true, "00078"},
    {TM_TYPE_AXO, TMI_VERSION_ROTOR, "Rotor board", true, "00056", "01000", "01005"},
    {TM_TYPE_LUT, TMI_VERSION_MAIN, "Main board", true, "00148", nullptr, nullptr, true},
    {TM_TYPE_LUT, TMI_VERSION_ROTOR, "Rotor board", true, "00037"},
    {TM_TYPE_RUVO, TMI_VERSION_MAIN, "Torquemeter", false, "2.050", "3.000", "3.050"},
    {TM_TYPE_FELK, TMI_VERSION_MAIN, "Torquemeter", false, "1.5.4"},
    {TM_TYPE_OSPIR, TMI_VERSION_MAIN, "Torquemeter", true, "00226"},
};

std::string board_line(const BoardMinimum& b) {
  const std::string current = b.five_digits ? tcc_firmware_version(b.board) : tmi_get_version(b.board);
  const bool newer = b.newer_from != nullptr && current.compare(b.newer_from) >= 0;
  std::string line = tcc_firmware_message(current, newer ? b.newer_minimum : b.minimum, b.name);
  if (b.cap_line && !line.empty()) line += kCapLine;
  return line;
}

}  // namespace

std::string tcc_firmware_message(const std::string& current, const std::string& minimum,
                                 const std::string& board) {
  // compared as unsigned character codes, left to right
  if (current.compare(minimum) >= 0) return "";
  return board + " firmware (currently " + strip_leading_zeros(current) +
         ") needs to be upgraded to at least version " + strip_leading_zeros(minimum) + ".\r\n";
}

std::string tcc_firmware_version(std::int32_t board_id) {
  const std::string text = tmi_get_version(board_id);
  double v = 0;
  if (!to_double(text, v)) return text;
  return format_pattern(v, "00000");
}

std::string tcc_check_firmware() {
  const std::int32_t family = tmi_get_tm_type();
  std::string lines;
  for (const BoardMinimum& b : kMinimums)
    if (b.family == family) lines += board_line(b);
  return lines;
}

}  // namespace qor
