// The shunt switch, its read-back per family and the verified switch, against the
// simulated instrument of each family and a scripted one for the odd replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config_sim_fixture.h"
#include "link/calpoints.h"
#include "link/families.h"
#include "link/shunt.h"
#include "link/tmi_record.h"
#include "records_fake_instrument.h"
#include "support/prompt_script.h"

namespace {

using namespace qor;
using qor::test::FakeInstrument;

// Compares whole strings, so a read-back "AS" is not counted as the switch command "ASA".
std::size_t count_of(const std::vector<std::string>& commands, const std::string& c) {
  return static_cast<std::size_t>(std::count(commands.begin(), commands.end(), c));
}

// Makes the given family the stored one for the calls that follow. The reset comes first so that
// no record of an earlier case is left behind. vr goes into elements 1 and 3 of version_numbers,
// the other two stay empty.
void store_family(std::int32_t family, bool inverted = false, const std::string& vr = "") {
  tmi_reset_table();
  InstrumentRecord r;
  r.tm_type = family;
  r.inverted_cal_flag = inverted;
  r.version_numbers = {"", vr, "", vr};
  tmi_store_record(r, 0);
}

class ShuntSim : public qor::test::ConfigSimTest {};

// Felk, ospir and k95 still pass the verified switch, although tmi_get_shunt_state answers
// TMI_SHUNT_NONE for them whatever was set. For those three a true result therefore does not mean
// that a state was read from the instrument.
TEST_F(ShuntSim, EveryStateSwitchedAndReadBackInEachFamily) {
  struct Case {
    sim::Family family;
    bool reads_back;  // the family reports its state in "AS"
  };
  for (const Case c :
       {Case{sim::Family::axo, true}, Case{sim::Family::lut, true}, Case{sim::Family::ruvo, true},
        Case{sim::Family::k95p, true}, Case{sim::Family::felk, false}, Case{sim::Family::ospir, false},
        Case{sim::Family::k95, false}}) {
    start(qor::test::family_config(c.family));
    const char* name = sim::family_name(c.family);
    for (const std::int32_t state : {TMI_SHUNT_POS, TMI_SHUNT_NEG, TMI_SHUNT_NONE}) {
      sim->clear_transcript();
      EXPECT_TRUE(tmi_set_shunt_verified(state)) << name << " " << state;
      const std::string letter = state == TMI_SHUNT_POS ? "ASB" : state == TMI_SHUNT_NEG ? "ASC" : "ASA";
      // the wait after a switch covers the bridge's settling: one switch is enough
      EXPECT_EQ(count_of(commands(), letter), 1u) << name << " " << state;
      EXPECT_EQ(tmi_get_shunt_state(), c.reads_back ? state : TMI_SHUNT_NONE) << name;
    }
  }
}

// One good switch costs two commands, the switch and the rotor read-back "RCR". When the reply
// cannot be decoded, the pair is repeated, which gives 30 of each before the call returns false.
TEST_F(ShuntSim, AxoVerifiesThroughTheRotorReplyAndGivesUpAfterThirtySwitches) {
  start();
  sim->clear_transcript();
  EXPECT_TRUE(tmi_set_shunt_verified(TMI_SHUNT_NEG));
  EXPECT_EQ(commands(), (std::vector<std::string>{"ASC", "RCR"}));
  EXPECT_EQ(sim->with_instrument([](sim::Instrument& i) { return i.shunt_bits(); }), 1);

  sim->set_faults(qor::test::error_faults({"RCR"}));  // a reply that is no rotor words
  sim->clear_transcript();
  EXPECT_FALSE(tmi_set_shunt_verified(TMI_SHUNT_POS));
  EXPECT_EQ(count_of(commands(), "ASB"), 30u);
  EXPECT_EQ(count_of(commands(), "RCR"), 30u);
}

// With version 2.030 the transcript holds 30 "ASB" and nothing else, so no read-back is even asked
// for and the load shunt ends as not confirmed. Switching off needs no confirmation here: a single
// "ASA" succeeds.
TEST_F(ShuntSim, RuvoOldFirmwareCannotConfirmALoadShunt) {
  start(qor::test::family_config(sim::Family::ruvo, "2.030"));
  sim->clear_transcript();
  EXPECT_FALSE(tmi_set_shunt_verified(TMI_SHUNT_POS));
  EXPECT_EQ(commands(), std::vector<std::string>(30, "ASB"));
  sim->clear_transcript();
  EXPECT_TRUE(tmi_set_shunt_verified(TMI_SHUNT_NONE));
  EXPECT_EQ(commands(), (std::vector<std::string>{"ASA"}));
}

TEST(ShuntReplies, RotorReplyLengthAndFamilyReplies) {
  FakeInstrument fake;
  store_family(TM_TYPE_AXO);
  // seven words low byte first; the fifth holds the shunt bits
  const std::string positive = "2A000000FF02FD0203000700000";  // 27 digits: six words and change
  // 23 digits cut the sixth word short and are refused, 24 digits make six whole words and are
  // enough. In those 24 the fifth word is "0300", low byte first, so 3, which is the positive
  // shunt.
  fake.reply("RCR", positive.substr(0, 23));
  EXPECT_FALSE(tmi_set_shunt_verified(TMI_SHUNT_POS));
  fake.reply("RCR", positive.substr(0, 24));
  fake.clear_log();
  EXPECT_TRUE(tmi_set_shunt_verified(TMI_SHUNT_POS));
  EXPECT_EQ(fake.log(), (std::vector<std::string>{"ASB", "RCR"}));
  fake.reply("RCR", "2A000000FF02FD0202000700");  // bits 2: off
  EXPECT_TRUE(tmi_set_shunt_verified(TMI_SHUNT_NONE));

  struct Case {
    std::int32_t family;
    bool inverted;
    std::string as_reply;
    std::int32_t state;
  };
  // LUT rows turn on the values 128 and 64: 255 contains both and is undetermined, 63 contains
  // neither and is off. The inverted flag swaps the two signs, so 64 then reads as positive. RUVO
  // goes by the sign of the number, and a reply that is no number counts as off. For K95P the
  // unknown letter "x" is taken like "B", not as an error.
  const Case cases[] = {
      {TM_TYPE_AXO, false, "3", TMI_SHUNT_POS},
      {TM_TYPE_AXO, false, "1", TMI_SHUNT_NEG},
      {TM_TYPE_AXO, false, "2", TMI_SHUNT_NONE},
      {TM_TYPE_LUT, false, "128", TMI_SHUNT_POS},
      {TM_TYPE_LUT, true, "128", TMI_SHUNT_NEG},
      {TM_TYPE_LUT, true, "64", TMI_SHUNT_POS},
      {TM_TYPE_LUT, false, "255", TMI_SHUNT_UNDETERMINED},
      {TM_TYPE_LUT, false, "63", TMI_SHUNT_NONE},
      {TM_TYPE_RUVO, false, "12.5", TMI_SHUNT_POS},
      {TM_TYPE_RUVO, false, "-3", TMI_SHUNT_NEG},
      {TM_TYPE_RUVO, false, "!E", TMI_SHUNT_NONE},
      {TM_TYPE_K95P, false, "A", TMI_SHUNT_NONE},
      {TM_TYPE_K95P, false, "B", TMI_SHUNT_POS},
      {TM_TYPE_K95P, false, "x", TMI_SHUNT_POS},
      {TM_TYPE_K95P, false, "C", TMI_SHUNT_NEG},
  };
  for (const Case& c : cases) {
    // RUVO gets a version because its handling depends on the firmware; the other families are
    // stored with an empty one.
    store_family(c.family, c.inverted, c.family == TM_TYPE_RUVO ? "3.051" : "");
    fake.reply("AS", c.as_reply);
    EXPECT_EQ(tmi_get_shunt_state(), c.state) << c.family << " " << c.as_reply;
  }
}

TEST(ShuntReplies, FamiliesWithoutAShuntSendNothing) {
  FakeInstrument fake;
  // Even the request for no shunt fails for these, since there is nothing to switch. The state is
  // undetermined rather than TMI_SHUNT_NONE, which sets them apart from the families that merely
  // cannot report it.
  for (const std::int32_t family : {TM_TYPE_GEV, TM_TYPE_NONE, 0}) {
    store_family(family);
    fake.clear_log();
    tmi_set_shunt(TMI_SHUNT_POS);
    EXPECT_FALSE(tmi_set_shunt_verified(TMI_SHUNT_NONE));
    EXPECT_EQ(tmi_get_shunt_state(), TMI_SHUNT_UNDETERMINED);
    EXPECT_TRUE(fake.log().empty()) << family;
  }
}

}  // namespace
