// The AXO "made" profile: a well-made, factory-fresh instrument, and the faults
// that can be planted into it.
#include <cmath>
#include <utility>

#include "sim/instrument.h"
#include "sim/sim_text.h"

namespace qor::sim {

namespace {

constexpr double kLoadFraction = 0.99;  // the load points sit just under full scale
// The shunt signal of a 100 kilo-ohm resistor across a 2000 ohm bridge arm, as the new
// rotor board reads it (uV/V), each way.
constexpr double kShuntPosUvpv = 1238.0;
constexpr double kShuntNegUvpv = -1237.5;
constexpr int kAdjustTempHalfDeci = 1500;  // 75.0 degrees F during the adjustments
// "rf-weak": the rotor's receiver loses messages at every frequency, so no RF step is good
constexpr double kWeakRfPeak = 2990;

}  // namespace

const std::vector<std::string>& profile_fault_names() {
  static const std::vector<std::string> names = {"cal-range", "old-firmware", "other-family",
                                                 "noisy",     "hot",          "rf-weak"};
  return names;
}

void Instrument::load_axo_profile() {
  if (config_.profile != "made") return;
  shunt_pos_ad_ = kShuntPosUvpv / uvpv_per_ad_;
  shunt_neg_ad_ = kShuntNegUvpv / uvpv_per_ad_;
  rf_centre_hz_ = 20e6;

  const double capacity = param_number("CEA");
  const double load = kLoadFraction * capacity;
  const long long cfb = std::llround(load * pos_ad_per_lbfin_ * 1000);
  const long long cfc = -std::llround(load * neg_ad_per_lbfin_ * 1000);
  const long long cfd = std::llround(shunt_pos_ad_ * 1000);
  const long long cfe = std::llround(shunt_neg_ad_ * 1000);
  // the shunts' engineering values as a shunt calibration under these load spans writes them
  const double ced = load * static_cast<double>(cfd) / static_cast<double>(cfb);
  const double cee = -load * static_cast<double>(cfe) / static_cast<double>(cfc);

  const std::pair<const char*, std::string> made[] = {
      {"SN", "345"},
      {"FS", "20000"},
      {"OL", "1"},
      {"SS", "1"},
      {"AOC", "0.1"},
      {"AFA", "10000000"},  // 10 kHz at zero, 15 kHz at full scale, in mHz
      {"AFB", "15000000"},
      // the output converter adjusted a few tenths of a count off its nominal points
      {"ADA", "542701"},
      {"ADB", "436209"},
      {"ADC", "329718"},
      {"ADD", "223227"},
      {"ADE", "116736"},
      {"IAA", "1"},  // +Cal, -Cal, Tare, Clear-Tare, Reset-Maxmin
      {"IAB", "2"},
      {"IAC", "4"},
      {"IAD", "5"},
      {"IAE", "3"},
      {"CEB", real_text(load)},
      {"CEC", real_text(-load)},
      {"CED", single_text(static_cast<float>(ced))},
      {"CEE", single_text(static_cast<float>(cee))},
      {"CFB", int_text(cfb)},
      {"CFC", int_text(cfc)},
      {"CFD", int_text(cfd)},
      {"CFE", int_text(cfe)},
      {"CFG", int_text(kAdjustTempHalfDeci)},
      {"CFH", int_text(kAdjustTempHalfDeci)},
      {"CFI", int_text(kAdjustTempHalfDeci)},
      {"TCC", "1750"},  // upper compensation point 175.0 degrees F
      {"TCE", "65"},    // span slope, ppm per degree F
      {"OFA", "20000000"},
      {"OFB", "9750000"},
  };
  for (const auto& [name, value] : made) nvm_[name] = value;
  working_ = nvm_;
  for (const std::string& fault : config_.profile_faults) plant_profile_fault(fault);
}

bool Instrument::plant_profile_fault(const std::string& name) {
  if (config_.family == Family::lut) return plant_lut_fault(name);
  if (config_.family == Family::ospir) return plant_ospir_fault(name);
  if (config_.family != Family::axo) return plant_family_fault(name);
  auto store = [&](const char* key, const std::string& value) {
    set(key, value, Memory::working);
    set(key, value, Memory::nonvolatile);
  };
  if (name == "cal-range") {
    store("CFA", int_text(std::llround(600.0 / uvpv_per_ad_ * 1000)));
  } else if (name == "old-firmware") {
    config_.vr = "i78m164r" + int_text(rotor_version_);
  } else if (name == "other-family") {
    store("MD", "VEMQ27155V(5-3)");
  } else if (name == "noisy") {
    set_noise(NoiseLevel::high);
  } else if (name == "hot") {
    set_temperature_f(100.0);
  } else if (name == "rf-weak") {
    rf_peak_ = kWeakRfPeak;
  } else {
    return false;
  }
  return true;
}

}  // namespace qor::sim
