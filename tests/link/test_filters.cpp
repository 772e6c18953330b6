/*
 * Checks the conversion between a cut-off in hertz and a family's filter index, the commands that
 * set and read the filter, the fast flag, and the stack that saves and restores filters. Most
 * tests put a bare record in the table with store and let a fake instrument answer, then compare
 * its log with the exact commands expected. Setting a filter goes from hertz to index to command,
 * and where the family can be read back the result comes from that reading. The record table and
 * the filter stack outlive a single test, so store resets the table and empty_stack drains the
 * stack. The last test repeats the push and pop sequence against the simulator.
 */
#include <gtest/gtest.h>

#include <string>

#include "link/families.h"
#include "link/filters.h"
#include "link/tmi_record.h"
#include "records_fake_instrument.h"
#include "shared/convconst.h"

using namespace qor;
using qor::test::FakeInstrument;

namespace {

// Leaves a single record holding just the family and its base frequency; the filter calls below
// that name no record work from it.
void store(std::int32_t tm_type, double filter_frequency) {
  tmi_reset_table();
  InstrumentRecord r;
  r.tm_type = tm_type;
  r.filter_frequency = filter_frequency;
  tmi_store_record(r, 0);
}

// Popping sends commands when there is something to restore, so tests call this before they clear
// or inspect the log.
void empty_stack() {
  while (tmi_filter_stack_depth() > 0) tmi_pop_filter();
}

// True for a mnemonic with a value behind it, such as "FL4"; the bare "FL" is a query and gives
// false.
bool is_set(const std::string& c, const std::string& mnemonic) {
  return c.size() > mnemonic.size() && c.starts_with(mnemonic);
}

}  // namespace

