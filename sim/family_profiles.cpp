// The "made" profiles of the families other than AXO: which one a family loads and
// which faults can be planted into it.
#include <utility>

#include "sim/family_profile_text.h"
#include "sim/instrument.h"

namespace qor::sim {

// Each name here has to match a branch of plant_family_fault letter for letter. A name added only
// here would be accepted as text but plant nothing.
const std::vector<std::string>& family_fault_names(Family family) {
  static const std::vector<std::string> felk = {"old-firmware", "no-history", "tech-output"};
  static const std::vector<std::string> ruvo = {"old-firmware", "stock", "default-dac"};
  static const std::vector<std::string> k95 = {"long-formula"};
  static const std::vector<std::string> none = {};
  switch (family) {
    case Family::felk:
      return felk;
    case Family::ruvo:
      return ruvo;
    case Family::k95:
      return k95;
    default:
      return none;
  }
}

// Any profile other than "made" leaves the defaults in place. load_felk_profile writes to nvm_
// only, over the names already there, and does not touch working_.
void Instrument::load_family_profile() {
  if (config_.profile != "made") return;
  switch (config_.family) {
    case Family::felk:
      load_felk_profile();
      break;
    case Family::ruvo:
      load_ruvo_profile();
      break;
    case Family::k95:
      load_k95_profile();
      break;
    default:
      break;
  }
}

void Instrument::plant_family_faults() {
  if (config_.family == Family::axo || config_.profile != "made") return;
  // The result is dropped, so a name unknown to the family is skipped silently. The profile must
  // be loaded first, since "tech-output" edits the "Ai2" already stored: it keeps the first 24
  // digits and changes the last four from 003F to 003E.
  for (const std::string& fault : config_.profile_faults) plant_family_fault(fault);
}

bool Instrument::plant_family_fault(const std::string& name) {
  // Writes both memories, so the fault shows at once and also stands in the nonvolatile copy.
  auto store = [&](const char* key, const std::string& value) {
    set(key, value, Memory::working);
    set(key, value, Memory::nonvolatile);
  };
  const Family family = config_.family;
  if (family == Family::felk && name == "old-firmware") {
    // The version is part of the configuration and not a parameter. other_family answers "VR" from
    // it.
    config_.vr = "1.5.3";
  } else if (family == Family::felk && name == "no-history") {
    store("HS0", std::string(76, '0'));
  } else if (family == Family::felk && name == "tech-output") {
    // output 2 with one point not adjusted
    store("Ai2", get("Ai2").substr(0, 24) + profile_hex16(62));
  } else if (family == Family::ruvo && name == "old-firmware") {
    config_.vr = "2.049";
  } else if (family == Family::ruvo && name == "stock") {
    store("SP", "WO=77812\tCN=Stock");
  } else if (family == Family::ruvo && name == "default-dac") {
    const std::pair<const char*, const char*> defaults[] = {
        {"AJA", "19838"}, {"AJB", "9918"}, {"AJC", "0"}, {"AJD", "-9918"}, {"AJE", "-19838"}};
    for (const auto& [key, value] : defaults) store(key, value);
  } else if (family == Family::k95 && name == "long-formula") {
    std::string hex;
    // Each character becomes two digits, "(" giving "28", and a closing "00" follows, so the 27
    // characters make 56 digits.
    for (unsigned char c : std::string("(CH1*RPM)/63025+TARE-OFFSET")) hex += hex_text(c, 2);
    store("@B2", hex + "00");
  } else {
    return false;
  }
  return true;
}

}  // namespace qor::sim
