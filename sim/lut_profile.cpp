// The LUT's stored parameters beyond those identification reads, as a LUT
// answers them: every entry of its configuration template, the live conversion
// formulas "@R*" and "@A*", the override registers "@O*" and the rotor power
// reading "PWa"; and the "made" profile, a well-made three-channel instrument
// that the program's configuration check passes, with the faults that can be
// planted into it.
#include <cmath>
#include <utility>

#include "sim/instrument.h"
#include "sim/sim_text.h"

namespace qor::sim {

namespace {

constexpr double kDacPerVolt = 2129.818507218709;
constexpr double kDacZeroVolts = 15.480961923847694;
constexpr double kHpFactor = 63025.35746439055;  // lbf-in x RPM per Hp

std::string dac_text(double volts) { return real_text((volts + kDacZeroVolts) * kDacPerVolt); }

std::string letter(int i) { return std::string(1, static_cast<char>('A' + i)); }

}  // namespace

const std::vector<std::string>& lut_profile_fault_names() {
  // "default-shunt": the shunt spans as shipped; "io-changed": I/O line 1 set to
  // no function and the low limit of line 2 moved; "vemq-model": the same model
  // number written with its leading "VEMQ".
  static const std::vector<std::string> names = {"default-shunt", "io-changed", "vemq-model"};
  return names;
}

void Instrument::load_lut_profile() {
  std::map<std::string, std::string> shipped = {
      {"OL1", "20000"}, {"DS1", "1"},      {"CE1F", "0"},    {"CF1F", "0"},  {"TCB", "0"},
      {"TCD", "0"},     {"TCF", "0"},      {"UN2", "RPM"},   {"DS2", "1"},   {"OL2", "15000"},
      {"CE2B", "1"},    {"CF2B", "20000"}, {"SCA", "1"},     {"SCB", "0.5"}, {"SCC", "16000"},
      {"SCD", "16000"}, {"SCE", "0"},      {"UN3", "Hp"},    {"DS3", "1"},   {"OL3", "3000"},
      {"CE3B", "1"},    {"IOI", "0"},      {"CCA", "0"},     {"CCB", "0"},   {"CCC", "0"},
      {"PWA", "444"},   {"PWB", "44"},     {"PWC", "16096"}, {"PWD", "371"}, {"TMB", "0"},
      {"PWa", "52"},  // the rotor power duty the regulator runs at now, ticks
  };
  const double levels[3] = {10, 0, -10};
  for (int i = 12; i < 21; ++i) shipped["AO" + letter(i)] = dac_text(levels[(i - 12) % 3]);
  // Temp-Ok, Torque-Ok, Tare, Speed-Ok, Reset-Maxmin, Clear-Tare, +Cal, -Cal; limits 1.1 and -1.1 FS
  const char* const io[8] = {"19", "16", "3", "17", "5", "4", "1", "2"};
  for (int i = 0; i < 8; ++i) {
    shipped["IO" + letter(i)] = io[i];
    shipped["IL" + letter(2 * i)] = "1.1";
    shipped["IL" + letter(2 * i + 1)] = "-1.1";
  }
  // "@R*": gain whole, gain / 4096, offset x 32768, raw high, pole0 high, raw low, pole0 low, shift
  const char* const raw[10] = {
      "32768,0,0,8388607,1073741824,-8388608,-1073741824,0",          // temperature
      "26214,1638,0,20000,655360000,-20000,-655360000,2",             // power
      "40000,0,0,16000,655360000,0,0,3",                              // speed
      "49152,1024,-16626,8388607,1073741824,-8388608,-1073741824,4",  // torque, four segments
      "49160,2048,-16626,8388607,1073741824,-8388608,-1073741824,4",
      "49144,512,-16626,8388607,1073741824,-8388608,-1073741824,4",
      "49156,3072,-16626,8388607,1073741824,-8388608,-1073741824,4",
      "49152,1024,-1665200,8388607,1073741824,-8388608,-1073741824,4",  // shunt on, each way
      "49152,1024,1632000,8388607,1073741824,-8388608,-1073741824,4",
      "49152,0,0,8388607,1073741824,-8388608,-1073741824,4",  // creep compensation
  };
  for (int i = 0; i < 10; ++i) shipped["@R" + letter(i)] = raw[i];
  // "@A*": gain whole, gain / 256, offset x 8192, input high, DAC high, input low, DAC low
  for (int k = 0; k < 12; ++k)
    shipped["@A" + letter(k)] =
        k % 2 == 0 ? "10,166,270106,32767,54270,0,32972" : "10,166,270106,0,32972,-32768,11673";
  for (int i = 0; i < 9; ++i) shipped["@O" + letter(i)] = "0";
  for (const auto& [name, value] : shipped) nvm_.emplace(name, value);
  nvm_["TMA"] = "2531";  // the stator temperature gain, an integer as the LUT keeps it

  if (config_.profile == "made") {
    const double capacity = 10000, rated_rpm = 15000;
    const std::pair<const char*, std::string> made[] = {
        {"SD", "3"},
        {"UIA", "24155V(1-4)"},  // temperature code "55": rotor adjusted at 67 to 85 degrees F
        {"UCA", "655360000"},
        {"TA", "5"},
        {"CE1A", real_text(capacity)},
        {"CF1A", "507.4"},  // 12.5 uV/V zero offset
        {"CE1B", "0.99"},
        {"CF1B", "64297.7"},  // 1600 uV/V at full scale
        {"CE1C", "-0.99"},
        {"CF1C", "-64200"},
        {"CE1D", "0.5"},
        {"CF1D", "32480"},
        {"CE1E", "-0.5"},
        {"CF1E", "-32420"},
        {"SVA", "101100"},
        {"SVB", "-100900"},
        {"TCA", "77"},
        {"TCB", "1.5"},
        {"TCC", "77.5"},
        {"TCD", "6.5e-05"},
        {"TCE", "76.5"},
        {"TCF", "0.00012"},
        {"OL2", real_text(rated_rpm)},
        {"CE2A", real_text(rated_rpm)},
        {"CE3A", real_text(capacity * rated_rpm / kHpFactor)},
        {"CF3B", "400000000"},
        {"AOA", "0"},
        {"AOB", "0"},
        {"AOC", "10"},
        {"AOD", "10"},
        {"AOE", "1"},
        {"AOF", "0"},
        {"AOG", "10"},
        {"AOH", "10"},
        {"AOI", "2"},
        {"AOJ", "0"},
        {"AOK", "10"},
        {"AOL", "10"},
        // each output's converter adjusted a few tenths of a count off nominal
        {"AOM", "54270.5"},
        {"AON", "32972.1"},
        {"AOO", "11673.9"},
        {"AOP", "54270.1"},
        {"AOQ", "32971.9"},
        {"AOR", "11673.8"},
        {"AOS", "54269.6"},
        {"AOT", "32971.4"},
        {"AOU", "11673.3"},
    };
    for (const auto& [name, value] : made) nvm_[name] = value;
  }
  working_ = nvm_;
  for (const std::string& fault : config_.profile_faults) plant_lut_fault(fault);
}

bool Instrument::plant_lut_fault(const std::string& name) {
  auto store = [&](const char* key, const std::string& value) {
    set(key, value, Memory::working);
    set(key, value, Memory::nonvolatile);
  };
  if (name == "default-shunt") {
    store("SVA", "100975.09988518943");
    store("SVB", "-100975.09988518943");
  } else if (name == "io-changed") {
    store("IOA", "0");
    store("ILD", "-1");
  } else if (name == "vemq-model") {
    store("UIA", "VEMQ" + get("UIA"));
  } else {
    return false;
  }
  return true;
}

}  // namespace qor::sim
