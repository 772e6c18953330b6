/*
 * Exercises the "made" profile for families other than the AXO. One test reads the K95 memory
 * image in blocks and compares them with the stored hex text; the other plants each family's
 * faults one at a time and looks for a change in the stored data.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim/instrument.h"

namespace qor::sim {
namespace {

Instrument made(Family family) {
  InstrumentConfig c;
  c.family = family;
  c.profile = "made";
  return Instrument(c);
}

TEST(FamilyProfiles, K95MemoryReadsSixteenBytesOfTheImage) {
  Instrument k95 = made(Family::k95);
  const std::string image = k95.get("MEM0D00");
  // Two hex digits make a byte, so sixteen bytes are 32 digits and offset 0x24, which is 36 bytes,
  // starts at digit 72. Offset 0x3A starts at digit 116, where six image bytes remain and ten
  // erased ones follow.
  EXPECT_EQ(k95.answer("mm0D00", 0), image.substr(0, 32));
  EXPECT_EQ(k95.answer("mm0D24", 0), image.substr(72, 32));
  EXPECT_EQ(k95.answer("mm0CFF", 0), "FF" + image.substr(0, 30));  // erased memory before the image
  EXPECT_EQ(k95.answer("mm0D3A", 0), image.substr(116) + std::string(20, 'F'));
  EXPECT_EQ(k95.answer("mm0D0", 0).value().front(), '!');
  EXPECT_EQ(made(Family::felk).answer("mm0D00", 0).value().front(), '!');
}

TEST(FamilyProfiles, EachFamilyPlantsItsOwnFaults) {
  for (Family family : {Family::felk, Family::ruvo, Family::k95}) {
    SCOPED_TRACE(family_name(family));
    for (const std::string& fault : family_fault_names(family)) {
      // A new instrument for each fault, so an earlier fault cannot supply the change being looked
      // for.
      Instrument m = made(family);
      const auto before = m.parameters(Memory::nonvolatile);
      const std::string vr = m.config().vr;
      EXPECT_TRUE(m.plant_profile_fault(fault)) << fault;
      EXPECT_TRUE(m.parameters(Memory::nonvolatile) != before || m.config().vr != vr) << fault;
    }
    Instrument m = made(family);
    EXPECT_FALSE(m.plant_profile_fault("cal-range"));  // the AXO's
  }
  EXPECT_TRUE(family_fault_names(Family::lut).empty());
}

}  // namespace
}  // namespace qor::sim
