#include "link/readings.h"

#include <array>
#include <string>

#include "link/families.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "platform/prompts.h"
#include "shared/hexcodec.h"
#include "shared/numlib.h"
#include "shared/runtime.h"

namespace qor {

namespace {

constexpr double K95_TEMPERATURE = 20;  // K95 and K95+ have no temperature reading

[[noreturn]] void misuse(const std::string& text) {
  platform::system_message_box(text, platform::mb_ok_only);
  platform::end_program_now(1);
}

// RUVO: the reply's text before its first comma as a 16-bit integer; 0 when the
// comma is missing or first. Text that is no whole number is a bad reply, asked
// again as the decimal readers do (port reset every second, dialog every third).
double ruvo_temperature(const std::string& command) {
  for (std::int32_t bad = 1;; ++bad) {
    const std::string reply = get_reply2(command, RS232_MIN_TIMEOUT);
    const auto comma = reply.find(',');
    if (comma == std::string::npos || comma == 0) return 0;
    const std::string piece = reply.substr(0, comma);
    std::int16_t value = 0;
    if (is_numeric(piece) && cint16_checked(cdbl(piece), value)) return value;
    if (bad % 2 == 0) rs232_reset_port();
    if (bad % 3 == 0 &&
        rs232_comm_failure_dialog(command, reply, bad, RS232_MIN_TIMEOUT, "integer number") == 2)
      return 0;
    if (rs232_get_exit_flag()) return 0;
  }
}

// FELK: the reply's first 4 characters, hexadecimal 16-bit. A reply that does
// not begin so is a bad reply, asked again as the hexadecimal readers do.
double felk_temperature(const std::string& command) {
  for (std::int32_t bad = 1;; ++bad) {
    const std::string reply = get_reply2(command, RS232_MIN_TIMEOUT);
    const std::string head = reply.substr(0, 4);
    bool ok = head.size() == 4 && hexstr_is_hex(head);
    const std::int16_t value = ok ? hexstr_to_int16(head, &ok) : 0;
    if (ok) return value;
    if (rs232_comm_failure_dialog(command, reply, bad, RS232_MIN_TIMEOUT, "hex-int16") == 2) return 0;
    if (rs232_get_exit_flag()) return 0;
  }
}

double f64_temperature(const std::string& command) { return get_f64(command, RS232_MIN_TIMEOUT); }

// One family's temperature reading, in the record's units; command is the
// record's temperature command.
struct TemperatureRow {
  std::int32_t family;
  double (*read)(const std::string& command);
};

const std::array<TemperatureRow, 7> kTemperatureRows = {{
    {TM_TYPE_RUVO, ruvo_temperature},
    {TM_TYPE_AXO, f64_temperature},
    {TM_TYPE_LUT, f64_temperature},
    {TM_TYPE_FELK, felk_temperature},
    {TM_TYPE_OSPIR,
     [](const std::string& command) { return static_cast<double>(get_si32(command, RS232_MIN_TIMEOUT)); }},
    {TM_TYPE_K95, [](const std::string&) { return K95_TEMPERATURE; }},
    {TM_TYPE_K95P, [](const std::string&) { return K95_TEMPERATURE; }},
}};

}  // namespace

double tmi_read_data_raw(std::int16_t which) {
  const InstrumentRecord& r = tmi_record(which);
  const std::string command = r.msg_p4;
  switch (r.dtp) {
    case TMI_DTP_HEX32_ANY:
      return get_hex_long32(command, RS232_MIN_TIMEOUT, true);
    case TMI_DTP_HEX16:
      return get_hex_int16(command, RS232_MIN_TIMEOUT, false);
    case TMI_DTP_HEX16_ANY:
      return get_hex_int16(command, RS232_MIN_TIMEOUT, true);
    case TMI_DTP_DEC_INT:
      return get_si32(command, RS232_MIN_TIMEOUT);
    case TMI_DTP_DEC_REAL:
      return get_f64(command, RS232_MIN_TIMEOUT);
    default:
      misuse("called tmi_read_data_lbfin before tmi_get_data_ini!");
  }
}

double tmi_raw_to_lbfin(double raw) {
  const InstrumentRecord& r = tmi_record(-1);
  return raw >= 0 ? raw * r.plbfin_per_px : raw * r.nlbfin_per_px;
}

double tmi_read_data_lbfin(std::int16_t which) { return tmi_raw_to_lbfin(tmi_read_data_raw(which)); }

double tmi_read_data_uvpv(std::int16_t which) {
  const double t = tmi_read_data_lbfin(which);
  const InstrumentRecord& r = tmi_record(-1);
  return t * (t < 0 ? r.nuvpv_per_lbfin : r.puvpv_per_lbfin) + r.uvpv_at_0lbfin;
}

double tmi_read_temperature_c(std::int16_t which) {
  const InstrumentRecord& r = tmi_record(which);
  const std::string command = r.temp_msg;
  const TemperatureRow* row = tmi_family_row(kTemperatureRows, r.tm_type);
  if (!row) misuse("called get_data_lbfin before calling get_data_ini:" + std::to_string(r.tm_type));
  const double value = row->read(command);
  const InstrumentRecord& now = tmi_record(-1);
  return value * now.temp_degc_per_px + now.temp_degc_at_px0;
}

double tmi_read_temperature_f(std::int16_t which) { return tempc2tempf(tmi_read_temperature_c(which)); }

std::string tmi_read_model_string(std::int16_t which) {
  const TmiFamily* f = tmi_family(tmi_get_tm_type(which));
  if (f == nullptr || f->model_query == nullptr) misuse("called get_read_model_string before get_data_ini!");
  return get_reply2(f->model_query, RS232_MIN_TIMEOUT);
}

}  // namespace qor