// Zero hertz asks for the family's default index (0 for AXO, 1 for OSPIR, 2 for RUVO), and -1 asks
// for the trivial filter, index 0. With a 20000 Hz base, 3000 Hz still falls to index 0 because
// index 1 is already down at about 981 Hz.
TEST(Filters, IndexFromHertz) {
  store(TM_TYPE_AXO, 20000);
  struct Case {
    double hz;
    std::int32_t index;
  } cases[] = {{20000, 0}, {3000, 0}, {1000, 1}, {100, 4}, {10, 7}, {1, 10}, {-1, 0}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(tmi_filter_index(c.hz), c.index) << c.hz;
  store(TM_TYPE_OSPIR, 7812.5);
  EXPECT_EQ(tmi_filter_index(0), 1);
  store(TM_TYPE_RUVO, 10000);
  EXPECT_EQ(tmi_filter_index(0), 2);
}

TEST(Filters, HertzFromIndexWithSpecials) {
  FakeInstrument fake;
  int mf = 0;
  // mf is captured by reference, so assigning to it later changes the next reply.
  fake.on([&](const std::string& c) { return c == "MF" ? std::to_string(mf) : std::string("!?"); });
  store(TM_TYPE_AXO, 20000);
  EXPECT_NEAR(tmi_filter_hz(1), 980.98, 0.01);
  // The index may be fractional: 1.5 gives about 617 Hz, below the 981 Hz of index 1.
  EXPECT_NEAR(tmi_filter_hz(1.5), 20000 / 32.4315, 0.01);
  EXPECT_EQ(tmi_filter_hz(-1), 0);
  EXPECT_TRUE(fake.log().empty());  // the flag word is read for index 0 only
  EXPECT_NEAR(tmi_filter_hz(0), 3327.1795, 1e-9);
  // Bit 8 opens index 0 to the full base frequency. Bit 1 is set as well to show that the flag is
  // tested as a bit and not as the whole word.
  mf = 8 | 1;
  EXPECT_EQ(tmi_filter_hz(0), 20000);
  EXPECT_EQ(fake.log().size(), 2u);

  store(TM_TYPE_K95P, 7812.5);
  EXPECT_EQ(tmi_filter_hz(0), 7812.5);
  // Index 1 is computed as step 3, but index 0 above stays at the base frequency.
  EXPECT_NEAR(tmi_filter_hz(1), 7812.5 / qor_shft2steps(3), 1e-9);  // other indexes shifted by 2
  EXPECT_EQ(tmi_filter_hz(-1), 0);                                  // K95+ filter not read: no cut-off

  // These types have no filter, so the cut-off is 0 even though the record holds a base of 20000.
  for (std::int32_t t : {TM_TYPE_NONE, TM_TYPE_GEV, 0}) {
    store(t, 20000);
    EXPECT_EQ(tmi_filter_hz(3), 0) << t;
  }
}

TEST(Filters, OspirReadsItsFlagForEveryIndex) {
  FakeInstrument fake;
  std::string ra = "0";
  fake.on([&](const std::string& c) { return c == "RA" ? ra : std::string("!?"); });
  store(TM_TYPE_OSPIR, 7812.5);
  // With flag 4 clear, index 1 uses the two-pole formula; with it set, further down, the same
  // index uses the ordinary one. Index 2 uses the ordinary formula with the flag clear.
  EXPECT_NEAR(tmi_filter_hz(1), 7812.5 / qor_shftpoles2steps(1, 2), 1e-9);
  EXPECT_NEAR(tmi_filter_hz(2), 7812.5 / qor_shft2steps(2), 1e-9);
  ra = "4";
  EXPECT_NEAR(tmi_filter_hz(1), 7812.5 / qor_shft2steps(1), 1e-9);
  EXPECT_EQ(fake.log().size(), 3u);
}

TEST(Filters, SetAndReadPerFamily) {
  FakeInstrument fake;
  std::string fl_reply = "07";
  fake.on([&](const std::string& c) {
    if (c == "SD") return std::string("3");
    if (c == "FL1") return fl_reply;
    if (c == "MF" || c == "UCB" || c == "RA") return std::string("0");
    if (c == "FL" || c == "CG") return std::string("3");
    return std::string("OK");
  });

  // LUT: every channel from the count "SD" gives down to 1, then the read-back
  store(TM_TYPE_LUT, 7812.5);
  // Stands for the instrument holding index 4 after the set, since the fake does not remember what
  // it was sent.
  fl_reply = "4";
  EXPECT_NEAR(tmi_set_filter_hz(7812.5 / qor_shft2steps(4)), 7812.5 / qor_shft2steps(4), 1e-9);
  EXPECT_EQ(fake.log(), (std::vector<std::string>{"SD", "FL34", "FL24", "FL14", "FL1"}));

  // FELK: index 3 is sent as 07 and the reading 07 is index 3; 00 reads as 10
  fake.clear_log();
  store(TM_TYPE_FELK, 2000);
  fl_reply = "07";
  EXPECT_NEAR(tmi_set_filter_hz(2000 / qor_shft2steps(3)), 2000 / qor_shft2steps(3), 1e-9);
  EXPECT_EQ(fake.log(), (std::vector<std::string>{"FL107", "FL1"}));
  fl_reply = "00";
  EXPECT_NEAR(tmi_get_filter_hz(), 2000 / qor_shft2steps(10), 1e-12);
  // 0B is 11, beyond the code of the trivial filter, and is read like 00 as index 10.
  fl_reply = "0B";
  EXPECT_NEAR(tmi_get_filter_hz(), 2000 / qor_shft2steps(10), 1e-12);
  fake.clear_log();
  // a request past the narrowest setting sets the narrowest, not the trivial filter (code 10)
  tmi_set_filter_hz(1e-9);
  // The index stops at 10, and 10 - 10 gives the code 00.
  EXPECT_EQ(fake.log().front(), "FL100");
  fake.clear_log();
  tmi_set_filter_hz(-1);
  // Index 0 becomes 10 - 0 = 10, which is 0A in hexadecimal.
  EXPECT_EQ(fake.log().front(), "FL10A");

  // K95: "T0" first; code 9 reads as index 1, code 0 as 10 and code 10, the trivial
  // filter that index 0 is set as, as index 0
  fake.clear_log();
  store(TM_TYPE_K95, 2000);
  // Both the code to be sent and the reply are 10 - 1 = 9, written 09.
  fl_reply = "09";
  EXPECT_NEAR(tmi_set_filter_hz(2000 / qor_shft2steps(1)), 2000 / qor_shft2steps(1), 1e-9);
  EXPECT_EQ(fake.log(), (std::vector<std::string>{"T0", "FL109", "FL1"}));
  fl_reply = "00";
  EXPECT_NEAR(tmi_get_filter_hz(), 2000 / qor_shft2steps(10), 1e-12);
  fl_reply = "0A";
  EXPECT_NEAR(tmi_get_filter_hz(), 2000 / qor_shft2steps(0), 1e-12);
  fake.clear_log();
  tmi_set_filter_hz(1e-9);
  // Entry 0 of the log is "T0", so the filter command is the second one.
  EXPECT_EQ(fake.log().at(1), "FL100");

  // K95+: the index itself in two hexadecimal digits; nothing read back
  fake.clear_log();
  store(TM_TYPE_K95P, 7812.5);
  // Index 12 goes out as 0C without being subtracted from 10, and the result is 0 because there is
  // no reading.
  EXPECT_EQ(tmi_set_filter_hz(7812.5 / qor_shft2steps(12)), 0);
  EXPECT_EQ(fake.log(), (std::vector<std::string>{"FL10C"}));

  // OSPIR "CG", AXO and RUVO "FL"
  fake.clear_log();
  store(TM_TYPE_OSPIR, 7812.5);
  tmi_set_filter_hz(-1);
  // "RA" follows the query because OSPIR needs its flag to turn the index read back into hertz.
  EXPECT_EQ(fake.log(), (std::vector<std::string>{"CG0", "CG", "RA"}));
  fake.clear_log();
  store(TM_TYPE_RUVO, 10000);
  EXPECT_NEAR(tmi_set_filter_hz(0), 10000 / qor_shft2steps(3), 1e-9);  // default index 2 sent, 3 read back
  EXPECT_EQ(fake.log(), (std::vector<std::string>{"FL2", "FL"}));

  // GEV and no family: nothing sent
  fake.clear_log();
  store(TM_TYPE_GEV, 0);
  EXPECT_EQ(tmi_set_filter_hz(100), 0);
  EXPECT_TRUE(fake.log().empty());
}

TEST(Filters, FastFilterMasks) {
  FakeInstrument fake;
  std::string word = "3";
  fake.on([&](const std::string& c) {
    if (c == "MF" || c == "UCB" || c == "RA") return word;
    return std::string("OK");
  });
  struct Case {
    std::int32_t family;
    const char* mnemonic;
    int mask;
  } cases[] = {{TM_TYPE_AXO, "MF", 8}, {TM_TYPE_LUT, "UCB", 128}, {TM_TYPE_OSPIR, "RA", 4}};
  for (const auto& c : cases) {
    store(c.family, 1000);
    fake.clear_log();
    word = "3";
    tmi_set_fast_filter(true);
    // Plays the instrument that now holds the flag, so that switching off has a bit to clear. For
    // AXO the word goes 3, 11, 3: the two low bits must survive both writes.
    word = std::to_string(3 | c.mask);
    tmi_set_fast_filter(false);
    const std::string m = c.mnemonic;
    EXPECT_EQ(fake.log(), (std::vector<std::string>{m, m + std::to_string(3 | c.mask), m, m + "3"})) << m;
  }
  // Families without a fast flag must not even be asked for a flag word.
  for (std::int32_t t : {TM_TYPE_RUVO, TM_TYPE_FELK, TM_TYPE_K95, TM_TYPE_K95P, TM_TYPE_GEV}) {
    store(t, 1000);
    fake.clear_log();
    tmi_set_fast_filter(true);
    EXPECT_TRUE(fake.log().empty()) << t;
  }
}

TEST(Filters, StackKeepsTwentyAndReplacesTheTop) {
  FakeInstrument fake;
  int index = 7;
  fake.on([&](const std::string& c) {
    if (c == "MF") return std::string("8");  // index 0 is the trivial filter at F
    if (c == "FL") return std::to_string(index);
    if (is_set(c, "FL")) {
      index = std::stoi(c.substr(2));
      return std::string("OK");
    }
    return std::string("!?");
  });
  store(TM_TYPE_AXO, 20000);
  empty_stack();
  EXPECT_EQ(tmi_pop_filter(), 0);  // underflow: nothing sent
  EXPECT_TRUE(fake.log().empty());

  // The index in force after push p, where p = 0 means the starting index 7. The remainder keeps
  // it within 0 to 15, so push 16 sets index 0 and push 20 sets index 4.
  auto index_of_push = [](int p) { return p == 0 ? 7 : p % 16; };
  for (int p = 1; p <= 21; ++p) {
    const double hz = tmi_filter_hz(index_of_push(p));
    // A push saves the present filter before it sets the new one, and returns the cut-off now in
    // force.
    EXPECT_DOUBLE_EQ(tmi_push_filter(hz), hz) << p;
  }
  EXPECT_EQ(tmi_filter_stack_depth(), TMI_FILTER_STACK_DEPTH);
  for (int j = 1; j <= 20; ++j) {
    // the first pop gives what the 21st push saved; the one the 20th saved is lost
    const int expected = j == 1 ? index_of_push(20) : index_of_push(20 - j);
    tmi_pop_filter();
    EXPECT_EQ(index, expected) << "pop " << j;
  }
  EXPECT_EQ(index, 7);  // the cut-off from before the first push
  fake.clear_log();
  EXPECT_EQ(tmi_pop_filter(), 0);
  EXPECT_TRUE(fake.log().empty());
}

TEST(Filters, AxoAgainstTheSimulator) {
  qor::test::SimPort server(8);
  platform::SerialPort port;
  qor::test::connect_simulator(server, port);
  empty_stack();
  // Whatever filter the simulator starts with is the reference that the last pop has to bring
  // back.
  const double before = tmi_get_filter_hz();
  EXPECT_NEAR(tmi_push_filter(100), 20000 / qor_shft2steps(4), 1e-9);
  EXPECT_NEAR(tmi_push_filter(-1), 3327.1795, 1e-9);  // index 0 with the 20 kHz bit clear
  tmi_set_fast_filter(true);
  EXPECT_EQ(tmi_get_filter_hz(), 20000);
  tmi_set_fast_filter(false);
  EXPECT_NEAR(tmi_pop_filter(), 20000 / qor_shft2steps(4), 1e-9);
  EXPECT_DOUBLE_EQ(tmi_pop_filter(), before);
  // Asks the simulator itself, so the restored filter is confirmed in the instrument as well as in
  // the returned value.
  EXPECT_EQ(server.get("FL"), std::to_string(tmi_filter_index(before)));
  rs232_close_if_open(port);
}
