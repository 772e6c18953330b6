#include "config/config_check.h"

#include <cmath>
#include <optional>
#include <vector>

#include "config/axo_check.h"
#include "config/check_report.h"
#include "config/checks.h"
#include "config/felk_check.h"
#include "config/firmware_check.h"
#include "config/lut_check.h"
#include "config/ospir_check.h"
#include "config/ruvo_check.h"
#include "link/axo_commands.h"
#include "link/axo_rotor_power.h"
#include "link/families.h"
#include "link/model_rules.h"
#include "link/noise.h"
#include "link/readings.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "shared/convconst.h"
#include "shared/dialogs/gmb.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/stats.h"

namespace qor {

namespace {

constexpr double k_t = RS232_MIN_TIMEOUT;

void check_noise() {
  double seconds = 0.5, filter_hz = 0;
  std::string log_error;
  const RunningStats s = tmi_sample_noise_raw(seconds, filter_hz, log_error);
  const double value = tmi_get_number(TMI_UVPV_PER_RAW) * stts_stdev(s);
  chk_range(value, tmi_get_number(TMI_MIN_UVPV_NOISE), tmi_get_number(TMI_MAX_UVPV_NOISE),
            "A/D Noise of " + general_text(stts_count(s)) + " Samples", sym_uvpv_sp(), false, "");
  const double r = stts_spread_ratio(s);
  const std::string ratio = "(ratio=" + format_pattern(r, "0.0000") + ")";
  if (std::fabs(r) < 0.5)
    chk_fail("Non-Gaussian noise " + ratio + " (Data not 'spiky' enough)");
  else if (std::fabs(r) > 2)
    chk_fail("Non-Gaussian noise " + ratio + " (Data too 'spiky')");
  else
    chk_pass("Gaussian-looking noise " + ratio);
}

// Rotor record "RCR": words 2 and 3 are the two thermocouples in tenths of a degree F.
void check_rotor_temperatures() {
  const std::vector<std::int32_t> words = axo_read_rotor_config();
  // a rotor without its thermocouple words answers short: it has no difference to check
  if (words.empty()) return;
  const double d = 0.1 * words[2] - 0.1 * words[3];
  chk_symmetric(d, 5, "Temperature difference", sym_degf(), "");
}

// "PR": the rotor power rate in ticks of the 60 MHz clock.
void check_power_frequency() {
  const std::int32_t n = axo_read_power_rate(AxoWidth::bits32);
  // 0 is also what a query that gave up reads
  if (n == 0) return;
  chk_range(axo_power_khz(n), 111, 125, "Current Power Frequency", "kHz", false, "");
}

// "AR": coil voltage, supply voltage and coil current as A/D counts.
void check_supply_voltage() {
  const std::string reply = get_reply(AXO_AR, k_t);
  const std::optional<std::int16_t> counts = axo_coil_counts(reply).counts[1];
  if (!counts) {
    chk_fail("Supply Voltage NOT read: reply to \"AR\" (" + reply + ") has no number in its second field");
    return;
  }
  chk_range(*counts * 0.0011077880859375 + 0.7, 10, 26, "Supply Voltage", "V", false, "");
}

// The rotor's and the power supply's lines of the "Dynamic Info:" section.
void check_axo_dynamic() {
  check_rotor_temperatures();
  check_power_frequency();
  check_supply_voltage();
}

struct FamilyCheckRow {
  std::int32_t tm_type;
  TccFamilyCheck check;
  TccFamilyCheck dynamic;  // the family's own "Dynamic Info:" lines; null: none
};

// One row per family with a check of its own.
const FamilyCheckRow kFamilyChecks[] = {
    {TM_TYPE_AXO, tcc_check_axo, check_axo_dynamic}, {TM_TYPE_LUT, tcc_check_lut, nullptr},
    {TM_TYPE_OSPIR, tcc_check_ospir, nullptr},       {TM_TYPE_FELK, tcc_check_felk, nullptr},
    {TM_TYPE_RUVO, tcc_check_ruvo, nullptr},
};

const FamilyCheckRow* family_check_row(std::int32_t tm_type) {
  for (const FamilyCheckRow& row : kFamilyChecks)
    if (row.tm_type == tm_type) return &row;
  return nullptr;
}

}  // namespace

TccFamilyCheck tcc_family_check(std::int32_t tm_type) {
  const FamilyCheckRow* row = family_check_row(tm_type);
  return row != nullptr ? row->check : nullptr;
}

void tcc_run_checks() {
  const std::string firmware = tcc_check_firmware();
  if (!firmware.empty())
    chk_fail(firmware);
  else
    chk_pass("Firmware version (" + tmi_get_version(TMI_VERSION_REPLY) + ") is okay");

  const std::string address = tmi_get_text(TMI_IDENTIFIER);
  if (!address.empty()) chk_result_values(address == "A", "RS485-ID $$is ||NOT |\"A\"", address);

  const std::int32_t m = tmi_type_from_model(tmi_read_model_string());
  const std::int32_t c = tmi_get_tm_type();
  chk_result_values(c == m, "TMType from model $$|matches|does not match| TMType from TM $$",
                    tmi_tm_type_name(m) + "|" + tmi_tm_type_name(c));

  if (TccFamilyCheck check = tcc_family_check(c)) check();

  chk_finish();
  chk_section_begin("Dynamic Info:", false);
  check_noise();
  chk_range(tmi_read_temperature_f(), tmi_get_number(TMI_TEMPF_MIN), tmi_get_number(TMI_TEMPF_MAX),
            "Temperature", " " + sym_degf(), false, "");
  if (const FamilyCheckRow* row = family_check_row(tmi_get_tm_type());
      row != nullptr && row->dynamic != nullptr)
    row->dynamic();
}

void tcc_check_config(bool show_passed) {
  chk_reset();
  tcc_run_checks();
  const std::string title = tmi_get_text(TMI_UID) + "  " + tmi_get_text(TMI_FIRMWARE);
  if (chk_has_fail()) gmb_warn(chk_fail_text(), "OK", title);
  if (chk_has_pass() && show_passed) gmb_info(chk_pass_text(), "OK", title);
}

}  // namespace qor
