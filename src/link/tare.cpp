#include "link/tare.h"

#include <string>

#include "link/axo_commands.h"
#include "link/families.h"
#include "link/readers.h"
#include "link/readings.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "platform/prompts.h"
#include "shared/hexcodec.h"
#include "shared/runtime.h"

namespace qor {

namespace {

[[noreturn]] void not_implemented(const std::string& what, std::int32_t tm_type) {
  platform::system_message_box(what + std::to_string(tm_type), platform::mb_ok_only);
  platform::end_program_now(1);
}

std::string channel_text() { return std::to_string(tmi_get_channel()); }

bool ok(const std::string& command) { return expect_ok(command, RS232_MIN_TIMEOUT, 3); }

// FELK "MX": 8 hexadecimal digits, maximum then minimum, each signed 16-bit;
// brought into the "max,min" form. A shorter or non-hexadecimal reply gives
// empty text, so the caller's values stay as they were.
std::string felk_maxmin_text(const std::string& reply) {
  if (reply.size() < 8 || !hexstr_is_hex(reply.substr(0, 8))) return "";
  return std::to_string(hexstr_to_int16(reply.substr(0, 4))) + "," +
         std::to_string(hexstr_to_int16(reply.substr(4, 4)));
}

}  // namespace

double tmi_read_tare_lbfin(std::int16_t which) {
  const std::int32_t t = tmi_get_tm_type(which);
  switch (t) {
    case TM_TYPE_RUVO:
      return tmi_raw_to_lbfin(get_si32("TV", RS232_MIN_TIMEOUT));
    case TM_TYPE_AXO:
      return tmi_raw_to_lbfin(get_si32(AXO_TR, RS232_MIN_TIMEOUT));
    case TM_TYPE_FELK:
      return tmi_raw_to_lbfin(get_hex_int16("TR", RS232_MIN_TIMEOUT, false));
    case TM_TYPE_OSPIR:
      return tmi_raw_to_lbfin(get_si32("TR", RS232_MIN_TIMEOUT));
    case TM_TYPE_LUT:
    case TM_TYPE_K95:
    case TM_TYPE_K95P:
      return get_f64("DT" + channel_text(), RS232_MIN_TIMEOUT);  // engineering units
    default:
      not_implemented("Tare not implemented:", t);
  }
}

void tmi_reset_maxmin(std::int16_t which) {
  const std::int32_t t = tmi_get_tm_type(which);
  switch (t) {
    case TM_TYPE_RUVO:
    case TM_TYPE_AXO:
    case TM_TYPE_OSPIR:
      ok(AXO_MX_RESET);
      break;
    case TM_TYPE_LUT:
      ok("MX1*");
      ok("MX2*");
      ok("MX3*");
      break;
    case TM_TYPE_FELK:
      ok("MR");
      break;
    case TM_TYPE_K95:
      ok("T1");
      ok("KYF");
      break;
    default:
      not_implemented("Max, Mins not implemented:", t);
  }
}

void tmi_read_maxmin(double& maximum, double& minimum) {
  const std::int32_t t = tmi_get_tm_type(-1);
  std::string text;
  switch (t) {
    case TM_TYPE_RUVO:
      text = get_reply("MX", RS232_MIN_TIMEOUT);
      break;
    case TM_TYPE_AXO:
      text = get_reply(AXO_MX4, RS232_MIN_TIMEOUT);
      break;
    case TM_TYPE_LUT:
      text = get_reply("MX1C", RS232_MIN_TIMEOUT);
      break;
    case TM_TYPE_FELK:
      text = felk_maxmin_text(get_reply("MX", RS232_MIN_TIMEOUT));
      break;
    case TM_TYPE_OSPIR: {
      const std::string high = get_reply("MXX", RS232_MIN_TIMEOUT);
      text = high + "," + get_reply("MXN", RS232_MIN_TIMEOUT);
      break;
    }
    case TM_TYPE_K95:
      ok("T0");
      maximum = get_f32("DX" + channel_text(), RS232_MIN_TIMEOUT);
      minimum = get_f32("DN" + channel_text(), RS232_MIN_TIMEOUT);
      return;
    default:
      not_implemented("Max/Min not implemented:", t);
  }
  const auto comma = text.find(',');
  if (comma == std::string::npos) return;
  double high = 0, low = 0;
  if (!to_double(text.substr(0, comma), high) || !to_double(text.substr(comma + 1), low)) return;
  const double factor = tmi_get_number(TMI_PLBFIN_PER_PX, -1);  // the positive side's for both
  maximum = high * factor;
  minimum = low * factor;
}

}  // namespace qor
