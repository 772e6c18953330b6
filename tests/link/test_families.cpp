/*
 * Checks how instrument families are looked up and how they are recognised on the serial line. The
 * first test compares the lookup functions with a fixed list and with the family table. The others
 * run tmi_probe against a simulated instrument: start builds the instrument, open_for opens the
 * port at the family's rate, and the probe returns an empty string on success or else the failure
 * text. The port number is set in start, so start has to come before open_for. The probe also
 * leaves the address it settled on in the link's id prefix, which some tests read back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "link/families.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "sim/pty_server.h"
#include "support/sim_port.h"

namespace {

using namespace qor;

// One simulated instrument on COM4 that only hears commands at its own rate.
class ProbeTest : public ::testing::Test {
 protected:
  void TearDown() override { port.close(); }
  void start(sim::Family family, const std::string& vr = "", char address = 'A', double reply_ms = 2.0) {
    sim::InstrumentConfig c = test::sim_config(family, address);
    c.vr = vr;
    test::SimOptions o;
    o.strict_baud = true;
    o.processing_ms = reply_ms;
    // A test may call start several times, so the port lets go of the previous simulator before
    // that one is replaced.
    port.close();
    sim = std::make_unique<test::SimPort>(4, c, o);
    port.set_port_number(4);
  }
  // Opens at the family's rate as the port chooser does.
  void open_for(std::int32_t tm_type) {
    port.close();
    // A failed ASSERT returns from this helper only; the calling test still goes on to its probe.
    ASSERT_EQ(rs232_open(port, std::to_string(tmi_family_baud(tm_type))), "");
  }
  // Declared before port and therefore destroyed after it, so the simulator outlives the port that
  // talks to it.
  std::unique_ptr<test::SimPort> sim;
  platform::SerialPort port;
};

TEST(Families, CodesNamesAndRates) {
  struct Row {
    std::int32_t code;
    const char* name;
    const char* word;
    std::int32_t baud;
    bool address;
  };
  const Row rows[] = {
      {TM_TYPE_RUVO, "RUVO", "RUVO", 115200, false},   {TM_TYPE_AXO, "AXO", "AXO", 115200, true},
      {TM_TYPE_LUT, "LUTM", "LUT", 115200, true},      {TM_TYPE_FELK, "FELK", "FELK", 38400, false},
      {TM_TYPE_OSPIR, "OSPIR", "OSPIR", 38400, false}, {TM_TYPE_GEV, "GEV1000", "GEV", 115200, false}};
  for (const Row& r : rows) {
    EXPECT_TRUE(tmi_is_valid_tm_type(r.code));
    EXPECT_EQ(tmi_tm_type_name(r.code), r.name);
    EXPECT_EQ(tmi_family_word(r.code), r.word);
    EXPECT_EQ(tmi_family_baud(r.code), r.baud);
    EXPECT_EQ(tmi_family_uses_address(r.code), r.address);
  }
  EXPECT_EQ(tmi_tm_type_name(TM_TYPE_K95), "K95");
  EXPECT_EQ(tmi_tm_type_name(TM_TYPE_K95P), "K95+");
  EXPECT_EQ(tmi_family_word(TM_TYPE_K95P), "SK95+");
  // K95 has no rate of its own: the lookup gives back whatever rate the link currently has.
  EXPECT_EQ(tmi_family_baud(TM_TYPE_K95), rs232_get_baud());
  for (const std::int32_t code : {TM_TYPE_NONE, TM_TYPE_KEEP, 0, 1099, 1110}) {
    EXPECT_FALSE(tmi_is_valid_tm_type(code));
    EXPECT_EQ(tmi_tm_type_name(code), "??");
    EXPECT_EQ(tmi_family(code), nullptr);
  }
  // one row per valid family, in code order, each with its probe and identification
  std::int32_t expected = TM_TYPE_RUVO;
  // The codes must run without a gap from RUVO to GEV, because expected goes up by one per row.
  // The pointer comparison also requires tmi_family to return the table's own entry, not a copy.
  for (const TmiFamily& f : tmi_families()) {
    EXPECT_EQ(f.tm_type, expected++);
    EXPECT_EQ(tmi_family(f.tm_type), &f);
    EXPECT_NE(f.probe, nullptr);
    EXPECT_NE(f.identify, nullptr);
  }
  EXPECT_EQ(expected, TM_TYPE_GEV + 1);
  tmi_reset_table();
  EXPECT_EQ(tmi_get_tm_type(-1), 0);
  EXPECT_FALSE(tmi_is_tm_type(TM_TYPE_AXO, -1));
}

TEST_F(ProbeTest, EachFamilyAnswersItsOwnProbeAtItsRate) {
  const std::pair<sim::Family, std::int32_t> families[] = {
      {sim::Family::axo, TM_TYPE_AXO},   {sim::Family::ruvo, TM_TYPE_RUVO},   {sim::Family::lut, TM_TYPE_LUT},
      {sim::Family::felk, TM_TYPE_FELK}, {sim::Family::ospir, TM_TYPE_OSPIR}, {sim::Family::gev, TM_TYPE_GEV},
      {sim::Family::k95, TM_TYPE_K95},   {sim::Family::k95p, TM_TYPE_K95P}};
  for (const auto& [family, code] : families) {
    start(family);
    // K95 instruments run at whatever rate the link was set to last.
    if (code == TM_TYPE_K95 || code == TM_TYPE_K95P) rs232_set_settings(port, "9600");
    open_for(code);
    EXPECT_EQ(tmi_probe(port, code, "ABC"), "") << tmi_tm_type_name(code);
    // The address list "ABC" starts with A, where the simulator sits, so the families that use an
    // address also succeed at once and no further commands follow.
    EXPECT_EQ(sim->commands().size(), 2u) << tmi_tm_type_name(code);  // asked twice, the second judged
  }
  // At another family's rate the instrument does not hear the probe.
  start(sim::Family::felk);
  open_for(TM_TYPE_AXO);
  // The instrument listens at 38400 and the port is open at 115200, so nothing follows the colon:
  // there was no reply to quote.
  EXPECT_EQ(tmi_probe(port, TM_TYPE_FELK, ""), "FELK No/Bad Response to VR:");
}

TEST_F(ProbeTest, AxoStopsAtTheFirstAddressThatAnswers) {
  start(sim::Family::axo, "", 'B');
  open_for(TM_TYPE_AXO);
  EXPECT_EQ(tmi_probe(port, TM_TYPE_AXO, "BAABC"), "");
  EXPECT_EQ(rs232_get_id_prefix(), "B");
  // B comes first in "BAABC" and answers, so the remaining four characters cause no traffic.
  EXPECT_EQ(sim->commands(), (std::vector<std::string>{"BVR", "BVR"}));
}

// An instrument at A whose replies come after the waits at A: they land in the
// waits for the later addresses, whose answer they are not.
TEST_F(ProbeTest, LateReplyIsNeverALaterAddresssAnswer) {
  for (const double reply_ms : {200.0, 250.0, 300.0}) {
    SCOPED_TRACE(reply_ms);
    start(sim::Family::axo, "", 'A', reply_ms);
    open_for(TM_TYPE_AXO);
    const std::string failure = tmi_probe(port, TM_TYPE_AXO, "ABC");
    // Timing decides which outcome occurs, and both are accepted. What must not happen is success
    // under B or C, or A's late text quoted in the line of another address.
    if (failure.empty()) {
      EXPECT_EQ(rs232_get_id_prefix(), "A");
    } else {
      EXPECT_EQ(failure, "AXO Bad Response AVR:\r\nAXO Bad Response BVR:\r\nAXO Bad Response CVR:\r\n");
    }
  }
}

TEST_F(ProbeTest, AxoReportsEveryAddressTriedAndSkipsOtherCharacters) {
  start(sim::Family::axo, "b12");
  open_for(TM_TYPE_AXO);
  // Six characters give five lines: '*' is skipped, while the repeated A and B are tried again.
  // The instrument at A replies "b12", which is rejected but quoted; B and C stay silent.
  EXPECT_EQ(tmi_probe(port, TM_TYPE_AXO, "B*AABC"),
            "AXO Bad Response BVR:\r\n"
            "AXO Bad Response AVR:b12\r\n"
            "AXO Bad Response AVR:b12\r\n"
            "AXO Bad Response BVR:\r\n"
            "AXO Bad Response CVR:\r\n");
  for (const std::string& c : sim->commands()) EXPECT_NE(c[0], '*');
}

TEST_F(ProbeTest, LutWantsANumberToTma) {
  start(sim::Family::lut);
  open_for(TM_TYPE_LUT);
  EXPECT_EQ(tmi_probe(port, TM_TYPE_LUT, "A"), "");
  // The version reply is unchanged, so this failure comes from TMA alone. The text quotes the
  // command as sent, address A plus TMA, and then the reply.
  sim->set("TMA", "x");
  EXPECT_EQ(tmi_probe(port, TM_TYPE_LUT, "A"), "LUT Bad Response ATMA:x\r\n");
}

TEST_F(ProbeTest, K95ModelTextSeparatesTheTwoFamilies) {
  struct Case {
    const char* vr;
    bool k95;
    bool k95p;
  };
  // A plus sign straight after the number marks the K95+, and the letter inside "1a3" makes both
  // probes refuse the text.
  const Case cases[] = {
      {"Model 123 v7.3", true, false}, {"Model 123+v7.4", false, true}, {"Model 1a3 v7", false, false}};
  for (const Case& c : cases) {
    start(sim::Family::k95, c.vr);
    rs232_set_settings(port, "9600");
    open_for(TM_TYPE_K95);
    EXPECT_EQ(tmi_probe(port, TM_TYPE_K95, "A").empty(), c.k95) << c.vr;
    const std::string failure = tmi_probe(port, TM_TYPE_K95P, "A");
    EXPECT_EQ(failure.empty(), c.k95p) << c.vr;
    if (!c.k95p) {
      // The K95+ probe also words its failure as "K95", and it quotes the reply without the
      // carriage return that the FELK and RUVO messages keep.
      EXPECT_EQ(failure, std::string("K95 Bad Response:") + c.vr);
    }
  }
}

TEST_F(ProbeTest, FelkWantsDigitsAtTheFirstThirdAndFifthCharacter) {
  start(sim::Family::felk, "1.5.4");
  open_for(TM_TYPE_FELK);
  EXPECT_EQ(tmi_probe(port, TM_TYPE_FELK, ""), "");
  // "V1.5" fails on its first character, whereas "1.5.4" has 1, 5 and 4 in the three places.
  start(sim::Family::felk, "V1.5");
  open_for(TM_TYPE_FELK);
  EXPECT_EQ(tmi_probe(port, TM_TYPE_FELK, ""), "FELK No/Bad Response to VR:V1.5\r");
}

TEST_F(ProbeTest, RuvoCountsTheLineEndInItsNineCharacters) {
  start(sim::Family::ruvo);
  open_for(TM_TYPE_RUVO);
  EXPECT_EQ(tmi_probe(port, TM_TYPE_RUVO, "ABC"), "");
  EXPECT_EQ(rs232_get_id_prefix(), "");
  // These nine characters become ten with the carriage return, so the reply is one too long; eight
  // and the line end would make nine.
  sim->set("CCA", "45BB80000");
  EXPECT_EQ(tmi_probe(port, TM_TYPE_RUVO, ""), "RUVO:Bad Response to CCA:45BB80000\r");
}

TEST_F(ProbeTest, OspirAndGevFailures) {
  start(sim::Family::ospir, "x205");
  open_for(TM_TYPE_OSPIR);
  EXPECT_EQ(tmi_probe(port, TM_TYPE_OSPIR, ""), "OSPIR No/Bad Response to VR:x205\r");
  start(sim::Family::gev, "Mars GEV");
  open_for(TM_TYPE_GEV);
  EXPECT_EQ(tmi_probe(port, TM_TYPE_GEV, ""), "GEV No/Bad Response to v:Mars GEV\r");
  // An empty result here does not mean that an instrument was found: TM_TYPE_NONE gives it too,
  // while an unknown code is reported as an error.
  EXPECT_EQ(tmi_probe(port, TM_TYPE_NONE, ""), "");
  EXPECT_EQ(tmi_probe(port, 1234, ""), "Bad Type:1234");
}

}  // namespace
