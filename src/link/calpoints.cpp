/*
 * Works out the raw reading at a calibration point from values the instrument keeps, with one rule
 * per family, and names points and shunt states. tmi_point_raw selects the instrument, finds its
 * family's function in a table and passes it the point code and the point's letter; tmi_point_uvpv
 * then scales that result with the factor in the instrument's record. No reading is kept here, so
 * a second call makes the same queries again.
 */
#include "link/calpoints.h"

#include <array>
#include <cmath>
#include <string>

#include "link/axo_commands.h"
#include "link/families.h"
#include "link/felk_commands.h"
#include "link/k95_commands.h"
#include "link/lut_commands.h"
#include "link/ospir_commands.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/ruvo_commands.h"
#include "link/tmi_record.h"
#include "shared/hexcodec.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {
namespace {

constexpr double k_t = RS232_MIN_TIMEOUT;
// RUVO pulse and tick counts: pulses / ticks x this is a frequency in Hz.
constexpr double k_ruvo_clock_hz = 6e7;

// A zero divisor gives 0, so a point whose load or scaling reads 0 yields a raw value of 0 instead
// of infinity.
double ratio(double num, double den) { return den == 0 ? 0 : num / den; }

double axo_raw(std::int32_t, const std::string& x) {
  const double cea = get_f64(AXO_CEA, k_t);
  const double ce = get_f64(AXO_CE + x, k_t);
  const double cf = get_f64(AXO_CF + x, k_t);
  // CEA 1000, a load of 500 and 750 counts give 1000 / 500 x 750 x 0.001 = 1.5. fabs leaves the
  // sign of the result to the counts alone. At zero the letter is "A", so the load is CEA itself
  // and the ratio is 1.
  return ratio(cea, std::fabs(ce)) * cf * 0.001;
}

double lut_raw(std::int32_t point, const std::string& x) {
  if (point == TMI_POINT_ZERO) return get_f64(LUT_CF1A, k_t);
  const double ce = get_f64(LUT_CE1 + x, k_t);
  const double cf = get_f64(LUT_CF1 + x, k_t);
  return ratio(cf, std::fabs(ce));
}

double ruvo_raw(std::int32_t point, const std::string&) {
  const double cca = get_hex_float(RUVO_CCA, k_t);
  const double cia = get_si32(RUVO_CIA, k_t);
  const double cib = get_si32(RUVO_CIB, k_t);
  if (point != TMI_POINT_POS && point != TMI_POINT_NEG) {
    get_hex_float(RUVO_CCA, k_t);
    if (cib == 0) return 1000;
    // Zero is given as its distance in Hz from 8300: 1400 pulses in 10000000 ticks are 8400 Hz,
    // which gives 100. The #2 load points take this path too.
    return (cia / cib - TM_RUVO_AT_ZERO_FREQ / k_ruvo_clock_hz) * k_ruvo_clock_hz;
  }
  const bool pos = point == TMI_POINT_POS;
  const double cc = get_hex_float(pos ? RUVO_CCC : RUVO_CCD, k_t);
  const double pulses = get_si32(pos ? RUVO_CIC : RUVO_CIE, k_t);
  const double ticks = get_si32(pos ? RUVO_CID : RUVO_CIF, k_t);
  if (cc == 0 || cca == 0 || cib == 0 || ticks == 0) return 1000;
  // The shift from the zero frequency, scaled up to full scale: CCA 1000, a load of 500 and 12400
  // Hz against 8400 Hz at zero give 2 x 4000 = 8000.
  return cca / std::fabs(cc) * (pulses / ticks - cia / cib) * k_ruvo_clock_hz;
}

double ospir_raw(std::int32_t point, const std::string& x) {
  if (point == TMI_POINT_POS2 || point == TMI_POINT_NEG2) return 0;
  const double v = get_si32(OSPIR_C + x, k_t);
  if (point == TMI_POINT_ZERO) return v;
  return ratio(point == TMI_POINT_POS ? 1.073741824e13 : -1.073741824e13, v);
}

double felk_raw(std::int32_t point, const std::string&) {
  if (point == TMI_POINT_ZERO) return get_hex_int16(FELK_OF, k_t, false);
  const double fs = get_hex_float(FELK_FS1, k_t);
  const std::string sc = get_reply2(AXO_SC, k_t);
  if (point == TMI_POINT_POS) return ratio(fs, hexstr_to_single(mid(sc, 1, 8)));
  // The reply is two singles of eight hexadecimal digits each, the positive one first. Points
  // other than zero and positive load end here.
  return ratio(fs, -static_cast<double>(hexstr_to_single(mid(sc, 9, 8))));
}

double k95_raw(std::int32_t point, const std::string&) {
  // "@A" is plus and minus scaling (two singles) and the zero offset (16 bits):
  // the zero is hexadecimal characters 17 to 20
  if (point == TMI_POINT_ZERO) return hexstr_to_int16(mid(get_hexstr(K95_AT_A, k_t), 17, 4));
  const double fs = get_f32(K95_FS1, k_t);
  const std::string sc = get_reply2(AXO_SC + std::to_string(tmi_get_channel()), k_t);
  const std::size_t comma = sc.find(',');
  const double before = val(sc.substr(0, comma));
  // Without a comma the negative scaling counts as 0, and ratio then makes the reading 0.
  const double after = comma == std::string::npos ? 0 : val(sc.substr(comma + 1));
  if (point == TMI_POINT_POS) return ratio(fs, before);
  return ratio(fs, -after);
}

double k95p_raw(std::int32_t point, const std::string&) {
  const std::string cc = K95_CC + std::to_string(tmi_get_channel());
  if (point == TMI_POINT_ZERO) return get_f32(cc + "B", k_t);
  // Each load point has two neighbouring letters, divisor first: 1202 gives 2 and 3 ("C", "D"),
  // 1203 gives 4 and 5 ("E", "F"). "B" is the zero's.
  const std::string divisor = letter_of(2 * point - 2402);
  const std::string dividend = letter_of(2 * point - 2402 + 1);
  const double den = val(get_reply2(cc + divisor, k_t));
  const double num = val(get_reply2(cc + dividend, k_t));
  return ratio(num, den);
}

// One family's raw reading at an adjustment point; x is the point's letter.
struct PointRow {
  std::int32_t family;
  double (*raw)(std::int32_t point, const std::string& x);
};

const std::array<PointRow, 7> kPointRows = {{
    {TM_TYPE_AXO, axo_raw},
    {TM_TYPE_LUT, lut_raw},
    {TM_TYPE_RUVO, ruvo_raw},
    {TM_TYPE_OSPIR, ospir_raw},
    {TM_TYPE_FELK, felk_raw},
    {TM_TYPE_K95, k95_raw},
    {TM_TYPE_K95P, k95p_raw},
}};

const PointRow* point_row(std::int32_t family) { return tmi_family_row(kPointRows, family); }

}  // namespace

