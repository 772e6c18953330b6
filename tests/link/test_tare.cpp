/*
 * Checks how the tare is read and how the maximum and minimum are reset and read in each
 * instrument family. The functions under test take no family argument: they go by the stored
 * record, so store has to run before each of them. A scripted instrument supplies the replies and
 * logs the commands, and the log is cleared between cases so that it can be compared exactly.
 * Where a family lacks an operation, PromptScript answers the message and the end of the program
 * arrives as an exception. The last test goes through a serial port to the simulator instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "link/families.h"
#include "link/tare.h"
#include "link/tmi_record.h"
#include "records_fake_instrument.h"
#include "support/prompt_script.h"

using namespace qor;
using qor::test::FakeInstrument;
using Log = std::vector<std::string>;

namespace {

// The default factors of 1 leave counts unchanged, for tests that look only at commands or at
// decoding.
void store(std::int32_t tm_type, double plbfin = 1, double nlbfin = 1) {
  tmi_reset_table();
  InstrumentRecord r;
  r.tm_type = tm_type;
  r.plbfin_per_px = plbfin;
  r.nlbfin_per_px = nlbfin;
  tmi_store_record(r, 0);
}

}  // namespace

TEST(Tare, ReadTarePerFamily) {
  FakeInstrument fake;
  // The factors differ, 0.5 for positive and 0.25 for negative, so a mix-up shows: -100 * 0.25 =
  // -25, while the wrong factor would give -50. FF9C is 65436, less 65536 makes -100.
  struct Case {
    std::int32_t family;
    const char* command;
    const char* reply;
    double expected;
  } cases[] = {
      {TM_TYPE_AXO, "TR", "-100", -25},  // negative: nlbfin_per_px
      {TM_TYPE_AXO, "TR", "100", 50},    // positive: plbfin_per_px
      {TM_TYPE_RUVO, "TV", "-100", -25},
      {TM_TYPE_FELK, "TR", "FF9C", -25},  // signed 16-bit hexadecimal
      {TM_TYPE_OSPIR, "TR", "8", 4},
      {TM_TYPE_LUT, "DT1", "-12.5", -12.5},  // engineering units, unchanged
      {TM_TYPE_K95, "DT1", "3.25", 3.25},
      {TM_TYPE_K95P, "DT1", "7", 7},
  };
  for (const auto& c : cases) {
    store(c.family, 0.5, 0.25);
    fake.clear_log();
    fake.reply(c.command, c.reply);
    EXPECT_DOUBLE_EQ(tmi_read_tare_lbfin(), c.expected) << c.family << " " << c.command;
    EXPECT_EQ(fake.log(), Log{c.command});
  }
}

TEST(Tare, ResetCommandsPerFamily) {
  FakeInstrument fake;
  // The order inside each list counts, since the whole log is compared: K95 needs "T1" ahead of
  // "KYF", and LUT resets its three channels in turn.
  const std::map<std::int32_t, Log> expected = {
      {TM_TYPE_RUVO, {"MX0"}}, {TM_TYPE_AXO, {"MX0"}},       {TM_TYPE_OSPIR, {"MX0"}},
      {TM_TYPE_FELK, {"MR"}},  {TM_TYPE_K95, {"T1", "KYF"}}, {TM_TYPE_LUT, {"MX1*", "MX2*", "MX3*"}},
  };
  for (const auto& [family, commands] : expected) {
    store(family);
    fake.clear_log();
    tmi_reset_maxmin();
    EXPECT_EQ(fake.log(), commands) << family;
  }
}

TEST(Tare, ReadMaxMinPerFamily) {
  FakeInstrument fake;
  fake.reply("MX4", "120,-80");
  fake.reply("MX", "120,-80");
  fake.reply("MX1C", "120,-80");
  fake.reply("MXX", "120");
  fake.reply("MXN", "-80");
  fake.reply("DX1", "12.5");
  fake.reply("DN1", "-3.25");
  // -80 * 0.5 = -40 shows the shared factor; the negative side's 0.25 would have given -20. K95
  // sends "T0" before its two reads.
  struct Case {
    std::int32_t family;
    Log commands;
    double max, min;
  } cases[] = {
      // the positive side's factor for both
      {TM_TYPE_AXO, {"MX4"}, 60, -40},
      {TM_TYPE_RUVO, {"MX"}, 60, -40},
      {TM_TYPE_LUT, {"MX1C"}, 60, -40},
      {TM_TYPE_OSPIR, {"MXX", "MXN"}, 60, -40},
      {TM_TYPE_K95, {"T0", "DX1", "DN1"}, 12.5, -3.25},  // no factor
  };
  for (const auto& c : cases) {
    store(c.family, 0.5, 0.25);
    fake.clear_log();
    double mx = 0, mn = 0;
    tmi_read_maxmin(mx, mn);
    EXPECT_DOUBLE_EQ(mx, c.max) << c.family;
    EXPECT_DOUBLE_EQ(mn, c.min) << c.family;
    EXPECT_EQ(fake.log(), c.commands) << c.family;
  }

  store(TM_TYPE_FELK, 1, 1);
  // Two signed 16-bit words without a separator, maximum first: 0078 is 120 and FF88 is 65416 -
  // 65536 = -120.
  fake.reply("MX", "0078FF88");
  double mx = 0, mn = 0;
  tmi_read_maxmin(mx, mn);
  EXPECT_EQ(mx, 120);
  EXPECT_EQ(mn, -120);
}

TEST(Tare, MalformedMaxMinLeavesValues) {
  FakeInstrument fake;
  // The result is all or nothing: "120,abc" has a good maximum, yet neither variable changes.
  // Three fields are refused like one. The starting 7 and -7 match none of the replies, so an
  // overwritten value would show.
  for (const char* reply : {"120", "120,abc", "abc,5", "", "1,2,3"}) {
    store(TM_TYPE_AXO, 0.5);
    fake.reply("MX4", reply);
    double mx = 7, mn = -7;
    tmi_read_maxmin(mx, mn);
    EXPECT_EQ(mx, 7) << reply;
    EXPECT_EQ(mn, -7) << reply;
  }
  // a short or non-hexadecimal FELK reply is not two numbers either (it does not end the program)
  for (const char* reply : {"0078", "0078FFZZ", "!E"}) {
    store(TM_TYPE_FELK);
    fake.reply("MX", reply);
    double mx = 7, mn = -7;
    tmi_read_maxmin(mx, mn);
    EXPECT_EQ(mx, 7) << reply;
    EXPECT_EQ(mn, -7) << reply;
  }
}

TEST(Tare, FamiliesWithoutTheOperationEndTheProgram) {
  FakeInstrument fake;
  {
    // Each script lives in its own block, so its expected message is gone before the next family
    // is tried.
    qor::test::PromptScript script;
    script.system_answer("Max, Mins not implemented:1107", platform::id_ok);
    store(TM_TYPE_K95P);
    EXPECT_THROW(tmi_reset_maxmin(), qor::test::ProgramEnded);
  }
  {
    qor::test::PromptScript script;
    script.system_answer("Max/Min not implemented:1108", platform::id_ok);
    store(TM_TYPE_GEV);
    double mx = 0, mn = 0;
    EXPECT_THROW(tmi_read_maxmin(mx, mn), qor::test::ProgramEnded);
  }
  {
    qor::test::PromptScript script;
    script.system_answer("Tare not implemented:1100", platform::id_ok);
    store(TM_TYPE_NONE);
    EXPECT_THROW(tmi_read_tare_lbfin(), qor::test::ProgramEnded);
  }
  // None of the three families got a command before the program ended.
  EXPECT_TRUE(fake.log().empty());
}

TEST(Tare, AxoAgainstTheSimulator) {
  qor::test::SimPort server(8);
  platform::SerialPort port;
  qor::test::connect_simulator(server, port);
  EXPECT_EQ(tmi_read_tare_lbfin(), 0);
  tmi_reset_maxmin();
  for (int i = 0; i < 5; ++i) get_reply("P4", -149);
  // The starting 1e9 lies far above any expected reading, so the first check fails if the reply
  // was not decoded and mx kept its value.
  double mx = 1e9, mn = 1e9;
  tmi_read_maxmin(mx, mn);
  EXPECT_LT(mx, 1e9);
  EXPECT_LE(mn, mx);
  const auto t = server.transcript();
  // The simulator's transcript shows the command with a leading "A", whereas the scripted
  // instrument logs plain "MX0".
  EXPECT_TRUE(std::any_of(t.begin(), t.end(), [](const auto& e) { return e.command == "AMX0"; }));
  // The checks above are EXPECTs, which do not leave the test on failure, so a failed one does not
  // skip this close.
  rs232_close_if_open(port);
}
