#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/instrument.h"
#include "sim/sim_options.h"

namespace qor::sim {
namespace {

InstrumentConfig made(Family family, const std::vector<std::string>& planted = {}) {
  InstrumentConfig c;
  c.family = family;
  c.profile = "made";
  c.profile_faults = planted;
  return c;
}

std::string ask(Instrument& m, const std::string& command) { return m.answer(command, 0).value_or("(none)"); }

TEST(LutOspirProfiles, OptionsTakeEachFamilysFaults) {
  SimOptions o;
  std::string error;
  ASSERT_TRUE(parse_sim_options({"--family", "LUT", "--profile", "made", "--plant", "io-changed"}, o, &error))
      << error;
  EXPECT_EQ(o.instrument.profile_faults, std::vector<std::string>{"io-changed"});
  ASSERT_TRUE(parse_sim_options({"--family", "OSPIR", "--plant", "equal-gains"}, o, &error)) << error;
  // a fault of another family is no fault of this one
  Instrument lut(made(Family::lut));
  EXPECT_FALSE(lut.plant_profile_fault("equal-gains"));
  EXPECT_FALSE(lut.plant_profile_fault("hot"));
}

TEST(LutOspirProfiles, OspirRamFollowsItsConstants) {
  Instrument m(made(Family::ospir));
  EXPECT_EQ(ask(m, "CB"), "5166418");
  EXPECT_EQ(ask(m, "@B"), "11004633");  // CB x CD / 2^20
  EXPECT_EQ(ask(m, "@G"), "8");         // 2^(CG - 1)
  EXPECT_TRUE(m.plant_profile_fault("equal-gains"));
  EXPECT_EQ(ask(m, "CC"), "5166418");
  EXPECT_EQ(ask(m, "@C"), "11004140");  // CC x CE / 2^20 with the new CC
  EXPECT_EQ(m.get("@C", Memory::nonvolatile), "11004140");
  // the family's default instrument answers the live values too
  InstrumentConfig c;
  c.family = Family::ospir;
  Instrument plain(c);
  EXPECT_EQ(ask(plain, "@A"), ask(plain, "CA"));
  EXPECT_EQ(ask(plain, "RB"), "0");
}

TEST(LutOspirProfiles, LutAnswersItsReportsCommands) {
  InstrumentConfig c;
  c.family = Family::lut;
  Instrument m(c);
  for (const char* command : {"APWa", "A@RA", "A@AL", "A@OI", "AAOU", "AILP", "ATMB", "ASCE"})
    EXPECT_NE(ask(m, command).substr(0, 1), "!") << command;
  EXPECT_EQ(ask(m, "ATMA"), "2531");
}

}  // namespace
}  // namespace qor::sim
