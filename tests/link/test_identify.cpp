/*
 * Runs instrument identification against a simulated instrument and checks the stored record that
 * comes out. The fixture builds a simulator, connects the port to it and calls the identification
 * on the open port; the assertions then read the record through the text, number and version
 * getters, and compare the simulator's transcript with the expected command order. The record
 * table lives outside the fixture, so it is reset once before each test but not by each start: a
 * test that starts several instruments identifies each one over the previous record. Reply faults
 * and dialog answers are scripted per test, and a script has to exist before the identification
 * that raises its dialogs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/calpoints.h"
#include "link/connect.h"
#include "link/families.h"
#include "link/identify.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "platform/environment.h"
#include "platform/serial_port.h"
#include "sim/pty_server.h"
#include "support/prompt_script.h"
#include "support/sim_port.h"

namespace {

using namespace qor;

// One simulated instrument on COM3, identified without reopening the port.
class IdentifyTest : public ::testing::Test {
 protected:
  // Only the table is cleared here. No instrument is connected until a test calls start(), which
  // lets a test choose family, version reply or timing first.
  void SetUp() override { tmi_reset_table(); }
  void TearDown() override { port.close(); }
  // May be called again within a test. The port is closed before the old simulator is replaced,
  // because it is still connected to that one; values set on the old simulator are gone
  // afterwards. A failed connection ends only this helper, not the calling test, as gtest's fatal
  // assertions return from the current function.
  void start(sim::Family family = sim::Family::axo, const std::string& vr = "") {
    sim::InstrumentConfig c = test::sim_config(family);
    c.vr = vr;
    port.close();
    sim = std::make_unique<test::SimPort>(3, c);
    ASSERT_EQ(sim->connect(port), "");
  }
  // The parameter is a local copy that the identification may overwrite, so the returned code is
  // the family it settled on, not simply the one passed in. Clearing the transcript first leaves
  // only this run's commands to compare.
  std::int32_t identify(std::int32_t tm_type) {
    sim->clear_transcript();
    tmi_get_data_ini(tm_type, -1, 0, "", true, false);
    return tm_type;
  }
  // The commands are never answered, and each failure dialog is answered Skip.
  void mute_skipped(qor::test::PromptScript& script, std::vector<std::string> commands) {
    // The fault set is built afresh, so an empty list mutes nothing while the Skip answers still
    // apply.
    sim::Faults f;
    f.mute_commands = std::move(commands);
    sim->set_faults(f);
    platform::PromptAnswer skip;
    skip.button = 2;
    // A standing answer rather than one expected dialog, because the number of dialogs depends on
    // how many muted reads the family makes.
    script.always(platform::PromptKind::message_box, skip);
  }
  // Takes the expected value from the simulator's own parameter, so the assertions follow its
  // configuration. A reply that does not begin with a number makes std::stod throw and fails the
  // test.
  double num(const char* name) { return std::stod(sim->get(name)); }
  // Declared before the port, so it is destroyed after it: members go in reverse order and the
  // port does not outlive its other end.
  std::unique_ptr<test::SimPort> sim;
  platform::SerialPort port;
};

// Follows one complete AXO identification from the raw replies to derived numbers. The four
// replies set first are short, distinct values, so each piece can be recognised in the composed
// names.
TEST_F(IdentifyTest, AxoFillsTheRecord) {
  start();
  sim->set("MD", "VEMQ1234");
  sim->set("SN", "567");
  sim->set("SH", "89");
  sim->set("CN", "ACME");
  EXPECT_EQ(identify(TM_TYPE_AXO), TM_TYPE_AXO);
  // Built as model, "-", serial, ".", shaft, "-ID:", identifier, "-", port. The file name further
  // down orders its parts differently and uses the model without "VEMQ".
  EXPECT_EQ(tmi_get_text(TMI_UID), "VEMQ1234-567.89-ID:A-COM3");
  EXPECT_EQ(tmi_get_text(TMI_REGY_KEYY), "AXO-COM3");
  EXPECT_EQ(tmi_get_text(TMI_FILE_NAME), "ACME.1234-567.89.r23");
  EXPECT_EQ(tmi_get_text(TMI_MODEL), "VEMQ1234");
  EXPECT_EQ(tmi_get_text(TMI_SERIAL), "567");
  EXPECT_EQ(tmi_get_text(TMI_SHAFT), "89");
  EXPECT_EQ(tmi_get_text(TMI_IDENTIFIER), "A");
  EXPECT_EQ(tmi_get_text(TMI_CUSTOMER_NAME), "ACME");
  EXPECT_EQ(tmi_get_text(TMI_TM_NAME), "AXO");
  EXPECT_EQ(tmi_get_text(TMI_RAW_NAME), "A/D");
  EXPECT_EQ(tmi_get_text(TMI_FILE_EXTENSION), ".r23");
  EXPECT_EQ(tmi_get_text(TMI_FIRMWARE), "i78m165r1005");
  // The reply "i78m165r1005" is cut at its letters: 78 after "i", 165 after "m" and 1005 after
  // "r". The whole reply is kept as well.
  EXPECT_EQ(tmi_get_version(TMI_VERSION_IO), "78");
  EXPECT_EQ(tmi_get_version(TMI_VERSION_MAIN), "165");
  EXPECT_EQ(tmi_get_version(TMI_VERSION_ROTOR), "1005");
  EXPECT_EQ(tmi_get_version(TMI_VERSION_REPLY), "i78m165r1005");
  EXPECT_EQ(tmi_get_tm_type(), TM_TYPE_AXO);

  const InstrumentRecord& r = tmi_record();
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.msg_p4, "P4");
  EXPECT_EQ(r.dtp, TMI_DTP_DEC_INT);
  EXPECT_EQ(r.temp_msg, "RCT");
  const double fs = num("CEA");
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_FS_LBFIN), fs);
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_PLV_LBFIN), num("CEB"));
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_NLV_LBFIN), num("CEC"));
  // Load per raw unit is full scale divided by FS times 32768. Both directions use the positive
  // full scale here, not the separate CEB and CEC loads.
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_PLBFIN_PER_PX), fs / (num("FS") * 32768));
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_NLBFIN_PER_PX), fs / (num("FS") * 32768));
  // Slope 5/9 and offset near -160/9 turn a Fahrenheit raw value into Celsius: 32 gives about 0.
  // The offset literal differs from -160/9 by roughly ten units in the last place, more than the
  // four EXPECT_DOUBLE_EQ allows, so rounding it to the tidy fraction would fail.
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_TEMP_DEGC_PER_PX), 0.5555555555555556);
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_TEMP_DEGC_AT_PX0), -17.777777777777743);
  // The three values belong together: 8100 samples at 2700 per second take 3.0 s.
  EXPECT_EQ(tmi_get_number(TMI_NUMBER_TO_AVERAGE), 8100);
  EXPECT_EQ(tmi_get_number(TMI_SAMPLES_PER_SECOND), 2700);
  EXPECT_EQ(tmi_get_number(TMI_TESTTIME_S), 3.0);
  EXPECT_EQ(tmi_get_number(TMI_TEMPF_MIN), 65.0);
  EXPECT_EQ(tmi_get_number(TMI_TEMPF_MAX), 90.0);
  EXPECT_EQ(tmi_get_number(TMI_FILTER_FREQUENCY), 20000);
  EXPECT_EQ(tmi_get_number(TMI_FACTOR_FOR_RAW), 1.0);
  // Rotor board 1005: the constants of boards from 1000 up.
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_UVPV_PER_RAW), 0.02989137906525998);
  EXPECT_EQ(tmi_get_number(TMI_MIN_UVPV_NOISE), 0.1);
  EXPECT_EQ(tmi_get_number(TMI_MAX_UVPV_NOISE), 0.4);
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_A2D_GAIN), 255.23728813559322);

  // Sensitivities from the calibration points.
  const double upr = 0.02989137906525998;
  // Each point's reading is scaled to full scale by CEA over the size of that point's load, then
  // converted with 0.001 and the uV/V per raw unit. With CEA 5000 and a point at 4000, for
  // example, the reading would be multiplied by 1.25. At the zero point the ratio is only the sign
  // of CEA.
  const double zero = num("CEA") / std::fabs(num("CEA")) * num("CFA") * 0.001 * upr;
  const double pos = num("CEA") / std::fabs(num("CEB")) * num("CFB") * 0.001 * upr;
  const double neg = num("CEA") / std::fabs(num("CEC")) * num("CFC") * 0.001 * upr;
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_UVPV_AT_0LBFIN), zero);
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_FS_UVPV), pos);
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_PUVPV_PER_LBFIN), pos / fs);
  // The negative sensitivity is divided by minus full scale, so a negative reading under negative
  // load gives a positive sensitivity.
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_NUVPV_PER_LBFIN), neg / -fs);
  // Full scale cancels mathematically, leaving the positive reading over FS times 32768; the
  // spelled-out order only affects rounding.
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_PUVPV_PER_PX), pos / fs * fs / (num("FS") * 32768));
  EXPECT_FALSE(r.inverted_cal_flag);

  // The exact order is checked, so an extra, missing or moved question fails. After the second VR
  // come three groups of three, one per calibration point: CEA for the scaling, the point's load,
  // then its reading. CEA is therefore asked again in each group, and twice in the first, where it
  // is also the load.
  EXPECT_EQ(sim->commands_unaddressed(),
            (std::vector<std::string>{"MD", "SN",  "SH",  "ID",  "CN",  "CEA", "CEB", "CEC", "FS",  "VR",
                                      "VR", "CEA", "CEA", "CFA", "CEA", "CEB", "CFB", "CEA", "CEC", "CFC"}));
}

// An empty shaft or customer takes its separator with it, giving "1234-567.r23" without stray
// dots. When the customer is "A/B Co", the slash and the space each become "_".
TEST_F(IdentifyTest, DefaultFileNameIsCleaned) {
  start();
  sim->set("MD", "VEMQ1234");
  sim->set("SN", "567");
  sim->set("SH", "");
  sim->set("CN", "");
  identify(TM_TYPE_AXO);
  EXPECT_EQ(tmi_get_text(TMI_FILE_NAME), "1234-567.r23");
  EXPECT_EQ(tmi_get_text(TMI_UID), "VEMQ1234-567-ID:A-COM3");
  sim->set("CN", "A/B Co");
  sim->set("SH", "89");
  identify(TM_TYPE_AXO);
  EXPECT_EQ(tmi_get_text(TMI_FILE_NAME), "A_B_Co.1234-567.89.r23");
}

// The parts are found by letter and not by position: the leading "b12" is passed over and "i3"
// still gives 3.
TEST_F(IdentifyTest, AxoVersionReplyAndFullScaleEdges) {
  start(sim::Family::axo, "b12i3m150r1002");
  // A full-scale setting of zero would be a divisor in the load per raw unit, so both directions
  // fall back to 1.0.
  sim->set("FS", "0");
  identify(TM_TYPE_AXO);
  EXPECT_EQ(tmi_get_version(TMI_VERSION_IO), "3");
  EXPECT_EQ(tmi_get_version(TMI_VERSION_MAIN), "150");
  EXPECT_EQ(tmi_get_version(TMI_VERSION_ROTOR), "1002");
  EXPECT_EQ(tmi_get_number(TMI_PLBFIN_PER_PX), 1.0);
  EXPECT_EQ(tmi_get_number(TMI_NLBFIN_PER_PX), 1.0);
  // Without an "r" part the main version comes out empty and the rotor version as "0". Zero is
  // below 1000, so the other set of board constants applies: noise limit 0.7 instead of 0.4, and a
  // different gain. The new simulator also drops the zero FS set above.
  start(sim::Family::axo, "i3m150");
  identify(TM_TYPE_AXO);
  EXPECT_EQ(tmi_get_version(TMI_VERSION_MAIN), "");
  EXPECT_EQ(tmi_get_version(TMI_VERSION_ROTOR), "0");
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_UVPV_PER_RAW), 0.030079856059620404);
  EXPECT_EQ(tmi_get_number(TMI_MAX_UVPV_NOISE), 0.7);
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_A2D_GAIN), 253.638);
}

// Every reply later than a whole retry: each identifying read still gets its
// own command's reply, never the answer to the resend before it.
TEST_F(IdentifyTest, RepliesLaterThanTheWaitIdentifyAsPromptOnes) {
  // Pacing has to be given when the simulator is built, so this test sets up the port itself
  // instead of calling start().
  test::SimOptions late;
  late.pacing = true;
  late.processing_ms = 350;  // the reply comes after the 77 ms wait and the resend
  port.close();
  sim = std::make_unique<test::SimPort>(3, test::sim_config(sim::Family::axo), late);
  ASSERT_EQ(sim->connect(port), "");
  sim->set("MD", "VEMQ1234");
  sim->set("SN", "567");
  sim->set("SH", "89");
  sim->set("CN", "ACME");
  qor::test::PromptScript script;
  platform::PromptAnswer retry;
  // Button 1 retries. Every dialog gets this answer, since how many appear depends on timing.
  retry.button = 1;
  script.always(platform::PromptKind::message_box, retry);
  EXPECT_EQ(identify(TM_TYPE_AXO), TM_TYPE_AXO);
  EXPECT_EQ(tmi_get_text(TMI_UID), "VEMQ1234-567.89-ID:A-COM3");
  EXPECT_EQ(tmi_get_text(TMI_FILE_NAME), "ACME.1234-567.89.r23");
  EXPECT_EQ(tmi_get_text(TMI_FIRMWARE), "i78m165r1005");
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_FS_LBFIN), num("CEA"));
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_A2D_GAIN), 255.23728813559322);
  // Mixes three replies in one number, so a reply credited to the neighbouring command would show
  // up here even if the text fields looked right.
  const double pos = num("CEA") / std::fabs(num("CEB")) * num("CFB") * 0.001 * 0.02989137906525998;
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_FS_UVPV), pos);
}

TEST_F(IdentifyTest, KeepTakesTheStoredFamily) {
  start();
  identify(TM_TYPE_AXO);
  // KEEP carries no family of its own: the code stored by the identification just before is used
  // and written back to the caller. The unknown code 4711 below resolves the same way, so the
  // first AXO run has to come first.
  EXPECT_EQ(identify(TM_TYPE_KEEP), TM_TYPE_AXO);
  EXPECT_EQ(tmi_get_text(TMI_TM_NAME), "AXO");
  EXPECT_EQ(identify(4711), TM_TYPE_AXO);
}

// Pins the complete question order per family. Repeated entries are deliberate expectations, as
// later steps ask for a value again; GEV expects an empty list and must still end with a complete
// record.
TEST_F(IdentifyTest, OtherFamiliesAskInTheirOrder) {
  struct Case {
    sim::Family family;
    std::int32_t code;
    std::vector<std::string> commands;
  };
  const Case cases[] = {
      {sim::Family::ruvo, TM_TYPE_RUVO, {"CCA", "CCC", "CCD", "MD",  "SN",  "SP",  "SP",  "VR",
                                         "TCA", "TCB", "TCC", "TCD", "VR",  "VR",  "CCA", "CIA",
                                         "CIB", "CCA", "CCA", "CIA", "CIB", "CCC", "CIC", "CID",
                                         "CCA", "CIA", "CIB", "CCD", "CIE", "CIF"}},
      {sim::Family::lut,
       TM_TYPE_LUT,
       {"UIA", "UIB", "UID", "UIC", "ID", "UCA", "CE1A", "CE1B", "CE1C", "VR", "VR", "CF1A", "CE1B", "CF1B",
        "CE1C", "CF1C"}},
      {sim::Family::felk,
       TM_TYPE_FELK,
       {"MD", "SE", "FS1", "SC", "CC1A", "CC1B", "GN", "VR", "VR", "OF", "FS1", "SC", "FS1", "SC"}},
      {sim::Family::ospir,
       TM_TYPE_OSPIR,
       {"CK", "CR", "CP", "CQ", "VR", "CS", "CD", "CE", "CK", "VR", "VR", "CA", "CB", "CC"}},
      {sim::Family::k95, TM_TYPE_K95, {"UN1", "VR", "FS1", "@A", "FS1", "SC1", "FS1", "SC1"}},
      {sim::Family::k95p,
       TM_TYPE_K95P,
       {"UN1", "VR", "FS1", "CC1C", "CC1E", "CC1B", "CC1C", "CC1D", "CC1E", "CC1F"}},
      {sim::Family::gev, TM_TYPE_GEV, {}},
  };
  for (const Case& c : cases) {
    start(c.family);
    // Created inside the loop so that each family starts with no scripted answers.
    qor::test::PromptScript script;  // no reply may be refused
    identify(c.code);
    EXPECT_EQ(sim->commands_unaddressed(), c.commands) << tmi_tm_type_name(c.code);
    EXPECT_EQ(tmi_get_tm_type(), c.code);
    EXPECT_TRUE(tmi_record().complete) << tmi_tm_type_name(c.code);  // every question answered
  }
}

// A read that gives up (Skip) marks the identity field that a configuration
// file's header shows from it, and only that field.
TEST_F(IdentifyTest, AReadThatGaveUpNamesItsFieldAsUnread) {
  struct Case {
    sim::Family family;
    std::int32_t code;
    const char* muted;
    const char* unread;  // model|serial|shaft|identifier|version reply|raw per uV/V
  };
  // The last two rows mute the same command in related families: K95 loses both the version and
  // the raw conversion, K95P only the version.
  const Case cases[] = {
      {sim::Family::ruvo, TM_TYPE_RUVO, "SP", "||SP|||"},  // the shaft is an item of "SP"
      {sim::Family::felk, TM_TYPE_FELK, "GN", "|||||GN"},
      {sim::Family::k95, TM_TYPE_K95, "UN1", "UN1|||||"},  // the model is made from the unit
      {sim::Family::k95, TM_TYPE_K95, "VR", "||||VR|VR"},  // the firmware chooses the data word
      {sim::Family::k95p, TM_TYPE_K95P, "VR", "||||VR|"},  // one data word, a fixed uV/V per raw unit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.muted);
    start(c.family);
    qor::test::PromptScript script;
    mute_skipped(script, {c.muted});
    identify(c.code);
    const UnreadIdentity& u = tmi_record().unread;
    // Joining all six fields into one string checks the empty ones too. "|||||GN" means five
    // fields were read and only the last, raw per uV/V, is marked with the command that failed.
    EXPECT_EQ(u.model + "|" + u.serial + "|" + u.shaft + "|" + u.identifier + "|" + u.version_reply + "|" +
                  u.raw_per_uvpv,
              c.unread);
    EXPECT_FALSE(tmi_record().complete);
  }
}

// Identifying again on the open port without reading every field: the record
// read whole before stays, unless what was read is another instrument's.
TEST_F(IdentifyTest, IdentifyingAgainKeepsTheWholeRecordOfTheSameInstrument) {
  struct Case {
    const char* name;
    bool leaving;        // every read gives up at once; else the customer name is skipped
    const char* serial;  // the instrument's serial number by then
    bool kept;
  };
  const Case cases[] = {
      {"a close request", true, "567", true},
      {"a skipped read", false, "567", true},
      {"a skipped read from another instrument", false, "999", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    sim->set("MD", "VEMQ1234");
    sim->set("SN", "567");
    sim->set("SH", "89");
    sim->set("CN", "ACME");
    // This first, whole identification is the record that the second attempt may or may not
    // replace.
    identify(TM_TYPE_AXO);
    ASSERT_TRUE(tmi_record().complete);
    // Changed before the second attempt, so only the third row presents a different instrument on
    // the same port.
    sim->set("SN", c.serial);
    qor::test::PromptScript script;
    // With a close request nothing is muted; the exit flag alone makes the reads give up.
    // Otherwise only CN fails, so the serial number is still read and can be compared.
    mute_skipped(script, c.leaving ? std::vector<std::string>{} : std::vector<std::string>{"CN"});
    rs232_set_exit_flag(c.leaving);
    std::int32_t family = TM_TYPE_AXO;
    tmi_identify_again(family);
    // The flag is shared state and must be cleared before the next row, whose first identification
    // has to read everything.
    rs232_set_exit_flag(false);
    EXPECT_EQ(tmi_record().complete, c.kept);
    EXPECT_EQ(tmi_get_text(TMI_SERIAL), c.serial);
    // Keeping the old record restores even the skipped customer name. For serial 999 the partial
    // new record stands instead, so "ACME" must not leak into its name or file name.
    EXPECT_EQ(tmi_get_text(TMI_CUSTOMER_NAME), c.kept ? "ACME" : "");
    EXPECT_EQ(tmi_get_text(TMI_FILE_NAME), c.kept ? "ACME.1234-567.89.r23" : "1234-999.89.r23");
  }
}

TEST_F(IdentifyTest, OtherFamiliesFillTheirFields) {
  start(sim::Family::ruvo);  // firmware 3.051, the new generation
  identify(TM_TYPE_RUVO);
  const InstrumentRecord& ruvo = tmi_record();
  EXPECT_EQ(ruvo.shaft, "77812");
  EXPECT_EQ(ruvo.customer_name, "ACME Test Lab");
  EXPECT_EQ(ruvo.msg_p4, "X3");
  EXPECT_EQ(ruvo.dtp, TMI_DTP_HEX32_ANY);
  EXPECT_EQ(ruvo.testtime_s, 3.0);
  EXPECT_EQ(ruvo.number_to_average, 6300);
  EXPECT_DOUBLE_EQ(ruvo.plbfin_per_px, 5000.0 / 983040000);
  EXPECT_DOUBLE_EQ(ruvo.temp_degc_per_px, 100.0 / 2000.0);
  // The slope is 0.05 degrees per raw unit and the offset -25, so raw 500 reads 0 and raw 2500
  // reads 100 degrees.
  EXPECT_DOUBLE_EQ(ruvo.temp_degc_at_px0, 100.0 - 0.05 * 2500);
  EXPECT_EQ(ruvo.regy_keyy, "RUVO-COM3");
  EXPECT_EQ(ruvo.uid, "VEMQ53662V(5-3)-31872.77812-COM3");

  // The older firmware changes the data command from X3 to XC and the test time from 3 s to 1 s,
  // so the version reply has to be known before these fields are filled.
  start(sim::Family::ruvo, "2.030");
  identify(TM_TYPE_RUVO);
  EXPECT_EQ(tmi_record().msg_p4, "XC");
  EXPECT_EQ(tmi_record().testtime_s, 1.0);
  EXPECT_TRUE(tmi_record().filter_affects_data);

  start(sim::Family::lut);
  identify(TM_TYPE_LUT);
  EXPECT_EQ(tmi_record().msg_p4, "DX1");
  EXPECT_EQ(tmi_get_version(TMI_VERSION_MAIN), "212");
  EXPECT_EQ(tmi_get_version(TMI_VERSION_ROTOR), "88");
  // "VEMQ24155V(1-4)": the code "55" before the "V" after the leading "VEMQ"
  EXPECT_EQ(tmi_get_number(TMI_TEMPF_MIN), 67.0);
  EXPECT_EQ(tmi_get_number(TMI_TEMPF_MAX), 85.0);
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_PLV_LBFIN), 10000);

  // The two digits before the "V" choose the lower limit: "24102V" gives "02" and 74. The prefixed
  // model must give the same 72 as the bare one, although "VEMQ" itself begins with a "V". "V2"
  // has no digits in front and gets 95, the same as code "00".
  const std::pair<const char*, double> ranges[] = {{"24102V", 74}, {"24103V", 72},          {"24106V", 67},
                                                   {"24100V", 95}, {"VEMQ24103V(1-4)", 72}, {"V2", 95}};
  for (const auto& [model, low] : ranges) {
    sim->set("UIA", model);
    identify(TM_TYPE_LUT);
    EXPECT_EQ(tmi_get_number(TMI_TEMPF_MIN), low) << model;
  }

  start(sim::Family::felk);
  identify(TM_TYPE_FELK);
  // The expected value is the float nearest 0.01 widened to double; the double literal 0.01
  // differs by far more than the comparison allows.
  EXPECT_DOUBLE_EQ(tmi_get_number(TMI_PLBFIN_PER_PX), 0.01f);
  EXPECT_NEAR(tmi_get_number(TMI_UVPV_PER_RAW), 1926.725 / 1024, 1e-3);
  EXPECT_EQ(tmi_get_number(TMI_HISTORY_COUNT), 9);

  start(sim::Family::k95);
  identify(TM_TYPE_K95);
  EXPECT_EQ(tmi_get_text(TMI_FIRMWARE), "7.30");
  EXPECT_EQ(tmi_get_text(TMI_MODEL), "K95c");
  EXPECT_EQ(tmi_record().msg_p4, "P41");

  // GEV answers no questions, so the fields hold fixed placeholders, and the file name is composed
  // from those without customer or shaft.
  start(sim::Family::gev);
  identify(TM_TYPE_GEV);
  EXPECT_EQ(tmi_get_text(TMI_TM_NAME), "???");
  EXPECT_EQ(tmi_get_text(TMI_MODEL), "NoModel");
  EXPECT_EQ(tmi_get_text(TMI_FILE_NAME), "NoModel-NoSerial.____");
  EXPECT_EQ(tmi_get_text(TMI_FIRMWARE), "None");
  EXPECT_EQ(tmi_get_number(TMI_FS_LBFIN), 100);
  EXPECT_EQ(tmi_get_number(TMI_PUVPV_PER_LBFIN), 0);
}

// The second argument limits the length after the prefix is removed, and 0 means no limit: 3
// leaves "611", not "VEM". A model without the prefix passes unchanged.
TEST(ModelBase, DropsTheMakersPrefix) {
  EXPECT_EQ(tmi_model_base("VEMQ61115V(5-3)", 0), "61115V(5-3)");
  EXPECT_EQ(tmi_model_base("VEMQ61115V(5-3)", 3), "611");
  EXPECT_EQ(tmi_model_base("QW4713", 0), "QW4713");
}

}  // namespace
