// The families other than AXO: data words, temperatures, filters, tare, max/min and the
// instrument's own noise test, all from one noisy torque through each family's calibration.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>

#include "sim/instrument.h"
#include "sim/sim_text.h"

namespace qor::sim {

namespace {

// A stored pulse count over a stored tick count, times this, is a frequency in Hz.
constexpr double kTicksPerSecond = 6e7;  // the RUVO's pulse-timing clock
constexpr double kRuvoZeroHz = 8300;
// The OSPIR's A/D word "aa" is its own: a bridge of 2 mV/V at the capacity "CK",
// 0.0007698563160259098 uV/V a count.
constexpr double kOspirUvpvPerAd = 0.0007698563160259098;
constexpr double kOspirCapacityUvpv = 2000;
constexpr double kLutUvpvPerAd = 0.024635402112829115;
constexpr double kK95pCounts = 4e6;  // K95+ raw counts at full scale
constexpr double kK95pUvpvPerCount = 2000 / 4e6;

// Clamps before masking, so an overflow sticks at the end of the range and does not wrap: 40000
// gives "7FFF". The mask then keeps the low half of the two's complement value, so -10 gives
// "FFF6".
std::string hex16(double v) {
  return hex_text(static_cast<unsigned long long>(clamp_ll(v, INT16_MIN, INT16_MAX)) & 0xFFFFu, 4);
}
std::string hex32(double v) {
  return hex_text(static_cast<unsigned long long>(clamp_ll(v, INT32_MIN, INT32_MAX)) & 0xFFFFFFFFu, 8);
}
std::string dec32(double v) { return int_text(clamp_ll(v, INT32_MIN, INT32_MAX)); }

// Reads up to 8 digits as an unsigned number, so "FFFF" is 65535 and a caller wanting a sign must
// convert it. On empty or overlong text "out" is left untouched, and on a bad digit it holds the
// digits read so far. Some callers ignore the result, which is why they set their variable to 0
// first.
bool parse_hex(std::string_view text, long long& out) {
  if (text.empty() || text.size() > 8) return false;
  out = 0;
  for (char c : text) {
    int d = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                   : -1;
    if (d < 0) return false;
    out = out * 16 + d;
  }
  return true;
}

// Needs exactly 8 digits: "459C4000" gives 5000. Anything else gives 0, which the ratio helper in
// family_model turns into a zero slope where it is a divisor.
float single_from_hex(std::string_view text) {
  long long bits = 0;
  if (text.size() != 8 || !parse_hex(text, bits)) return 0.0f;
  return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
}

// Filter steps of an index: 1 for the trivial filter, else the four-pole table's growth.
double index_steps(double index) {
  // The growth is steep: index 1 gives about 20.4 steps and index 5 about 455. The cap at 20
  // bounds the power for an absurd stored index.
  if (index <= 0) return 1.0;
  return std::pow(2.0, std::min(index, 20.0) + 3.85514) - 8.5;
}

}  // namespace

// The versions are compared as text, which orders them correctly while they keep the same form of
// one digit, a point and three digits.
bool Instrument::ruvo_old_firmware() const {
  const std::string& vr = config_.vr;
  return vr <= "2.037" || (vr >= "3.000" && vr <= "3.022");
}

// Takes the text after the first "v". Without a "v" the text is empty, which sorts before "7.2"
// and so counts as old.
bool Instrument::k95_old_firmware() const {
  auto v = config_.vr.find('v');
  std::string firmware = v == std::string::npos ? std::string() : config_.vr.substr(v + 1);
  return firmware < "7.2";
}

// Samples per second of the noise test. family_noise_result uses it to space its samples in
// simulated time, 0.25 ms apart for the LUT.
double Instrument::family_noise_test_rate() const {
  switch (config_.family) {
    case Family::lut:
      return 4000;
    case Family::ruvo:
      return 2100;
    default:
      return 2700;
  }
}

// Turns the stored calibration into straight lines through zero torque, with separate slopes for
// positive and negative torque: "raw" for the sensor reading and "counts" for the data word. It is
// rebuilt for each family command and not cached, so a changed parameter acts on the next reading.
Instrument::FamilyModel Instrument::family_model() const {
  FamilyModel m;
  auto hexf = [&](const char* name) { return static_cast<double>(single_from_hex(get(name))); };
  // A zero divisor gives a slope of 0, so a blank or zero parameter yields a flat reading and not
  // an infinity or NaN.
  auto ratio = [](double a, double b) { return b != 0 ? a / b : 0.0; };
  switch (config_.family) {
    case Family::ruvo: {
      // Raw is the rotor frequency in Hz: the zero point's, moving to the load points' at
      // the load values "CCC" and "CCD".
      auto hz = [&](const char* pulses, const char* ticks) {
        return ratio(param_number(pulses), param_number(ticks)) * kTicksPerSecond;
      };
      // With the defaults f0 is 8300 / 60000000 * 6e7 = 8300 Hz. The positive slope is (9300 -
      // 8300) / 5000 = 0.2 Hz per lbf-in, and the negative one is (7300 - 8300) / -5000, also 0.2,
      // because both differences and loads change sign.
      double f0 = hz("CIA", "CIB");
      m.raw_zero = f0;
      m.raw_pos = ratio(hz("CIC", "CID") - f0, hexf("CCC"));
      m.raw_neg = ratio(hz("CIE", "CIF") - f0, hexf("CCD"));
      m.uvpv_per_lbfin = m.raw_pos * (1 / 3.3400133600534403);
      double fs = hexf("CCA");
      // The two scales differ by a factor of 65536. At a full scale of 5000 they give 3 or 196608
      // counts per lbf-in.
      m.counts_pos = m.counts_neg = ratio(ruvo_old_firmware() ? 15000.0 : 983040000.0, fs);
      break;
    }
    case Family::lut: {
      double fs = param_number("CE1A");
      m.raw_zero = param_number("CF1A");
      // With the defaults this is 50000 / 1 / (1 * 10000) = 5 A/D counts per lbf-in, and the
      // negative side is -49900 / (-1 * 10000) = 4.99. If "CE1B" is 0 the inner division is
      // infinite, but the divisor given to ratio is then 0 and the slope becomes 0.
      m.raw_pos = ratio(param_number("CF1B") / std::abs(param_number("CE1B")), param_number("CE1B") * fs);
      m.raw_neg = ratio(param_number("CF1C") / std::abs(param_number("CE1C")), param_number("CE1C") * fs);
      m.uvpv_per_lbfin = m.raw_pos * kLutUvpvPerAd;
      m.counts_pos = m.counts_neg = ratio(param_number("UCA"), fs);
      break;
    }
    case Family::felk: {
      // "SC": the lbf-in of one data count each side of zero; the data word is also the raw one.
      std::string sc = get("SC");
      // The first 8 digits are the positive side and the next 8 the negative side. A value too
      // short for both uses the positive scale on both sides. The slopes are the reciprocals, so
      // 0.01 lbf-in a count becomes 100 counts per lbf-in.
      double pos = single_from_hex(sc.substr(0, 8)),
             neg = sc.size() >= 16 ? single_from_hex(sc.substr(8, 8)) : pos;
      // Stays 0 when "GN" has no readable leading digit. The microvolt slope is then 0 too, and
      // family_sample adds no noise.
      long long gn = 0;
      parse_hex(get("GN"), gn);
      m.counts_pos = m.raw_pos = ratio(1.0, pos);
      m.counts_neg = m.raw_neg = ratio(1.0, neg);
      m.uvpv_per_lbfin =
          m.raw_pos * ratio(std::bit_cast<double>(0x409E1AE6614008FAULL), static_cast<double>(gn));
      break;
    }
    case Family::ospir: {
      double capacity = param_number("CK");
      m.raw_zero = param_number("CA");
      m.raw_pos = m.raw_neg = ratio(kOspirCapacityUvpv / kOspirUvpvPerAd, capacity);
      m.uvpv_per_lbfin = m.raw_pos * kOspirUvpvPerAd;
      // With "CD" 400 and "CK" 5000 this is 400 * 156.25 / 5000 = 12.5 counts per lbf-in.
      m.counts_pos = ratio(param_number("CD") * 156.25, capacity);
      m.counts_neg = ratio(param_number("CE") * 156.25, capacity);
      break;
    }
    case Family::k95: {
      double fs = param_number("FS1");
      bool old = k95_old_firmware();
      // Old firmware uses one count per lbf-in whatever the full scale. Otherwise a full scale of
      // 5000 gives 131072 counts per lbf-in.
      m.counts_pos = m.counts_neg = m.raw_pos = m.raw_neg = old ? 1.0 : ratio(6.5536e8, fs);
      m.uvpv_per_lbfin = old ? 1.0 : fs / 32768;
      break;
    }
    case Family::k95p: {
      double fs = param_number("FS1");
      m.counts_pos = m.counts_neg = m.raw_pos = m.raw_neg = ratio(6.5536e8, fs);
      m.uvpv_per_lbfin = ratio(kK95pCounts, fs) * kK95pUvpvPerCount;
      break;
    }
    default:
      break;
  }
  return m;
}

// How many samples the filter in use is worth as an average. family_sample divides the noise by
// the square root of this, so a result of 1 leaves the noise as it is.
double Instrument::family_filter_steps() const {
  long long code = 0;
  switch (config_.family) {
    case Family::ruvo:
      return index_steps(param_number("FL"));
    case Family::lut: {
      double index = param_number("FL1");
      // With the index at 0 the LUT still averages about 7.8 samples, unless the 128 bit of "UCB"
      // is set, which leaves a single step.
      if (index <= 0)
        return (clamp_trunc(param_number("UCB"), INT32_MIN, INT32_MAX) & 128) ? 1.0 : 7812.5 / 1004.765612;
      return index_steps(index);
    }
    case Family::felk:
      parse_hex(get("FL1"), code);
      // The code runs against the index: "05" is index 5, 0 is index 10 and 10 is the trivial
      // filter. Codes above 10 fall back to index 10, unlike the K95, where they stay trivial.
      return index_steps(code <= 10 ? 10.0 - static_cast<double>(code) : 10.0);
    case Family::k95:
      // Code 10 - index as the filter is set, so code 10 is the trivial filter.
      parse_hex(get("FL1"), code);
      return index_steps(std::max(0.0, 10.0 - static_cast<double>(code)));
    case Family::k95p:
      parse_hex(get("FL1"), code);
      // Here the code runs with the index, shifted by 2: code 1 is index 3.
      return code <= 0 ? 1.0 : index_steps(static_cast<double>(code) + 2);
    case Family::ospir:
      return index_steps(param_number("CG"));
    default:
      return 1.0;
  }
}

// Builds one reading in a fixed order: torque, noise, shunt, then the calibration, then the tare.
// All the values returned come from the same noisy torque, so they agree with each other. Each
// draw advances noise_rng_, so an extra call changes the readings that follow.
Instrument::FamilySample Instrument::family_sample(const FamilyModel& m, double now_ms, bool filtered,
                                                   bool track) {
  FamilySample s;
  double lbfin = torque_lbfin(now_ms);
  // The noise is held in uV/V and converted to lbf-in here. A model without a positive slope gets
  // none, which also keeps the normal distribution from being built with a deviation of 0.
  double sigma = m.uvpv_per_lbfin > 0 ? noise_uvpv_ / m.uvpv_per_lbfin : 0.0;
  if (filtered) sigma /= std::sqrt(family_filter_steps());
  if (sigma > 0) lbfin += std::normal_distribution<double>(0.0, sigma)(noise_rng_);
  lbfin += family_shunt_lbfin();
  // The side is picked from the torque after noise and shunt, so a reading near zero can fall on
  // either slope.
  s.raw = m.raw_zero + lbfin * (lbfin >= 0 ? m.raw_pos : m.raw_neg);
  double counts_per_lbfin = lbfin >= 0 ? m.counts_pos : m.counts_neg;
  // The tare is held in data counts and is converted with the positive slope whatever the sign of
  // the torque. On a FELK at 100 counts per lbf-in a tare of 500 is 5 lbf-in. The raw value is not
  // tared.
  double tare_lbfin = m.counts_pos != 0 ? static_cast<double>(tare_p4_) / m.counts_pos : 0.0;
  s.lbfin = lbfin - tare_lbfin;
  s.data = lbfin * counts_per_lbfin - static_cast<double>(tare_p4_);
  if (track) {
    // The first tracked sample sets both extremes, so values from before a reset cannot survive.
    // Extremes see only the samples that commands ask for, and a peak between two commands goes
    // unrecorded.
    if (!have_maxmin_) {
      max_p4_ = min_p4_ = s.data;
      have_maxmin_ = true;
    }
    max_p4_ = std::max(max_p4_, s.data);
    min_p4_ = std::min(min_p4_, s.data);
  }
  return s;
}

std::string Instrument::family_temperature() const {
  double f = config_.temperature_f;
  double c = (f - 32) * 5 / 9;
  switch (config_.family) {
    case Family::ruvo: {
      // "AD": the temperature channel first, in the counts that "TCA".."TCD" scale.
      auto hexf = [&](const char* name) { return static_cast<double>(single_from_hex(get(name))); };
      // Draws a line through the points ("TCB", "TCA") and ("TCD", "TCC") and inverts it. The
      // defaults give 0.05 degrees C a count and -25 at 0 counts, so 77 degrees F, which is 25
      // degrees C, reads (25 + 25) / 0.05 = 1000.
      double dc = hexf("TCD") - hexf("TCB");
      double per = dc != 0 ? (hexf("TCC") - hexf("TCA")) / dc : 0.0;
      double at0 = hexf("TCC") - per * hexf("TCD");
      double counts = per != 0 ? (c - at0) / per : 0.0;
      return int_text(clamp_ll(counts, INT16_MIN, INT16_MAX)) + ",2048,512";
    }
    case Family::lut:
      return real_text(std::round(f * 10) / 10);
    case Family::felk:
      return hex16(c * 16);  // sixteenths of a degree C
    case Family::ospir:
      return dec32((c + 8.928571428571429) * 18221073.3769697);
    default:
      return {};
  }
}

// Leaves the held max and min alone, so they remain net of the earlier tare.
void Instrument::set_tare_counts(long counts) { tare_p4_ = counts; }

// Gives nullopt for a command that a family other than the LUT or RUVO does not know, so that
// other_family can go on to the stored names. Reading the data word has a side effect: it also
// updates max and min.
std::optional<std::string> Instrument::family_command(std::string_view c, double now_ms, bool dry) {
  const Family family = config_.family;
  // The work is passed as a function so that a dry run never calls it: no noise is drawn, and
  // neither the tare nor the extremes move.
  auto run = [&](const std::function<std::string()>& f) -> std::optional<std::string> {
    if (dry) return std::string();
    return f();
  };
  const std::string ok = "OK";
  FamilyModel m = family_model();
  auto data = [&] { return family_sample(m, now_ms, true, true); };
  auto maxmin_lbfin = [&](bool high) {
    // Takes a fresh sample first, so there is a valid extreme to report even just after a reset.
    // The extreme is then converted with the slope of its own sign.
    data();
    double counts = high ? max_p4_ : min_p4_;
    double per = counts >= 0 ? m.counts_pos : m.counts_neg;
    return per != 0 ? counts / per : 0.0;
  };
  auto maxmin_text = [&] {
    data();
    return dec32(max_p4_) + "," + dec32(min_p4_);
  };
  auto reset = [&] {
    // Only the flag is cleared. The old numbers stay until the next tracked sample overwrites
    // them.
    have_maxmin_ = false;
    return ok;
  };
  bool firmware_test = family == Family::lut || family == Family::ruvo;

  switch (family) {
    case Family::ruvo:
      if (c == "X3") return run([&] { return hex32(data().data); });
      if (c == "XC") return run([&] { return hex16(data().data); });
      if (c == "DC") return run([&] { return single_text(static_cast<float>(data().lbfin)); });
      if (c == "AD") return run([&] { return family_temperature(); });
      if (c == "TV") return run([&] { return int_text(tare_p4_); });
      if (c == "MX") return run(maxmin_text);
      if (c == "MX0") return run(reset);
      break;
    case Family::lut:
      if (c == "DX1") return run([&] { return hex32(data().data); });
      if (c == "TC") return run([&] { return family_temperature(); });
      if (c == "DT1")
        return run([&] { return real_text(m.counts_pos != 0 ? tare_p4_ / m.counts_pos : 0.0); });
      if (c == "MX1*" || c == "MX2*" || c == "MX3*") return run(reset);
      if (c == "MX1C") return run(maxmin_text);
      break;
    case Family::felk:
      if (c == "XC1") return run([&] { return hex16(data().data); });
      if (c == "DC1") {
        return run(
            [&] { return single_text(static_cast<float>(data().lbfin * single_from_hex(get("DS1")))); });
      }
      if (c == "TP") return run([&] { return family_temperature(); });
      if (c == "TR") return run([&] { return hex16(static_cast<double>(tare_p4_)); });
      if (c.size() > 2 && c.substr(0, 2) == "TR") {
        // A tare written back from a configuration file: signed 16-bit, in hexadecimal.
        long long v = 0;
        // At most four digits are allowed, so the value fits the 16-bit cast below: "TRFFF6" is
        // read as 65526 and stored as -10. Bad digits are refused in a dry run as well.
        if (c.size() > 6 || !parse_hex(c.substr(2), v)) return std::string("!Bad value");
        return run([&] {
          tare_p4_ = static_cast<long>(static_cast<std::int16_t>(static_cast<std::uint16_t>(v)));
          return ok;
        });
      }
      if (c == "MR") return run(reset);
      if (c == "MX") {
        return run([&] {
          data();
          return hex16(max_p4_) + hex16(min_p4_);
        });
      }
      break;
    case Family::ospir:
      if (c == "c") return run([&] { return dec32(data().data); });
      // The raw word is filtered like the data but not tracked, so reading it leaves max and min
      // alone.
      if (c == "aa") return run([&] { return dec32(family_sample(m, now_ms, true, false).raw); });
      if (c == "TP") return run([&] { return family_temperature(); });
      if (c == "TR") return run([&] { return int_text(tare_p4_); });
      if (c == "MX0") return run(reset);
      if (c == "MXX" || c == "MXN") {
        return run([&] {
          data();
          return dec32(c == "MXX" ? max_p4_ : min_p4_);
        });
      }
      break;
    case Family::k95:
      if (c == "XC1") return run([&] { return hex16(data().data); });
      if (c == "P41") return run([&] { return hex32(data().data); });
      if (c == "DC1") return run([&] { return single_text(static_cast<float>(data().lbfin)); });
      if (c == "DT1")
        return run([&] { return real_text(m.counts_pos != 0 ? tare_p4_ / m.counts_pos : 0.0); });
      if (c == "T0" || c == "T1") return run([&] { return ok; });
      if (c == "KYF") return run(reset);
      if (c == "DX1") return run([&] { return single_text(static_cast<float>(maxmin_lbfin(true))); });
      if (c == "DN1") return run([&] { return single_text(static_cast<float>(maxmin_lbfin(false))); });
      break;
    case Family::k95p:
      if (c == "P41") return run([&] { return hex32(data().data); });
      if (c == "DC1") return run([&] { return single_text(static_cast<float>(data().lbfin)); });
      if (c == "DT1")
        return run([&] { return real_text(m.counts_pos != 0 ? tare_p4_ / m.counts_pos : 0.0); });
      break;
    default:
      break;
  }

  // Only the LUT and RUVO go on to the noise test, and only after their own commands have failed
  // to match.
  if (firmware_test) return noise_test_command(c, now_ms, dry);
  return std::nullopt;
}

// The size of n is the number of samples and its sign picks the quantity: negative for data counts
// over 1024, otherwise raw readings rounded to whole units. A RUVO at 8300 Hz thus gives 830000.
// The samples are unfiltered, and tracking is off so that the test cannot disturb max and min.
std::string Instrument::family_noise_result(long n, double now_ms) {
  FamilyModel m = family_model();
  // RUVO raw samples are hundredths of a hertz; LUT raw samples are A/D counts.
  double raw_unit = config_.family == Family::ruvo ? 100.0 : 1.0;
  double rate = family_noise_test_rate();
  return noise_test_text(std::labs(n), [&](long i) {
    FamilySample s = family_sample(m, now_ms + i * 1000.0 / rate, false, false);
    return n < 0 ? s.data / 1024.0 : std::round(s.raw * raw_unit);
  });
}

}  // namespace qor::sim
