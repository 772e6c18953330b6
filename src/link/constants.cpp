/*
 * Derives values and texts from an instrument's record and its family's table row, with -1 for the
 * selected record. The rotor constants are the only state kept here: the first getter call fills
 * all three, and later calls return them unchanged. Their choice rests on the main firmware, so
 * the version has to be in the record before that first call.
 */
#include "link/constants.h"

#include "link/families.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "shared/folders.h"
#include "shared/runtime.h"

namespace qor {
namespace {

std::int32_t g_rotor_a = 0;
double g_rotor_b = 0;
std::int32_t g_rotor_c = 0;

double main_firmware() { return val(tmi_get_version(TMI_VERSION_MAIN, -1)); }

}  // namespace

// Strict, like its counterpart below: firmware 107 is neither above nor below 107.
bool tmi_firmware_above(double x) { return main_firmware() > x; }

bool tmi_firmware_below(double x) { return main_firmware() < x; }

void tmi_init_rotor_constants() {
  // 131072000 = 131072 / 0.001 counts; the fractions are the rotor's gains.
  if (tmi_firmware_above(107)) {
    g_rotor_a = 117177784;  // 131072000 x 0.893995544434
    g_rotor_b = 3524.691;
  } else {
    // A and B are both smaller than the pair above by a factor of about 3.618, so they change
    // together; C does not depend on the firmware.
    g_rotor_a = 32385410;
    g_rotor_b = 974.1486;
  }
  g_rotor_c = 39893808;  // 131072000 x 0.304365600586
}

double tmi_rotor_const_a() {
  if (g_rotor_a == 0) tmi_init_rotor_constants();
  return g_rotor_a;
}

double tmi_rotor_const_b() {
  if (g_rotor_b == 0) tmi_init_rotor_constants();
  return g_rotor_b;
}

double tmi_rotor_const_c() {
  if (g_rotor_c == 0) tmi_init_rotor_constants();
  return g_rotor_c;
}

double tmi_temp_counts_to_c(double counts, std::int16_t which) {
  const TmiFamily* f = tmi_family(tmi_get_tm_type(which));
  if (f == nullptr || f->temp_counts_per_degc == 0) return 0;
  // With OSPIR's scale, 182210733.77 counts give 10 - 8.93, about 1.07 degrees C.
  return counts / f->temp_counts_per_degc + f->temp_degc_at_count0;
}

bool tmi_has_shunt(std::int16_t which) {
  const InstrumentRecord& r = tmi_record(which);
  const TmiFamily* f = tmi_family(r.tm_type);
  if (!f) return false;
  return f->shunt == TmiShunt::always ||
         (f->shunt == TmiShunt::unless_filter_affects_data && !r.filter_affects_data);
}

std::string tmi_channel_name(std::int16_t n) {
  switch (n) {
    case 1:
      return "Torque";
    case 2:
      return "Speed";
    case 3:
      return "Power";
    case 4:
      return "Energy";
    default:
      return {};
  }
}

std::string tmi_status_line(bool show_missed) {
  std::string s = tmi_get_text(TMI_REGY_KEYY, -1) + " v" + app_version() +
                  "  Firmware:" + tmi_get_text(TMI_FIRMWARE, -1) + "  " + tmi_get_text(TMI_UID, -1);
  if (show_missed && rs232_get_wait_count() != 0) s += "  MISSED:" + std::to_string(rs232_get_wait_count());
  return s;
}

}  // namespace qor
