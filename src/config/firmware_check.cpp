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

std::string main_board_lines(const std::string& minimum) {
  std::string line = tcc_firmware_message(tcc_firmware_version(TMI_VERSION_MAIN), minimum, "Main board");
  if (!line.empty()) line += kCapLine;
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
  switch (tmi_get_tm_type()) {
    case TM_TYPE_AXO: {
      const std::string rotor = tcc_firmware_version(TMI_VERSION_ROTOR);
      return main_board_lines("00165") +
             tcc_firmware_message(tcc_firmware_version(TMI_VERSION_IO), "00078", "I/O board") +
             tcc_firmware_message(rotor, rotor.compare("01000") < 0 ? "00056" : "01005", "Rotor board");
    }
    case TM_TYPE_LUT:
      return main_board_lines("00148") +
             tcc_firmware_message(tcc_firmware_version(TMI_VERSION_ROTOR), "00037", "Rotor board");
    case TM_TYPE_RUVO: {
      const std::string main = tmi_get_version(TMI_VERSION_MAIN);
      return tcc_firmware_message(main, main.compare("3.000") < 0 ? "2.050" : "3.050", "Torquemeter");
    }
    case TM_TYPE_FELK:
      return tcc_firmware_message(tmi_get_version(TMI_VERSION_MAIN), "1.5.4", "Torquemeter");
    case TM_TYPE_OSPIR:
      return tcc_firmware_message(tcc_firmware_version(TMI_VERSION_MAIN), "00226", "Torquemeter");
    default:
      return "";
  }
}

}  // namespace qor