std::int32_t tmi_point_index(std::int32_t point) {
  // Relies on the five codes being consecutive. -1 is a valid result (zero), so callers must test
  // for -2.
  if (point >= TMI_POINT_ZERO && point <= TMI_POINT_NEG2) return point - TMI_POINT_ZERO - 1;
  return -2;
}

std::string tmi_point_name(std::int32_t index) {
  switch (index) {
    case -1:
      return "Zero";
    case 0:
      return "Positive";
    case 1:
      return "Negative";
    case 2:
      return "Positive #2";
    case 3:
      return "Negative #2";
    default:
      return {};
  }
}

std::string tmi_point_letter(std::int32_t point) { return letter_of(tmi_point_index(point) + 1); }

std::string tmi_shunt_name(std::int32_t shunt) {
  switch (shunt) {
    case TMI_SHUNT_NONE:
      return "No Shunt";
    case TMI_SHUNT_POS:
      return "Positive Shunt";
    case TMI_SHUNT_NEG:
      return "Negative Shunt";
    default:
      return {};
  }
}

double tmi_point_raw(std::int32_t point, std::int16_t which) {
  // The family functions get no instrument number, so the selection must come before they ask.
  tmi_select(which);
  const PointRow* row = point_row(tmi_get_tm_type(which));
  return row ? row->raw(point, tmi_point_letter(point)) : 0;
}

double tmi_point_uvpv(std::int32_t point, std::int16_t which) {
  const double raw = tmi_point_raw(point, which);
  return raw * tmi_record(which).uvpv_per_raw;
}

}  // namespace qor
