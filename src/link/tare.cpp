#include "link/tare.h"

#include <array>
#include <string>

#include "link/axo_commands.h"
#include "link/families.h"
#include "link/felk_commands.h"
#include "link/k95_commands.h"
#include "link/lut_commands.h"
#include "link/ospir_commands.h"
#include "link/readers.h"
#include "link/readings.h"
#include "link/rs232.h"
#include "link/ruvo_commands.h"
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

constexpr double kWait = RS232_MIN_TIMEOUT;

std::string channel_text() { return std::to_string(tmi_get_channel()); }

bool ok(const std::string& command) { return expect_ok(command, kWait, 3); }

// FELK "MX": 8 hexadecimal digits, maximum then minimum, each signed 16-bit;
// brought into the "max,min" form. A shorter or non-hexadecimal reply gives
// empty text, so the caller's values stay as they were.
std::string felk_maxmin_text(const std::string& reply) {
  if (reply.size() < 8 || !hexstr_is_hex(reply.substr(0, 8))) return "";
  return std::to_string(hexstr_to_int16(reply.substr(0, 4))) + "," +
         std::to_string(hexstr_to_int16(reply.substr(4, 4)));
}

// "max,min" in raw counts into lbf-in; both unchanged unless it is two numbers.
void scale_maxmin(const std::string& text, double& maximum, double& minimum) {
  const auto comma = text.find(',');
  if (comma == std::string::npos) return;
  double high = 0, low = 0;
  if (!to_double(text.substr(0, comma), high) || !to_double(text.substr(comma + 1), low)) return;
  const double factor = tmi_get_number(TMI_PLBFIN_PER_PX, -1);  // the positive side's for both
  maximum = high * factor;
  minimum = low * factor;
}

// The engineering-unit families' tare of the selected channel.
double channel_tare() { return get_f64(LUT_DT + channel_text(), kWait); }

// One family's tare and maximum/minimum; a null entry or an empty reset is an
// operation the family does not have.
struct TareRow {
  std::int32_t family;
  double (*tare_lbfin)();
  std::array<const char*, 3> reset;  // acknowledged in order, up to the first null
  void (*maxmin)(double& maximum, double& minimum);
};

const std::array<TareRow, 7> kTareRows = {{
    {TM_TYPE_RUVO,
     [] { return tmi_raw_to_lbfin(get_si32(RUVO_TV, kWait)); },
     {AXO_MX_RESET},
     [](double& mx, double& mn) { scale_maxmin(get_reply(AXO_MX, kWait), mx, mn); }},
    {TM_TYPE_AXO,
     [] { return tmi_raw_to_lbfin(get_si32(AXO_TR, kWait)); },
     {AXO_MX_RESET},
     [](double& mx, double& mn) { scale_maxmin(get_reply(AXO_MX4, kWait), mx, mn); }},
    {TM_TYPE_FELK,
     [] { return tmi_raw_to_lbfin(get_hex_int16(AXO_TR, kWait, false)); },
     {FELK_MR},
     [](double& mx, double& mn) { scale_maxmin(felk_maxmin_text(get_reply(AXO_MX, kWait)), mx, mn); }},
    {TM_TYPE_OSPIR,
     [] { return tmi_raw_to_lbfin(get_si32(AXO_TR, kWait)); },
     {AXO_MX_RESET},
     [](double& mx, double& mn) {
       const std::string high = get_reply(OSPIR_MXX, kWait);
       scale_maxmin(high + "," + get_reply(OSPIR_MXN, kWait), mx, mn);
     }},
    {TM_TYPE_LUT,
     channel_tare,
     {LUT_MX1_RESET, LUT_MX2_RESET, LUT_MX3_RESET},
     [](double& mx, double& mn) { scale_maxmin(get_reply(LUT_MX1C, kWait), mx, mn); }},
    // engineering units, read as they stand
    {TM_TYPE_K95,
     channel_tare,
     {K95_T1, K95_KYF},
     [](double& mx, double& mn) {
       ok(K95_T0);
       mx = get_f32(K95_DX + channel_text(), kWait);
       mn = get_f32(K95_DN + channel_text(), kWait);
     }},
    {TM_TYPE_K95P, channel_tare, {}, nullptr},
}};

const TareRow* tare_row(std::int32_t family) { return tmi_family_row(kTareRows, family); }

}  // namespace

double tmi_read_tare_lbfin(std::int16_t which) {
  const std::int32_t t = tmi_get_tm_type(which);
  const TareRow* row = tare_row(t);
  if (row == nullptr || row->tare_lbfin == nullptr) not_implemented("Tare not implemented:", t);
  return row->tare_lbfin();
}

void tmi_reset_maxmin(std::int16_t which) {
  const std::int32_t t = tmi_get_tm_type(which);
  const TareRow* row = tare_row(t);
  if (row == nullptr || row->reset[0] == nullptr) not_implemented("Max, Mins not implemented:", t);
  for (const char* command : row->reset) {
    if (command == nullptr) break;
    ok(command);
  }
}

void tmi_read_maxmin(double& maximum, double& minimum) {
  const std::int32_t t = tmi_get_tm_type(-1);
  const TareRow* row = tare_row(t);
  if (row == nullptr || row->maxmin == nullptr) not_implemented("Max/Min not implemented:", t);
  row->maxmin(maximum, minimum);
}

}  // namespace qor
