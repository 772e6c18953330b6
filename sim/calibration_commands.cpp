// Calibration services of every family: the shunt switch and its read-back, the
// parameters that adjustments, shunt-calibration writes and the analog-output and
// input-action settings use, and the FELK calibration history.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

#include "sim/instrument.h"
#include "sim/sim_text.h"

namespace qor::sim {

namespace {

constexpr int kFelkHistorySlots = 10;
constexpr std::size_t kFelkRecordDigits = 76;

std::string hex_single(float value) { return hex_text(std::bit_cast<std::uint32_t>(value), 8); }

bool is_hex(std::string_view text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  return !text.empty();
}

std::optional<std::string> done_ok(bool dry) { return dry ? std::string() : std::string("OK"); }

float single_from_hex(std::string_view text) {
  if (text.size() != 8 || !is_hex(text)) return 0.0f;
  std::uint32_t bits = 0;
  for (char c : text)
    bits = bits * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  return std::bit_cast<float>(bits);
}

// How long the bridge takes to follow a shunt switch before the instrument reports
// it, ms.
double shunt_settle_ms(Family family) {
  switch (family) {
    case Family::axo:
      return 60;
    case Family::lut:
      return 30;
    default:
      return 0;
  }
}

// A FELK history record: the stamp (flag bit 31, year - 2000, month, day, hour,
// minute in 1/6/4/5/5/6/5 bits), capacity code, the scaling constants and the two
// shunt factors.
std::string felk_record(bool flagged, int year, int month, int day, int hour, int minute, int capacity_code,
                        const std::string& constants, float positive, float negative) {
  unsigned long long stamp =
      (flagged ? 1ULL << 31 : 0) | static_cast<unsigned long long>(year - 2000) << 25 |
      static_cast<unsigned long long>(month) << 21 | static_cast<unsigned long long>(day) << 16 |
      static_cast<unsigned long long>(hour) << 11 | static_cast<unsigned long long>(minute) << 5;
  return hex_text(stamp, 8) + hex_text(static_cast<unsigned long long>(capacity_code) & 0xFFFF, 4) +
         constants + hex_single(positive) + hex_single(negative);
}

}  // namespace

void Instrument::add_calibration_defaults() {
  std::map<std::string, std::string> extra;
  switch (config_.family) {
    case Family::ruvo:
      extra = {{"AA", "0"}, {"TZA", "0"}};
      break;
    case Family::lut:
      // Two more span points, the temperature compensation, the shunt values, the
      // speed and power channels, three analog outputs (quantity code, volts at
      // zero and at full scale, one spare each) and eight input actions.
      extra = {{"TA", "5"},    {"CE1D", "0.5"},  {"CE1E", "-0.5"}, {"CF1D", "25000"}, {"CF1E", "-24950"},
               {"TCA", "77"},  {"TCC", "77"},    {"TCE", "77"},    {"SVA", "0.5"},    {"SVB", "-0.5"},
               {"PS", "0"},    {"CE2A", "6000"}, {"CE3A", "500"},  {"CF2A", "0"},     {"CF3A", "0"},
               {"CF3B", "0"},  {"AOA", "0"},     {"AOB", "0"},     {"AOC", "10"},     {"AOD", "0"},
               {"AOE", "1"},   {"AOF", "0"},     {"AOG", "5"},     {"AOH", "0"},      {"AOI", "2"},
               {"AOJ", "-10"}, {"AOK", "10"},    {"AOL", "0"},     {"IAA", "1"},      {"IAB", "2"},
               {"IAC", "3"},   {"IAD", "0"},     {"IAE", "16"},    {"IAF", "5"},      {"IAG", "0"},
               {"IAH", "8"}};
      break;
    case Family::felk: {
      // Outputs: torque 0..10 V over full scale, speed 0..5 V, power 0..10 V.
      extra = {{"AC1",
                "4E20000000"
                "00"},
               {"AC2", "4E2000000101"},
               {"AC3", "4E2000000200"},
               {"FS2", hex_single(5000.0f)},
               {"FS3", hex_single(10.0f)}};
      // The factory's calibration in slot 0; the other slots empty.
      const std::string constants = get("FS1", Memory::nonvolatile) + get("CC1A", Memory::nonvolatile) +
                                    get("CC1B", Memory::nonvolatile) + get("SC", Memory::nonvolatile) +
                                    get("OF", Memory::nonvolatile) + get("GN", Memory::nonvolatile);
      extra["HS0"] = felk_record(true, 2023, 6, 1, 10, 30, 201, constants, 10000.0f, -10000.0f);
      for (int slot = 1; slot < kFelkHistorySlots; ++slot)
        extra["HS" + int_text(slot)] = std::string(kFelkRecordDigits, '0');
      break;
    }
    case Family::ospir:
      extra = {{"CH", "0"},         {"CF", "0"},        {"CL", "10240000"},
               {"CM", "-10240000"}, {"CN", "-8388607"}, {"CO", "8388607"}};
      break;
    default:
      break;
  }
  for (const auto& [name, value] : extra) nvm_.emplace(name, value);
  working_ = nvm_;
}

void Instrument::settle_shunt(double now_ms) {
  if (shunt_pending_ >= 0 && now_ms >= shunt_due_ms_) {
    shunt_bits_ = shunt_pending_;
    shunt_pending_ = -1;
  }
}

double Instrument::family_shunt_lbfin() const {
  // About half of full scale either way, as the shunt resistors are chosen.
  double full_scale = 0;
  switch (config_.family) {
    case Family::lut:
      full_scale = param_number("CE1A");
      break;
    case Family::ruvo:
      full_scale = single_from_hex(get("CCA"));
      break;
    case Family::k95p:
      full_scale = param_number("FS1");
      break;
    default:
      return 0;
  }
  return shunt_bits_ == 3 ? 0.5 * full_scale : shunt_bits_ == 1 ? -0.5 * full_scale : 0.0;
}

double Instrument::converter_volts(double code) { return (code - 327680.0) * 15.36 / 327680.0; }

double Instrument::analog_output_volts() const {
  if (forced_ao_ >= 0) return converter_volts(static_cast<double>(forced_ao_));
  const char* tech[] = {"ADA", "ADB", "ADC", "ADD", "ADE"};
  const char* user[] = {"ACA", "ACB", "ACC", "ACD", "ACE"};
  const double fs = param_number("FS");
  const double fraction = fs != 0 ? last_sample_.p4 / (fs * 32768.0) : 0.0;
  const double v0 = param_number("AVA") * 1e-6, v1 = param_number("AVB") * 1e-6;
  const double wanted = v0 + fraction * (v1 - v0);
  // the segment between the two points around the wanted voltage, the outer ones extended
  const int s = wanted > 5 ? 0 : wanted > 0 ? 1 : wanted > -5 ? 2 : 3;
  const double va = (2 - s) * 5.0, vb = (1 - s) * 5.0;
  const double ca = param_number(tech[s]) + param_number(user[s]);
  const double cb = param_number(tech[s + 1]) + param_number(user[s + 1]);
  const double code = ca + (wanted - va) * (ca - cb) / (va - vb);
  return converter_volts(std::clamp(code, 0.0, 655350.0));
}

std::optional<std::string> Instrument::calibration_command(std::string_view c, double now_ms, bool dry) {
  const Family family = config_.family;
  // LUT: the eight inputs' actions "IAA".."IAH" take its twenty action codes 0 to 19.
  if (family == Family::lut && c.size() > 3 && c.substr(0, 2) == "IA" && c[2] >= 'A' && c[2] <= 'H') {
    long long v = 0;
    if (!parse_long(c.substr(3), v) || v < 0 || v > 19) return std::string("!Bad value");
    if (!dry) set(std::string(c.substr(0, 3)), int_text(v));
    return done_ok(dry);
  }
  if (!dry) settle_shunt(now_ms);
  auto done = [&](std::string reply) -> std::optional<std::string> {
    return dry ? std::string() : std::move(reply);
  };

  // "ASA" off, "ASB" positive, "ASC" negative; the state shows once the bridge has settled.
  if (c.size() == 3 && c.substr(0, 2) == "AS" && family != Family::gev) {
    int bits = c[2] == 'A' ? 0 : c[2] == 'B' ? 3 : c[2] == 'C' ? 1 : -1;
    if (bits < 0) return std::string("!Bad shunt");
    if (dry) return std::string();
    shunt_pending_ = bits;
    shunt_due_ms_ = now_ms + shunt_settle_ms(family);
    settle_shunt(now_ms);
    return std::string("OK");
  }
  if (c == "AS") {
    // Each family reports the state its own way: AXO the shunt bits, LUT bit 7
    // positive and bit 6 negative, RUVO the sign, K95+ the switch letter.
    switch (family) {
      case Family::axo:
        return done(int_text(shunt_bits_));
      case Family::lut:
        return done(int_text(shunt_bits_ == 3 ? 128 : shunt_bits_ == 1 ? 64 : 0));
      case Family::ruvo:
        if (ruvo_old_firmware()) return std::string("!Unknown command");
        return done(shunt_bits_ == 3 ? "1" : shunt_bits_ == 1 ? "-1" : "0");
      case Family::k95p:
        return done(shunt_bits_ == 3 ? "B" : shunt_bits_ == 1 ? "C" : "A");
      default:
        return std::nullopt;
    }
  }
  // K95 and K95+ zero themselves ("CL1A" takes the instrument a while).
  if ((family == Family::k95 || family == Family::k95p) && c == "CL1A") return done("OK");
  if (family == Family::felk && c.size() >= 3 && c.substr(0, 2) == "HS") {
    // "HS<slot>" reads a history record, "HS<slot><76 hex digits>" writes one.
    if (c[2] < '0' || c[2] > '9') return std::string("!Bad slot");
    const std::string slot = "HS" + std::string(1, c[2]);
    std::string_view record = c.substr(3);
    if (record.empty()) return done(get(slot));
    if (record.size() != kFelkRecordDigits || !is_hex(record)) return std::string("!Bad record");
    if (!dry) set(slot, std::string(record));
    return done("OK");
  }
  return std::nullopt;
}

}  // namespace qor::sim
