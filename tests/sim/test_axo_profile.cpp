/*
 * Runs the simulated instrument with its "made" profile, alone and with planted faults, and parses
 * the options that select both. Faults enter in two ways: listed in the configuration before
 * construction, or planted into a running instrument. Most checks send one command and compare the
 * bare answer text. The fault test keeps a single instrument throughout, so each planted fault
 * adds to those before it and the order of its steps matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/instrument.h"
#include "sim/sim_options.h"

namespace qor::sim {
namespace {

InstrumentConfig made(const std::vector<std::string>& planted = {}) {
  InstrumentConfig c;
  c.profile = "made";
  c.profile_faults = planted;
  return c;
}

// An unanswered command becomes "(none)", which fails a text comparison and makes std::stol throw,
// so silence cannot pass as a reading.
std::string ask(Instrument& m, const std::string& command) { return m.answer(command, 0).value_or("(none)"); }

TEST(AxoProfile, OptionsChooseTheProfileAndItsFaults) {
  SimOptions o;
  std::string error;
  ASSERT_TRUE(parse_sim_options({"--profile", "made", "--plant", "noisy", "--plant", "hot"}, o, &error))
      << error;
  EXPECT_EQ(o.instrument.profile, "made");
  EXPECT_EQ(o.instrument.profile_faults, (std::vector<std::string>{"noisy", "hot"}));
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--profile", "used"}, std::vector<std::string>{"--plant", "broken"}}) {
    SimOptions x;
    EXPECT_FALSE(parse_sim_options(bad, x, &error)) << bad[0];
  }
  EXPECT_NE(sim_usage().find("--plant FAULT"), std::string::npos);
}

TEST(AxoProfile, WellMadeInstrumentKeepsItsLinkAndReadings) {
  Instrument plain, m(made());
  EXPECT_EQ(ask(m, "AFS"), "20000");
  EXPECT_EQ(ask(m, "AOFA"), "20000000");
  // the receiver follows the RF register: full fidelity at 20 MHz
  EXPECT_GE(std::stol(ask(m, "AAA")), 2990);
  EXPECT_EQ(ask(plain, "AOFA"), "13560000");
  // the same torque reads the same through the profile's own calibration
  m.set_signal(Signal::constant, 2500, 2);
  plain.set_signal(Signal::constant, 2500, 2);
  m.set_noise(NoiseLevel::low);
  plain.set_noise(NoiseLevel::low);
  EXPECT_NEAR(std::stod(ask(m, "ADC")), std::stod(ask(plain, "ADC")), 0.5);
  // the profile survives a power cycle: it is what the instrument stores
  m.power_up();
  EXPECT_EQ(ask(m, "ASN"), "345");
}

TEST(AxoProfile, PlantedFaults) {
  Instrument m(made({"old-firmware", "other-family"}));
  EXPECT_EQ(ask(m, "AVR"), "i78m164r1005");
  EXPECT_EQ(ask(m, "AMD"), "VEMQ27155V(5-3)");
  EXPECT_EQ(m.get("MD", Memory::nonvolatile), "VEMQ27155V(5-3)");
  // planted into a running instrument
  EXPECT_TRUE(m.plant_profile_fault("hot"));
  EXPECT_EQ(ask(m, "ATP"), "100");
  // Taken with "hot" already planted, so the ratio below shows what "noisy" alone adds.
  const double quiet = m.noise_uvpv();
  EXPECT_TRUE(m.plant_profile_fault("noisy"));
  EXPECT_GT(m.noise_uvpv(), 2 * quiet);
  EXPECT_TRUE(m.plant_profile_fault("cal-range"));
  // CFA holds thousandths of a count, so 0.001 and the uV/V per count turn it into 600 uV/V.
  EXPECT_NEAR(std::stod(ask(m, "ACFA")) * 0.001 * m.uvpv_per_count(), 600, 0.01);
  // no RF frequency gives a perfect link
  EXPECT_GE(std::stol(ask(m, "AAA")), 2999);
  EXPECT_TRUE(m.plant_profile_fault("rf-weak"));
  // Read twenty times, so that one low reading by chance is not enough to pass.
  for (int i = 0; i < 20; ++i) EXPECT_LE(std::stol(ask(m, "AAA")), 2990);
  EXPECT_FALSE(m.plant_profile_fault("unknown"));
  EXPECT_EQ(profile_fault_names().size(), 6u);
}

}  // namespace
}  // namespace qor::sim
