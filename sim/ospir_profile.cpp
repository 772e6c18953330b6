// The OSPIR's constants "CA" to "CS", its RAM values "@A" to "@J" (what the
// constants make of the conversion) and the override registers "RA" to "RC", as
// an OSPIR answers them; and the "made" profile, a well-made instrument that the
// program's configuration check passes, with the faults that can be planted
// into it.
#include <cmath>
#include <utility>

#include "sim/instrument.h"
#include "sim/sim_text.h"

namespace qor::sim {

namespace {

constexpr double kGainScale = 1.073741824e13;  // 10000 x 2^30

long long param_ll(const std::map<std::string, std::string>& m, const char* name) {
  auto it = m.find(name);
  if (it == m.end()) return 0;
  return std::llround(std::strtod(it->second.c_str(), nullptr));
}

}  // namespace

const std::vector<std::string>& ospir_profile_fault_names() {
  // "equal-gains": no negative adjustment (the negative gain equals the positive);
  // "no-serial": serial number and shaft number at their default 0.
  static const std::vector<std::string> names = {"equal-gains", "no-serial"};
  return names;
}

void Instrument::load_ospir_profile() {
  const std::map<std::string, std::string> shipped = {
      {"CI", "0"}, {"CJ", "0"}, {"RA", "0"}, {"RB", "0"}, {"RC", "0"},
  };
  for (const auto& [name, value] : shipped) nvm_.emplace(name, value);

  if (config_.profile == "made") {
    if (config_.vr == "205") config_.vr = "230";  // the family's default version is below the minimum
    const long long cb = 5166418, cc = 5176751;   // 1600.0 and -1596.8 uV/V at full scale
    const std::pair<const char*, std::string> made[] = {
        {"CA", "16237"},  // 12.5 uV/V
        {"CB", int_text(cb)},
        {"CC", int_text(cc)},
        {"CD", "2233500"},  // 10.001 V at full scale
        {"CE", "2233400"},
        {"CF", "540210000"},
        {"CG", "4"},
        {"CH", "618215990"},  // 77 degrees F
        {"CI", "1000"},
        {"CJ", "0"},
        {"CK", "5000"},
        // the shunt shifts as a shunt calibration under these gains writes them
        {"CL", int_text(std::llround(kGainScale / static_cast<double>(cb)))},
        {"CM", int_text(-std::llround(kGainScale / static_cast<double>(cc)))},
        {"CN", "-8388607"},
        {"CO", "8388607"},
        {"CP", "8123"},
        {"CQ", "24512"},
        {"CR", "QW4713V(5-3)"},
        {"CS", "ACME Test Lab"},
    };
    for (const auto& [name, value] : made) nvm_[name] = value;
  }
  working_ = nvm_;
  for (const std::string& fault : config_.profile_faults) plant_ospir_fault(fault);
  derive_ospir_ram();
}

// "@A".."@J" follow the constants: the zero, both used gains (CB x CD / 2^20 and
// CC x CE / 2^20), both shunt shifts, the filter shift and its rounding, the DAC
// zero and the A/D limits.
void Instrument::derive_ospir_ram() {
  for (Memory memory : {Memory::nonvolatile, Memory::working}) {
    std::map<std::string, std::string>& m = memory == Memory::working ? working_ : nvm_;
    const long long cg = param_ll(m, "CG");
    const long long ram[10] = {
        param_ll(m, "CA"),
        param_ll(m, "CB") * param_ll(m, "CD") / 1048576,
        param_ll(m, "CC") * param_ll(m, "CE") / 1048576,
        param_ll(m, "CL"),
        param_ll(m, "CM"),
        cg,
        cg > 0 && cg < 63 ? 1LL << (cg - 1) : 0,
        param_ll(m, "CF"),
        param_ll(m, "CN"),
        param_ll(m, "CO"),
    };
    for (int i = 0; i < 10; ++i) m[std::string("@") + static_cast<char>('A' + i)] = int_text(ram[i]);
  }
}

bool Instrument::plant_ospir_fault(const std::string& name) {
  auto store = [&](const char* key, const std::string& value) {
    set(key, value, Memory::working);
    set(key, value, Memory::nonvolatile);
  };
  if (name == "equal-gains") {
    store("CC", get("CB"));
  } else if (name == "no-serial") {
    store("CP", "0");
    store("CQ", "0");
  } else {
    return false;
  }
  derive_ospir_ram();
  return true;
}

}  // namespace qor::sim
