// The AXO family: parameters, readings, rotor link, noise test and protection.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

#include "sim/instrument.h"
#include "sim/sim_text.h"

namespace qor::sim {

namespace {

// The kind decides in stored_value which text is accepted and how it is rewritten: integer takes
// whole numbers only, while count also takes a real number and rounds it.
enum class Kind { text, letter, integer, count, real, single };

struct Param {
  const char* name;
  Kind kind;
  bool identity;  // set with "==" between name and value
  bool protects;  // refused while password protection is on
};

// "PS" and the password key are kept out of this table, so the general read and write at the end
// of axo() cannot reach them; they have branches of their own there.
const Param kParams[] = {
    {"ID", Kind::letter, false, false},  {"CM", Kind::integer, false, false},
    {"MD", Kind::text, true, true},      {"SN", Kind::text, true, true},
    {"CN", Kind::text, true, true},      {"WO", Kind::text, true, true},
    {"FS", Kind::integer, true, true},   {"SH", Kind::text, true, true},
    {"SX", Kind::integer, true, true},   {"FL", Kind::integer, false, true},
    {"UN", Kind::text, false, true},     {"DS", Kind::single, false, true},
    {"SS", Kind::single, false, true},   {"OL", Kind::integer, false, true},
    {"MF", Kind::integer, false, true},  {"AFA", Kind::integer, false, true},
    {"AFB", Kind::integer, false, true}, {"AVA", Kind::integer, false, true},
    {"AVB", Kind::integer, false, true}, {"AOA", Kind::text, false, true},
    {"AOB", Kind::text, false, true},    {"AOC", Kind::text, false, true},
    {"AI", Kind::integer, false, true},  {"ACA", Kind::integer, false, true},
    {"ACB", Kind::integer, false, true}, {"ACC", Kind::integer, false, true},
    {"ACD", Kind::integer, false, true}, {"ACE", Kind::integer, false, true},
    {"ADA", Kind::integer, false, true}, {"ADB", Kind::integer, false, true},
    {"ADC", Kind::integer, false, true}, {"ADD", Kind::integer, false, true},
    {"ADE", Kind::integer, false, true}, {"IAA", Kind::integer, false, true},
    {"IAB", Kind::integer, false, true}, {"IAC", Kind::integer, false, true},
    {"IAD", Kind::integer, false, true}, {"IAE", Kind::integer, false, true},
    {"IAF", Kind::integer, false, true}, {"IAG", Kind::integer, false, true},
    {"CEA", Kind::real, false, true},    {"CEB", Kind::real, false, true},
    {"CEC", Kind::real, false, true},    {"CED", Kind::single, false, true},
    {"CEE", Kind::single, false, true},  {"CFA", Kind::count, false, true},
    {"CFB", Kind::count, false, true},   {"CFC", Kind::count, false, true},
    {"CFD", Kind::count, false, true},   {"CFE", Kind::count, false, true},
    {"CFF", Kind::integer, false, true}, {"CFG", Kind::integer, false, true},
    {"CFH", Kind::integer, false, true}, {"CFI", Kind::integer, false, true},
    {"TCA", Kind::integer, false, true}, {"TCB", Kind::integer, false, true},
    {"TCC", Kind::integer, false, true}, {"TCD", Kind::integer, false, true},
    {"TCE", Kind::integer, false, true}, {"TCF", Kind::integer, false, true},
    {"TCG", Kind::integer, false, true}, {"TCH", Kind::integer, false, true},
    {"OFA", Kind::integer, false, true}, {"OFB", Kind::integer, false, true},
    {"OS", Kind::integer, false, true},  {"PR", Kind::integer, false, true},
    {"PWA", Kind::integer, true, true},  {"PWB", Kind::integer, true, true},
};

constexpr double kCapacityLbfin = 5000.0;  // the transducer's rated torque
constexpr double kSamplesPerSecond = 2700.0;
constexpr const char* kPasswordKey = "@PW";  // no command reads this back

// Both bounds are inclusive.
struct Range {
  const char* name;
  long long lo, hi;
};

// Settings with a small range of their own; other integers take any 32-bit value.
const Range kRanges[] = {{"CM", 0, 1},     {"FL", 0, 15},    {"OL", 0, 1},   {"AI", 0, 2},   {"OS", 0, 1},
                         {"PR", 1, 32767}, {"FS", 1, 32767}, {"IAA", 0, 10}, {"IAB", 0, 10}, {"IAC", 0, 10},
                         {"IAD", 0, 10},   {"IAE", 0, 10},   {"IAF", 0, 10}, {"IAG", 0, 10}};

// Names without an entry pass, text parameters included. axo() calls this on the value already
// normalised by stored_value, so "FL" with 16 gets through the 32-bit check there and is refused
// here.
bool in_range(std::string_view name, const std::string& value) {
  long long v = 0;
  for (const auto& r : kRanges)
    if (name == r.name) return parse_long(value, v) && v >= r.lo && v <= r.hi;
  return true;
}

const Param* find_param(std::string_view name) {
  for (const auto& p : kParams)
    if (name == p.name) return &p;
  return nullptr;
}

// The longest parameter name that the command starts with and that leaves a value.
const Param* param_prefix(std::string_view command) {
  // A bare name gives null here because a value must follow: "FL4" finds "FL" and leaves "4",
  // while "FL" alone is a read and is handled by find_param.
  const Param* best = nullptr;
  for (const auto& p : kParams) {
    std::size_t n = std::strlen(p.name);
    if (command.size() > n && command.substr(0, n) == p.name && (!best || n > std::strlen(best->name)))
      best = &p;
  }
  return best;
}

// Normalises a value for storage; nullopt when it does not fit the kind.
std::optional<std::string> stored_value(Kind kind, std::string_view value) {
  // The result is the text that later reads return, so equal numbers written differently come back
  // in one form.
  long long i = 0;
  double d = 0;
  switch (kind) {
    case Kind::text:
      return std::string(value);
    case Kind::letter:
      // The cast is needed because isalpha is undefined for negative char values.
      if (value.size() == 1 && std::isalpha(static_cast<unsigned char>(value[0]))) return std::string(value);
      return std::nullopt;
    case Kind::integer:
      if (parse_long(value, i) && i >= INT32_MIN && i <= INT32_MAX) return int_text(i);
      return std::nullopt;
    case Kind::count:
      // "12.6" is stored as "13". The limit lies just inside the 32-bit range, so the rounded
      // value fits, and a NaN fails the comparison and is refused.
      if (parse_real(value, d) && std::abs(d) < 2.1e9) return int_text(std::llround(d));
      return std::nullopt;
    case Kind::real:
      if (parse_real(value, d) && std::isfinite(d)) return real_text(d);
      return std::nullopt;
    case Kind::single:
      // The limit is below the largest float, so the narrowing cannot overflow to infinity.
      if (parse_real(value, d) && std::abs(d) < 3.0e38) return single_text(static_cast<float>(d));
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

void Instrument::update_noise() {
  // Needs rotor_version_ to be set already, which is why load_axo_defaults reads the version
  // first. The level then places the noise against the limits: for a new AXO rotor (0.1 to 0.4)
  // normal gives 0.25, high 0.8 and low 0.05, so high and low fall outside them.
  bool new_rotor = rotor_version_ >= 1000;
  // Limits of the AXO rotor boards: new 0.1..0.4 uV/V, old 0.3..0.7 uV/V; the other
  // families have limits of their own.
  double lo = new_rotor ? 0.1 : 0.3, hi = new_rotor ? 0.4 : 0.7;
  switch (config_.family) {
    case Family::ruvo:
      lo = 0.2, hi = 2.0;
      break;
    case Family::lut:
      lo = 0.3, hi = 1.0;
      break;
    case Family::felk:
      lo = 7.0, hi = 25.0;
      break;
    case Family::ospir:
      lo = 0.5, hi = 1.0;
      break;
    case Family::k95:
    case Family::k95p:
      lo = 0.01, hi = 0.5;
      break;
    default:
      break;
  }
  switch (config_.noise) {
    case NoiseLevel::normal:
      noise_uvpv_ = (lo + hi) / 2;
      break;
    case NoiseLevel::high:
      noise_uvpv_ = 2 * hi;
      break;
    case NoiseLevel::low:
      noise_uvpv_ = lo / 2;
      break;
  }
  // A positive configured figure overrides the level; zero or less leaves the level's value in
  // place.
  if (config_.noise_uvpv > 0) noise_uvpv_ = config_.noise_uvpv;
}

// Works in dependency order: the rotor version gives the A/D scale, the scale gives the simulated
// bridge in raw counts, and the bridge gives the calibration values to store. The stored values
// therefore agree with the simulated hardware, and a load reads back as itself until a calibration
// value is changed.
void Instrument::load_axo_defaults() {
  long io = 0, main = 0, rotor = 0;
  // A version text that cannot be parsed is treated as rotor 1005, which selects the new rotor's
  // scale and noise limits.
  rotor_version_ = parse_axo_version(config_.vr, io, main, rotor) ? rotor : 1005;
  uvpv_per_ad_ = rotor_version_ >= 1000 ? 0.02989137906525998 : 0.030079856059620404;
  update_noise();

  // A bridge of about 1.6 mV/V at capacity with a small zero offset and a shunt near half scale.
  zero_ad_ = 12.5 / uvpv_per_ad_;
  // With the new rotor's scale this is 1600 / 0.029891 / 5000, about 10.705 counts per lbf-in. The
  // negative slope is slightly smaller, so the two directions need separate calibration values.
  pos_ad_per_lbfin_ = 1600.0 / uvpv_per_ad_ / kCapacityLbfin;
  neg_ad_per_lbfin_ = 1597.0 / uvpv_per_ad_ / kCapacityLbfin;
  shunt_pos_ad_ = 0.5003 * kCapacityLbfin * pos_ad_per_lbfin_;
  shunt_neg_ad_ = -0.4996 * kCapacityLbfin * neg_ad_per_lbfin_;

  // The "CF" calibration values are held in thousandths of a raw count, and readers multiply by
  // 0.001. The zero of about 418.181 counts is stored as 418181.
  long long cfa = std::llround(zero_ad_ * 1000);
  long long cfb = std::llround(kCapacityLbfin * pos_ad_per_lbfin_ * 1000);
  long long cfc = -std::llround(kCapacityLbfin * neg_ad_per_lbfin_ * 1000);
  long long cfd = std::llround(shunt_pos_ad_ * 1000);
  long long cfe = std::llround(shunt_neg_ad_ * 1000);
  // The torque that the shunt imitates, found from the stored counts: 0.5003 of 5000 gives about
  // 2501.5 lbf-in, and the negative side about -2498.
  double ced = kCapacityLbfin * (cfd * 0.001) / (cfb * 0.001);
  double cee = -kCapacityLbfin * (cfe * 0.001) / (cfc * 0.001);
  // Temperatures are stored in twentieths of a degree, so 75 becomes 1500.
  int temp_half_deci = static_cast<int>(std::lround(config_.temperature_f * 20));

  nvm_ = {
      {"ID", std::string(1, config_.address)},
      {"CM", "0"},
      {"MD", "VEMQ61115V(5-3)"},
      {"SN", "21345"},
      {"CN", "ACME Test Lab"},
      {"WO", "80412"},
      {"FS", "16000"},
      {"SH", "4711"},
      {"SX", "4711"},
      {"FL", "4"},
      {"UN", "lbf-in"},
      {"DS", "1"},
      {"SS", "0.5"},
      {"OL", "0"},
      {"MF", "0"},
      {"AFA", "10000"},
      {"AFB", "15000"},
      {"AVA", "0"},
      {"AVB", "10000000"},
      {"AOA", "1"},
      {"AOB", "0.2"},
      {"AOC", "0.04"},
      {"AI", "0"},
      {"ACA", "0"},
      {"ACB", "0"},
      {"ACC", "0"},
      {"ACD", "0"},
      {"ACE", "0"},
      {"ADA", "327412"},
      {"ADB", "163790"},
      {"ADC", "120"},
      {"ADD", "-163655"},
      {"ADE", "-327301"},
      {"IAA", "1"},
      {"IAB", "2"},
      {"IAC", "8"},
      {"IAD", "0"},
      {"IAE", "4"},
      {"IAF", "5"},
      {"IAG", "3"},
      {"CEA", real_text(kCapacityLbfin)},
      {"CEB", real_text(kCapacityLbfin)},
      {"CEC", real_text(-kCapacityLbfin)},
      {"CED", single_text(static_cast<float>(ced))},
      {"CEE", single_text(static_cast<float>(cee))},
      {"CFA", int_text(cfa)},
      {"CFB", int_text(cfb)},
      {"CFC", int_text(cfc)},
      {"CFD", int_text(cfd)},
      {"CFE", int_text(cfe)},
      {"CFF", "0"},
      {"CFG", int_text(temp_half_deci)},
      {"CFH", int_text(temp_half_deci)},
      {"CFI", int_text(temp_half_deci)},
      {"TCA", "700"},
      {"TCB", "0"},
      {"TCC", "900"},
      {"TCD", "0"},
      {"TCE", "0"},
      {"TCF", "0"},
      {"TCG", "0"},
      {"TCH", "0"},
      {"OFA", "13560000"},
      {"OFB", "13400000"},
      {"OS", "0"},
      {"PR", "512"},
      {"PWA", "1698894"},
      {"PWB", "10"},
      {"PS", "0"},
      {kPasswordKey, config_.password},
  };
  // Both memories start out equal; parameter reads in param_number use the working one.
  working_ = nvm_;
}

// A missing or unreadable parameter counts as 0 and raises no error, so callers that divide by a
// parameter must test it for zero first.
double Instrument::param_number(const char* name) const {
  double v = 0;
  auto it = working_.find(name);
  if (it == working_.end() || !parse_real(it->second, v)) return 0.0;
  return v;
}

// The supply is divided by 11 and measured against 3.3 V for 32768 counts, so 24 V gives about
// 21665.
double Instrument::supply_counts() const { return supply_volts_ / 11.0 / 3.3 * 32768.0; }

double Instrument::power_duty_ticks() const {
  double pr = param_number("PR");
  // A fixed duty is returned as it was set, without the limit of half the rate that applies to the
  // automatic one.
  if (!duty_auto_) return static_cast<double>(duty_fixed_);
  // The automatic duty compensates the supply: PWA / supply - PWB thousandths of
  // the rate, the supply in the counts of "AR"; never above half the rate.
  double counts = supply_counts();
  // A falling supply raises the duty. With the default parameters and 24 V: 1698894 / 21665 - 10
  // is about 68.4 thousandths, which is 35 ticks of a rate of 512. No supply gives no duty.
  double thousandths = counts > 0 ? param_number("PWA") / counts - param_number("PWB") : 0.0;
  return std::round(std::clamp(thousandths * 0.001, 0.0, 0.5) * pr);
}

// The result is a message rate per second, as advance_rotor uses it, and not a fraction. Zero
// means that there is no link: sample() then repeats its last data and a write of "SX" is lost.
double Instrument::link_fidelity() const {
  double pr = param_number("PR");
  double duty = pr > 0 ? power_duty_ticks() / pr : 0.0;
  if (duty <= 0) return 0.0;
  double f =
      (clamp_trunc(param_number("OS"), INT32_MIN, INT32_MAX) & 1) ? param_number("OFB") : param_number("OFA");
  // Bit 0 of "OS" has chosen the carrier, "OFB" when set and "OFA" when clear; only its distance
  // from the receiver's centre counts, not the direction.
  double off = std::abs(f - rf_centre_hz_);
  // Full fidelity within 120 kHz of the receiver, none beyond 400 kHz; below 5 % duty the
  // rotor is short of power and drops messages.
  double q = off <= 120e3 ? 1.0 : off >= 400e3 ? 0.0 : (400e3 - off) / 280e3;
  // The two losses multiply: 260 kHz off gives (400 - 260) / 280 = 0.5, and a duty of 2.5 % halves
  // that again, leaving a quarter of rf_peak_.
  return rf_peak_ * q * std::min(1.0, duty / 0.05);
}

// Applies the present link rate to the whole time since the last call, so it must run before a
// command changes the duty, the frequency or the supply. A second call at the same time adds
// nothing, and a clock that goes back adds nothing but still moves the reference time.
void Instrument::advance_rotor(double now_ms) {
  if (now_ms > rotor_last_ms_) rotor_messages_ += (now_ms - rotor_last_ms_) / 1000.0 * link_fidelity();
  rotor_last_ms_ = now_ms;
}

// Treats the filter as an average over a number of samples, which lowers the noise by the square
// root of that number. Index 4 gives 2^7.855 - 8.5, about 223 samples, so roughly a fifteenth of
// the unfiltered noise.
double Instrument::filtered_noise_ad() const {
  double sigma = noise_uvpv_ / uvpv_per_ad_;
  long long index = clamp_trunc(param_number("FL"), INT32_MIN, INT32_MAX);
  double steps;
  if (index <= 0) {
    // Index 0 is the 3.3 kHz filter unless the 20 kHz bit opens it fully.
    steps = (clamp_trunc(param_number("MF"), INT32_MIN, INT32_MAX) & 8) ? 1.0 : 20000.0 / 3327.1795;
  } else {
    // The cap at 20 limits the exponent, since "FL" is only kept to 0..15 where axo() writes it.
    steps = std::pow(2.0, std::min<long long>(index, 20) + 3.85514) - 8.5;
  }
  return sigma / std::sqrt(steps);
}

// Turns the calibration parameters into a zero and two gains, from raw counts to P4 counts. It
// works from the values the instrument holds, not from the simulated bridge, so a wrong
// calibration shows up in the readings.
Instrument::Conversion Instrument::conversion() const {
  Conversion cv;
  cv.link = link_fidelity() > 0;
  // Bit 0 of "CFF" takes the gains from the shunt pair of values in place of the load pair.
  bool shunt_spans = clamp_trunc(param_number("CFF"), INT32_MIN, INT32_MAX) & 1;
  cv.zero = param_number("CFA") * 0.001;
  double cea = param_number("CEA");
  // With the defaults this is 16000 * 32768 / 5000 = 104857.6 P4 counts per lbf-in. A zero "CEA",
  // or a zero count value below, gives a gain of 0 and so avoids the division.
  double p4_per_lbfin = cea != 0 ? param_number("FS") * 32768.0 / cea : 0.0;
  auto per_count = [&](const char* ce, const char* cf) {
    double cf_v = param_number(cf);
    return cf_v != 0 ? param_number(ce) / (cf_v * 0.001) * p4_per_lbfin : 0.0;
  };
  cv.pos = shunt_spans ? per_count("CED", "CFD") : per_count("CEB", "CFB");
  // Torque and counts are both negative on this side by default, so the gain comes out positive
  // and the sign of the reading is kept.
  cv.neg = shunt_spans ? per_count("CEE", "CFE") : per_count("CEC", "CFC");
  return cv;
}

// Works out the conversion afresh for a single reading. A long series should do that once and call
// the other overload, as the noise test does.
Instrument::Sample Instrument::sample(double now_ms, double noise_sigma_ad, bool track) {
  return sample(conversion(), now_ms, noise_sigma_ad, track);
}

Instrument::Sample Instrument::sample(const Conversion& cv, double now_ms, double noise_sigma_ad,
                                      bool track) {
  // Without a rotor link the stator keeps the last data it had.
  if (!cv.link) return last_sample_;
  Sample s;
  // The value 1000000000 means that no raw reading is forced. Any other value replaces torque,
  // shunt and noise together, but still goes through the conversion and the tare.
  if (fixed_rotor_ != 1000000000) {
    s.ad = static_cast<double>(fixed_rotor_);
  } else {
    double torque = torque_lbfin(now_ms);
    s.ad = zero_ad_ + torque * (torque >= 0 ? pos_ad_per_lbfin_ : neg_ad_per_lbfin_);
    // Shunt bits 3 add the positive step and 1 the negative; other values add nothing.
    if (shunt_bits_ == 3) s.ad += shunt_pos_ad_;
    if (shunt_bits_ == 1) s.ad += shunt_neg_ad_;
    // The test is needed because a normal distribution requires a deviation above zero.
    if (noise_sigma_ad > 0) s.ad += std::normal_distribution<double>(0.0, noise_sigma_ad)(noise_rng_);
  }
  // The instrument's own conversion, through the calibration values it holds.
  double d = s.ad - cv.zero;
  // The gain is chosen by the sign relative to the stored zero, before the tare, so taring a load
  // does not change which gain applies.
  s.p4 = d * (d >= 0 ? cv.pos : cv.neg) - static_cast<double>(tare_p4_);
  if (track) {
    // The first tracked sample sets both ends; otherwise values from before a clear would stay in
    // the range.
    if (!have_maxmin_) {
      max_p4_ = min_p4_ = s.p4;
      max_ad_ = min_ad_ = s.ad;
      have_maxmin_ = true;
    }
    max_p4_ = std::max(max_p4_, s.p4);
    min_p4_ = std::min(min_p4_, s.p4);
    max_ad_ = std::max(max_ad_, s.ad);
    min_ad_ = std::min(min_ad_, s.ad);
  }
  // Untracked samples are kept too, so after the link is lost the held reading may come from a
  // noise test or a tare.
  last_sample_ = s;
  return s;
}

// The whole result is computed at once and only its release is delayed: nt_state_ stays 1 until
// noise_test_command is asked at or after nt_end_ms_. The sign of n selects the unit and its size
// the number of samples.
void Instrument::start_noise_test(long n, double now_ms) {
  if (config_.family != Family::axo) {
    nt_result_ = family_noise_result(n, now_ms);
    nt_state_ = 1;
    nt_end_ms_ = now_ms + std::abs(static_cast<double>(n)) / family_noise_test_rate() * 1000.0;
    return;
  }
  double sigma = noise_uvpv_ / uvpv_per_ad_;
  Conversion cv = conversion();
  // One conversion serves the whole run, the samples are spaced 1/2700 s apart in simulated time,
  // and tracking is off so that the test leaves the maximum and minimum alone. The noise is the
  // unfiltered figure.
  nt_result_ = noise_test_text(std::labs(n), [&](long i) {
    Sample s = sample(cv, now_ms + i * 1000.0 / kSamplesPerSecond, sigma, false);
    // Raw samples are whole A/D counts; engineering units are data-word counts / 1024.
    return n < 0 ? s.p4 / 1024.0 : std::round(s.ad);
  });
  nt_state_ = 1;
  nt_end_ms_ = now_ms + noise_test_seconds(n) * 1000.0;
}

// An empty optional means that the command is not one of these and axo() should go on looking. No
// timer runs: the change from 1 (running) to 2 (done) is made when a query notices that the time
// has passed.
std::optional<std::string> Instrument::noise_test_command(std::string_view c, double now_ms, bool dry) {
  const bool state = c == "NT";
  // "NTD" must be matched here, before the "NT" prefix below takes its "D" for a bad count.
  if (state || c == "ND" || c == "NTD") {
    if (dry) return std::string();
    if (nt_state_ == 1 && now_ms >= nt_end_ms_) nt_state_ = 2;
    if (state) return int_text(nt_state_);
    // The results are refused while the test runs, although they exist already. If no test has
    // been run the answer is "0,0,0".
    if (nt_state_ == 1) return std::string("!Busy");
    return nt_result_.empty() ? std::string("0,0,0") : nt_result_;
  }
  if (c.size() > 2 && c.substr(0, 2) == "NT") {
    long long n = 0;
    // The count is checked before the dry-run answer, so a dry run reports a bad one too.
    if (!parse_long(c.substr(2), n) || n == 0 || std::llabs(n) > 1000000) return std::string("!Bad count");
    if (dry) return std::string();
    start_noise_test(static_cast<long>(n), now_ms);
    return std::string("OK");
  }
  return std::nullopt;
}

std::string Instrument::rotor_words(const std::vector<int>& words) const {
  // Each 16-bit word goes out low byte first, as four hexadecimal digits.
  std::string out;
  for (int w : words) {
    // The mask keeps negative words as 16-bit two's complement. 0x1234 goes out as "3412".
    auto u = static_cast<unsigned>(w) & 0xFFFFu;
    out += hex_text(u & 0xFF, 2) + hex_text(u >> 8, 2);
  }
  return out;
}

std::string Instrument::conversion_block(int state) const {
  // State 0 is normal, 1 and 3 the negative and positive shunt (shunt bits), 2 as normal.
  bool shunt = state == 1 || state == 3 || (clamp_trunc(param_number("CFF"), INT32_MIN, INT32_MAX) & 1);
  double zero = param_number("CFA") * 0.001;
  double fs = param_number("FS"), cea = param_number("CEA");
  // The same gain as in conversion(), with the same guards against zero; a change to one must be
  // made in the other.
  auto gain = [&](const char* ce, const char* cf) {
    double cf_v = param_number(cf);
    return cf_v != 0 && cea != 0 ? param_number(ce) / (cf_v * 0.001) / cea * fs * 32768.0 : 0.0;
  };
  double gp = shunt ? gain("CED", "CFD") : gain("CEB", "CFB");
  double gn = shunt ? gain("CEE", "CFE") : gain("CEC", "CFC");
  // P4 counts = gain x raw rotor counts - offset, the gain as whole part and 1/256 part.
  // each word is 32 bits: values past that range are held at its limits
  auto word = [](double x) { return clamp_ll(x, INT32_MIN, INT32_MAX); };
  // Rounding down keeps the 1/256 part positive for negative gains as well: -1.25 becomes -2 and
  // 192.
  auto whole = [&](double g) { return word(std::floor(g)); };
  auto frac = [](double g) {
    // A fraction close to 1 would round to 256, which has no place in the part, so it is held at
    // 255.
    return std::isfinite(g) ? std::min(255LL, std::llround((g - std::floor(g)) * 256)) : 0LL;
  };
  // The order is fixed: the zero, then offset, whole and fraction for the positive side, then the
  // same three for the negative side, then two constants.
  std::vector<long long> v = {word(zero), word(gp * zero), whole(gp), frac(gp), word(gn * zero),
                              whole(gn),  frac(gn),        8388607,   -8388608};
  std::string out;
  for (long long x : v) {
    auto u = static_cast<unsigned long long>(x) & 0xFFFFFFFFu;
    // Low byte first, eight digits a word, so the nine words make 72 digits.
    for (int byte = 0; byte < 4; ++byte) out += hex_text((u >> (8 * byte)) & 0xFF, 2);
  }
  return out;
}

// The segment must be 0 to 3, which axo() ensures by accepting only "VAA" to "VAD"; others would
// index outside the tables.
std::string Instrument::output_segment(int segment) const {
  // The analog output's points +10, +5, 0, -5, -10 V in D/A counts (adjustment plus tweak),
  // against data-word counts (P4 / 32768) through the voltage range "AVA".."AVB".
  const char* tech[] = {"ADA", "ADB", "ADC", "ADD", "ADE"};
  const char* user[] = {"ACA", "ACB", "ACC", "ACD", "ACE"};
  const double volts[] = {10, 5, 0, -5, -10};
  double fs = param_number("FS");
  double v0 = param_number("AVA") * 1e-6, v1 = param_number("AVB") * 1e-6;
  // With the default range of 0 to 10 V and a full scale of 16000, +5 V is 8000 counts and -10 V
  // is -16000. An empty range gives 0.
  auto counts = [&](double v) { return v1 != v0 ? (v - v0) / (v1 - v0) * fs : 0.0; };
  // Both parameters are in tenths of a D/A count, so 327412 stands for 32741.2.
  auto dac = [&](int i) { return (param_number(tech[i]) + param_number(user[i])) / 10.0; };
  // The tables run from +10 V down, so segment 0 joins -10 and -5 V and segment 3 joins +5 and +10
  // V.
  int lo = 4 - segment, hi = 3 - segment;
  double clo = counts(volts[lo]), chi = counts(volts[hi]), dlo = dac(lo), dhi = dac(hi);
  double g = chi != clo ? (dhi - dlo) / (chi - clo) : 0.0;
  double offset = dlo - g * clo;
  // The slope is scaled by 8192 and split into a whole and a 1/256 part. Segment 0 with the
  // defaults: 16364.6 / 8000 = 2.045575, which becomes 16757 and 90.
  double g8 = g * 8192;
  auto word = [](double x) { return int_text(clamp_ll(x, LLONG_MIN, LLONG_MAX)); };
  long long part = std::isfinite(g8) ? std::min(255LL, std::llround((g8 - std::floor(g8)) * 256)) : 0;
  return word(std::floor(g8)) + "," + int_text(part) + "," + word(offset * 8192) + "," + word(chi) + "," +
         word(chi) + "," + word(dhi) + "," + word(clo) + "," + word(dlo);
}

// Answers one command, trying exact names first, then actions that carry a value, and parameters
// last. A refusal starts with "!". In a dry run errors of form are still reported, but a wrong
// password, a busy noise test or protection shows only in a real run.
std::optional<std::string> Instrument::axo(std::string_view c, double now_ms, bool dry) {
  const std::string ok = "OK";
  // Valid commands answer the empty text in a dry run, before any side effect.
  auto run = [&](const std::function<std::string()>& f) -> std::optional<std::string> {
    if (dry) return std::string();
    return f();
  };
  auto bad = [](const char* why) -> std::optional<std::string> { return std::string("!") + why; };
  // The rotor's messages so far arrived under the link as it was until this command.
  if (!dry) advance_rotor(now_ms);
  // Calibration commands get the first look, and whatever they answer ends the search.
  if (auto reply = calibration_command(c, now_ms, dry)) return reply;
  bool is_protected = get("PS") == "1";
  // Each reading query that uses this also feeds the maximum and minimum, unless the link is down.
  auto data_sample = [&] { return sample(now_ms, filtered_noise_ad(), true); };
  auto fmt_p4 = [](double v) { return int_text(clamp_ll(v, INT32_MIN, INT32_MAX)); };

  // Queries.
  if (c == "VR") return run([&] { return config_.vr; });
  if (c == "P4") return run([&] { return fmt_p4(data_sample().p4); });
  if (c == "XC") {
    return run([&] {
      // P4 / 32768 is the data word: rated load with the defaults gives 524288000 / 32768 = 16000,
      // sent as the digits of 0x3E80. Negative values go out in two's complement.
      auto v = clamp_ll(data_sample().p4 / 32768.0, INT16_MIN, INT16_MAX);
      return hex_text(static_cast<unsigned long long>(v) & 0xFFFFu, 4);
    });
  }
  if (c == "XE") {
    return run([&] {
      // Keeps eight more bits of resolution than "XC": the same load gives 4096000.
      auto v = clamp_ll(data_sample().p4 / 128.0, INT32_MIN, INT32_MAX);
      return hex_text(static_cast<unsigned long long>(v) & 0xFFFFFFFFu, 8);
    });
  }
  if (c == "DC") {
    return run([&] {
      double fs = param_number("FS");
      // Undoes the scaling of conversion() to get back to lbf-in, then applies "DS" to reach the
      // display unit.
      double lbfin = fs != 0 ? data_sample().p4 / (fs * 32768.0) * param_number("CEA") : 0.0;
      return single_text(static_cast<float>(lbfin * param_number("DS")));
    });
  }
  // Adding the tare back gives the reading as if none had been set.
  if (c == "P0") return run([&] { return fmt_p4(data_sample().p4 + static_cast<double>(tare_p4_)); });
  if (c == "RR") return run([&] { return fmt_p4(data_sample().ad); });
  if (c == "SC") {
    return run([&] {
      double fs = param_number("FS");
      // Display units for one data-word count, 1 * 5000 / 16000 = 0.3125 with the defaults.
      double f = fs != 0 ? param_number("DS") * param_number("CEA") / fs : 0.0;
      return real_text(f) + "," + real_text(f);
    });
  }
  if (c == "MX4" || c == "MX" || c == "MXR") {
    return run([&] {
      // Sampling first lets the answer include the present reading.
      data_sample();
      if (c == "MXR") return fmt_p4(max_ad_) + "," + fmt_p4(min_ad_);
      double k = c == "MX" ? 1.0 / 32768.0 : 1.0;
      return fmt_p4(max_p4_ * k) + "," + fmt_p4(min_p4_ * k);
    });
  }
  if (c == "MX0") {
    return run([&] {
      // Clearing the flag is enough, because the next tracked sample sets both ends anew.
      have_maxmin_ = false;
      return ok;
    });
  }
  if (c == "TP" || c == "RCT") {
    return run([&] {
      double t = std::round(config_.temperature_f * 10) / 10;
      return c == "TP" ? single_text(static_cast<float>(t)) : real_text(t);
    });
  }
  if (c == "RCC") return run([&] { return int_text(shunt_bits_); });
  if (c == "TR") return run([&] { return int_text(tare_p4_); });
  if (c == "AA") {
    return run([&] {
      advance_rotor(now_ms);
      double f = link_fidelity();
      if (f <= 0) return std::string("0");
      // a perfect link loses at most one message of 3000
      long missed = std::uniform_int_distribution<long>(0, f >= 3000 ? 1 : 20)(noise_rng_);
      return int_text(std::max(0L, std::lround(f) - missed));
    });
  }
  if (c == "AE") return run([&] { return int_text(static_cast<long long>(now_ms / 7000.0)); });
  if (c == "RB") {
    return run([&] {
      advance_rotor(now_ms);
      // Both counters wrap like 16-bit registers; the timer counts steps of 10 ms and so starts
      // again after 655.36 s.
      auto counter = static_cast<int>(static_cast<long long>(rotor_messages_) & 0xFFFF);
      auto timer = static_cast<int>(static_cast<long long>(now_ms / 10.0) & 0xFFFF);
      return rotor_words({static_cast<int>(rotor_version_), 1, counter, 0, 0, timer, 0});
    });
  }
  if (c == "RCR") {
    return run([&] {
      int tenths = static_cast<int>(std::lround(config_.temperature_f * 10));
      // Without set thermocouples the two readings sit a tenth of a degree either side of the
      // configured temperature.
      int pin17 = thermocouples_set_ ? thermocouple_tenths_[0] : tenths + 1;
      int pin22 = thermocouples_set_ ? thermocouple_tenths_[1] : tenths - 1;
      return rotor_words({42, 0, pin17, pin22, shunt_bits_, 7, 0});
    });
  }
  if (c == "AR") {
    return run([&] {
      double pr = param_number("PR");
      double duty = pr > 0 ? power_duty_ticks() / pr : 0.0;
      // The coil is driven from the supply for the duty's share of each period.
      double coil_v = duty > 0 ? 23.8 + 14.0 * supply_volts_ * duty : 23.8;
      double coil_a = duty > 0 ? 0.05 + 0.06 * supply_volts_ * duty : 0.0;
      std::uniform_int_distribution<int> jitter(-3, 3);
      // Each figure wavers by up to 3 counts and is held at 0, so an unpowered coil cannot read
      // negative.
      auto counts = [&](double v) { return std::max(0L, std::lround(v) + jitter(noise_rng_)); };
      return int_text(counts((coil_v - 23.8) / 217.2 / 3.3 * 32768)) + "," +
             int_text(counts(supply_counts())) + "," + int_text(counts(coil_a / 3.3 * 32768));
    });
  }
  if (c == "PD") return run([&] { return int_text(std::llround(power_duty_ticks())); });
  if (c == "PDA") return run([&] { return std::string(duty_auto_ ? "1" : "0"); });
  if (c == "AI*") return run([&] { return get("AI"); });
  if (c == "SHR") return run([&] { return get("SX"); });
  if (c == "IO") return run([&] { return std::string("00"); });
  if (c == "AX") return run([&] { return int_text(forced_ao_); });
  if (c == "FX") return run([&] { return int_text(forced_fo_); });
  if (c == "RV") return run([&] { return int_text(fixed_rotor_); });
  if (c == "PS") return run([&] { return get("PS"); });
  if (auto reply = constant_data(c)) {
    // An error from here is passed on in a dry run too, where a valid answer would be replaced by
    // the empty text.
    if (!reply->empty() && reply->front() == '!') return reply;
    return run([&] { return *reply; });
  }
  if (c.size() == 3 && c.substr(0, 2) == "VA" && c[2] >= 'A' && c[2] <= 'D')
    return run([&] { return output_segment(c[2] - 'A'); });
  if (auto reply = noise_test_command(c, now_ms, dry)) return reply;

  // Actions.
  if (!config_.reset_flash_word.empty() && c == config_.reset_flash_word) {
    // The order matters: ID is set to "A" in both memories after the defaults are loaded, since
    // those may carry the configured address, and the file is saved last so that it holds the
    // result.
    return run([&] {
      load_defaults();
      set("ID", "A", Memory::working);
      set("ID", "A", Memory::nonvolatile);
      save_nvm_file();
      return ok;
    });
  }
  if (c == "@@") {
    return run([&] {
      commit();
      return ok;
    });
  }
  if (c == "UPC" || c == "ZX") return run([&] { return ok; });
  if (c.size() > 2 && c.substr(0, 2) == "TR") {
    long long v = 0;
    if (c.substr(2) != "*" && !parse_long(c.substr(2), v)) return bad("Bad value");
    return run([&] {
      if (c.substr(2) == "*") {
        // The sample already has the old tare taken off, so it is added back. With a load of 1000
        // already tared the sample reads 0, and without this a second "TR*" would set the tare to
        // 0 and undo it.
        double untared = sample(now_ms, filtered_noise_ad(), false).p4 + static_cast<double>(tare_p4_);
        tare_p4_ = static_cast<long>(clamp_ll(untared, INT32_MIN, INT32_MAX));
      } else {
        tare_p4_ = static_cast<long>(v);
      }
      return ok;
    });
  }
  if (c.size() > 2 && (c.substr(0, 2) == "AX" || c.substr(0, 2) == "FX" || c.substr(0, 2) == "RV")) {
    long long v = 0;
    if (!parse_long(c.substr(2), v) || v < INT32_MIN || v > INT32_MAX) return bad("Bad value");
    return run([&] {
      long& target = c[0] == 'A' ? forced_ao_ : c[0] == 'F' ? forced_fo_ : fixed_rotor_;
      target = static_cast<long>(v);
      return ok;
    });
  }
  if (c.size() > 2 && c.substr(0, 2) == "PD") {
    std::string_view arg = c.substr(2);
    long long v = 0;
    // "-" returns to the automatic duty, "+" is accepted and changes nothing, and a number fixes
    // the duty in ticks.
    if (arg != "-" && arg != "+" && !(parse_long(arg, v) && v >= 0 && v <= 32767)) return bad("Bad value");
    return run([&] {
      if (arg == "-") {
        duty_auto_ = true;
      } else if (arg != "+") {
        duty_auto_ = false;
        duty_fixed_ = static_cast<long>(v);
      }
      return ok;
    });
  }
  // The digit is the new state and the rest is the password, so "PS1" without one falls through
  // and ends as an unknown command.
  if (c.size() > 3 && c.substr(0, 2) == "PS" && (c[2] == '0' || c[2] == '1')) {
    return run([&] {
      if (c.substr(3) != get(kPasswordKey)) return std::string("!Bad password");
      set("PS", std::string(1, c[2]));
      return ok;
    });
  }
  if (c.size() > 3 && c.substr(0, 2) == "PC") {
    // The character after "PC" is the separator, as in "PC/old/new/new", so the sender can choose
    // one that the passwords do not contain.
    char sep = c[2];
    std::string_view rest = c.substr(3);
    auto a = rest.find(sep);
    // A missing first separator is passed on as it is; npos + 1 would wrap to 0 and search from
    // the start again.
    auto b = a == std::string_view::npos ? a : rest.find(sep, a + 1);
    if (b == std::string_view::npos) return bad("Bad form");
    std::string_view old_pw = rest.substr(0, a), new_pw = rest.substr(a + 1, b - a - 1),
                     again = rest.substr(b + 1);
    return run([&] {
      if (old_pw != get(kPasswordKey)) return std::string("!Bad password");
      if (new_pw.empty() || new_pw != again || new_pw.find(sep) != std::string_view::npos)
        return std::string("!Passwords differ");
      set(kPasswordKey, std::string(new_pw));
      return ok;
    });
  }

  // Parameters: the name alone reads, the name and a value (after "==" for identity) writes.
  if (const Param* p = find_param(c)) return run([&] { return get(p->name); });
  if (const Param* p = param_prefix(c)) {
    std::string_view value = c.substr(std::strlen(p->name));
    if (p->identity) {
      // Identity values need the "==" and the others refuse it: "SN==123" but "FL4".
      if (value.substr(0, 2) != "==") return bad("Bad form");
      value.remove_prefix(2);
    } else if (value.substr(0, 2) == "==") {
      return bad("Bad form");
    }
    auto stored = stored_value(p->kind, value);
    // The range is tested on the normalised text, so both checks see the value exactly as it would
    // be stored.
    if (!stored || !in_range(p->name, *stored)) return bad("Bad value");
    if (dry) return std::string();
    // Protection stops writes only; reading by name has already been answered above.
    if (p->protects && is_protected) return bad("Protected");
    // The sender still gets "OK", so only reading the value back shows that it was not stored.
    if (std::string_view(p->name) == "SX" && link_fidelity() <= 0) return ok;  // lost on the way to the rotor
    set(p->name, *stored);
    return ok;
  }
  return bad("Unknown command");
}

}  // namespace qor::sim
