// The parameter dialogs, opened by their menu commands in real passes of the
// loop against the simulator: what each shows, its checks, asking again
// until the values pass, and what it sends or restores.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>

#include "link/inst_settings.h"
#include "link/tmi_record.h"
#include "main/settings_names.h"
#include "main_loop_fixture.h"
#include "platform/prompts.h"
#include "platform/text_qt.h"

namespace qor {
namespace {

using platform::Prompt;
using platform::PromptAnswer;
using platform::PromptKind;

// Builds the answer of a user who types these texts and confirms. The values stay text, so a test
// can type "x" or "1e39" just as easily as a number.
PromptAnswer fields(std::vector<std::string> values) {
  PromptAnswer a;
  a.accepted = true;
  a.values = std::move(values);
  return a;
}
// A default answer stands for Cancel: nothing in it sets `accepted`, which is what separates it
// from an answer made by fields().
PromptAnswer cancelled() { return PromptAnswer{}; }

// Base of the dialog tests. A test builds its PromptScript first, then calls run(), and afterwards
// reads the dialog from the script and the traffic from the simulator's transcript.
class DialogTest : public test::LoopFixture {
 protected:
  // Level 0 is below technician level, so the full scale in Adjustment Setup is read-only unless a
  // derived fixture passes a higher level.
  explicit DialogTest(std::int32_t level = 0) : LoopFixture(level) {}
  void SetUp() override {
    LoopFixture::SetUp();
    prepare();
    pass();
    // Must come last: prepare() and the first pass talk to the instrument themselves, and their
    // commands would otherwise be counted by writes_of() and reads_of().
    sim().clear_transcript();
  }
  // Posts the menu code and lets one pass of the loop execute it. The dialogs are answered from
  // the script during that pass, so the script has to be set up before this call.
  void run(std::int32_t code) {
    frm_main_test_access::post_command(w(), code);
    pass();
  }
  // The writes sent (a parameter name followed by a value), in order, among these names.
  std::vector<std::string> writes_of(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& c : test::commands_sent(sim())) {
      for (const std::string& n : names) {
        // The length test keeps out the bare query, and rfind at position 0 accepts a match only
        // at the start. With "CEA" in the names, "CEA5000" is a write and "CEA" is not.
        if (c.size() > n.size() && c.rfind(n, 0) == 0) {
          // One command is recorded once, even if a second name in the list would match it too.
          out.push_back(c);
          break;
        }
      }
    }
    return out;
  }
  // The queries sent (a parameter name alone), in order, among these names.
  std::vector<std::string> reads_of(const std::vector<std::string>& names) {
    // The counterpart of writes_of(): the whole command has to equal a name, so "CEA" is kept and
    // "CEA5000" is left out.
    std::vector<std::string> out;
    for (const std::string& c : test::commands_sent(sim()))
      if (std::find(names.begin(), names.end(), c) != names.end()) out.push_back(c);
    return out;
  }
  // Returns the n-th input dialog asked, counted from 0 without the message boxes between. The
  // reference points at what the script recorded, so it must not be used after the script is gone.
  const Prompt& dialog(const test::PromptScript& script, std::size_t n = 0) {
    std::size_t seen = 0;
    for (const Prompt& p : script.asked()) {
      // The kind is tested first, so `seen` advances on input dialogs alone.
      if (p.kind == PromptKind::input_dialog && seen++ == n) return p;
    }
    // Static because a reference to it is returned. The added failure marks the test as failed but
    // lets it run on with this empty prompt.
    static const Prompt none;
    ADD_FAILURE() << "no input dialog " << n;
    return none;
  }
};

// Full scale, positive load and negative load, in the order of the dialog's fields. writes_of()
// reports in the order sent, so the order of this list does not affect the results.
const std::vector<std::string> kScaling = {"CEA", "CEB", "CEC"};

TEST_F(DialogTest, AdjustmentSetupRefusesUntilTheValuesPassThenSendsThemUnscaled) {
  // With a display scaling of 2 the dialog shows twice what the instrument holds, and what is
  // typed is divided by 2 before it is sent: 10000 typed goes out as "CEA5000".
  ASSERT_TRUE(sim().set("DS", "2"));
  test::PromptScript script;
  // Three rounds. "x" and 5 fail together and are reported in one box; then -1 fails as the
  // positive load while 0 passes as the negative one; finally 0 passes for both loads.
  script.expect(PromptKind::input_dialog, "Adjustment Setup", fields({"10000", "x", "5"}))
      .press("Positive Load Value (lbf-in)must be numeric\r\nNegative Load Value (lbf-in) less than 0", 0)
      .expect(PromptKind::input_dialog, "Adjustment Setup", fields({"10000", "-1", "0"}))
      .press("Positive Load Value (lbf-in) greater than 0", 0)
      .expect(PromptKind::input_dialog, "Adjustment Setup", fields({"10000", "0", "0"}));
  run(MN_CALIBRATION_SETUP);
  const Prompt& first = dialog(script);
  EXPECT_EQ(first.items, (std::vector<std::string>{"Full Scale (lbf-in)", "Positive Load Value (lbf-in)",
                                                   "Negative Load Value (lbf-in)"}));
  // The instrument's 5000, 5000 and -5000, each multiplied by the display scaling of 2.
  EXPECT_EQ(first.values, (std::vector<std::string>{"10000", "10000", "-10000"}));
  // Bit n of the mask makes field n read-only. The "& 7u" looks at the three fields in use, and 1
  // means that field 0 alone is locked.
  EXPECT_EQ(first.mask & 7u, 1u) << "the full scale is read-only below technician level";
  EXPECT_EQ(writes_of(kScaling), (std::vector<std::string>{"CEA5000", "CEB0", "CEC0"}));
}

TEST_F(DialogTest, AdjustmentSetupCancelledAfterARefusalRestoresWhatWasRead) {
  test::PromptScript script;
  // The third value, 5, is refused because the negative load may not be above 0. This refusal is
  // what makes the later Cancel send something.
  script.expect(PromptKind::input_dialog, "Adjustment Setup", fields({"5000", "5", "5"}))
      .press("less than 0", 0)
      .expect(PromptKind::input_dialog, "Adjustment Setup", cancelled());
  run(MN_CALIBRATION_SETUP);
  // The values read before the dialog opened go back, not the typed 5 and 5. Compare the next
  // test, where Cancel comes without a refusal and nothing is sent.
  EXPECT_EQ(writes_of(kScaling), (std::vector<std::string>{"CEA5000", "CEB5000", "CEC-5000"}));
}

TEST_F(DialogTest, AdjustmentSetupCancelledAtOnceSendsNothing) {
  test::PromptScript script;
  // No value has been accepted or refused yet, so there is nothing to put back.
  script.expect(PromptKind::input_dialog, "Adjustment Setup", cancelled());
  run(MN_CALIBRATION_SETUP);
  EXPECT_TRUE(writes_of(kScaling).empty());
}

// A value whose read was given up is not known, so Cancel does not send it back as 0.
TEST_F(DialogTest, AdjustmentSetupRestoresOnlyTheValuesItRead) {
  sim::Faults f;
  // The simulator answers "CEB" with an error, so the dialog's read of the positive load fails and
  // a message box comes up before the dialog itself.
  f.error_commands = {"CEB"};
  sim().set_faults(f);
  PromptAnswer skip;
  // Button 2 gives the read up instead of trying it again.
  skip.button = 2;
  test::PromptScript script;
  // The order matters: first the box for the failed read, then the dialog, a refusal because the
  // negative load is 1, and Cancel.
  script.expect(PromptKind::message_box, "CEB", skip)
      .expect(PromptKind::input_dialog, "Adjustment Setup", fields({"5000", "1", "1"}))
      .press("less than 0", 0)
      .expect(PromptKind::input_dialog, "Adjustment Setup", cancelled())
      .always(PromptKind::message_box, skip);  // the window's own later reads of "CEB"
  run(MN_CALIBRATION_SETUP);
  // "CEB" is missing from the restored values, while its two neighbours go back as they were read.
  EXPECT_EQ(writes_of(kScaling), (std::vector<std::string>{"CEA5000", "CEC-5000"}));
}

TEST_F(DialogTest, AdjustmentSetupWithDisplayScalingZeroSendsNothing) {
  // Typed values are divided by the display scaling, so with 0 there is no value to send. The box
  // comes instead of the dialog, which is why the script expects no input dialog.
  ASSERT_TRUE(sim().set("DS", "0"));
  test::PromptScript script;
  script.press("The display scaling (\"DS\") reads 0", 0);
  run(MN_CALIBRATION_SETUP);
  EXPECT_TRUE(writes_of(kScaling).empty());
}

// The same fixture at technician level, for what the access level changes in a dialog.
class TechDialogTest : public DialogTest {
 protected:
  TechDialogTest() : DialogTest(20) {}
};

TEST_F(TechDialogTest, AdjustmentSetupLetsTheTechnicianChangeTheFullScale) {
  test::PromptScript script;
  script.expect(PromptKind::input_dialog, "Adjustment Setup", fields({"4000", "4000", "-4000"}));
  run(MN_CALIBRATION_SETUP);
  // No bit is set for the three fields, so the full scale can be edited as well.
  EXPECT_EQ(dialog(script).mask & 7u, 0u);
  // "DS" is not changed here and the typed figures go out as they are, including the new full
  // scale.
  EXPECT_EQ(writes_of(kScaling), (std::vector<std::string>{"CEA4000", "CEB4000", "CEC-4000"}));
}

// Volts at zero and at full scale, then frequency at zero and at full scale, matching the dialog's
// four fields.
const std::vector<std::string> kOutputs = {"AVA", "AVB", "AFA", "AFB"};

TEST_F(DialogTest, AnalogOutputSetupInsideTheRangesSendsWithoutAsking) {
  test::PromptScript script;
  // These values are within the ranges, so the script holds no question. The typed frequencies are
  // 1000 times the 10 and 15 that the dialog shows.
  script.expect(PromptKind::input_dialog, "Analog Output Setup", fields({"0", "10", "10000", "15000"}));
  run(MN_ANALOG_SETUP);
  const Prompt& p = dialog(script);
  EXPECT_EQ(p.items,
            (std::vector<std::string>{"Volts Out At 0 (0 lbf-in)", "Volts Out At FS (5000.00 lbf-in)",
                                      "Frequency at 0 (0 lbf-in)", "Frequency at FS (5000.00 lbf-in)"}));
  // Volts are shown divided by 1000000 and frequencies by 1000: the instrument's "AVB" of 10000000
  // appears as 10 and its "AFA" of 10000 as 10.
  EXPECT_EQ(p.values, (std::vector<std::string>{"0", "10", "10", "15"}));
  // The same factors apply on the way out: 10 V becomes 10000000 and a typed 10000 becomes
  // "AFA10000000".
  EXPECT_EQ(writes_of(kOutputs),
            (std::vector<std::string>{"AVA0", "AVB10000000", "AFA10000000", "AFB15000000"}));
}

TEST_F(DialogTest, AnalogOutputSetupOutOfRangeAsksAndCancelRestores) {
  test::PromptScript script;
  // Button 1 of the range question goes back to the dialog. The next round shows that a text such
  // as "ten" is refused outright, with no choice to continue.
  script.expect(PromptKind::input_dialog, "Analog Output Setup", fields({"0", "20", "10000", "15000"}))
      .press("Range Problems:\r\n", 1)
      .expect(PromptKind::input_dialog, "Analog Output Setup", fields({"0", "ten", "10000", "15000"}))
      .press("Volts Out At FS (5000.00 lbf-in) must be numeric", 0)
      .expect(PromptKind::input_dialog, "Analog Output Setup", cancelled());
  run(MN_ANALOG_SETUP);
  // Entry 0 is the dialog and entry 1 the range question. The value at -FS is carried on along the
  // straight line: 0 V at zero and 20 V at full scale give -20 V.
  EXPECT_NE(script.asked()[1].text.find("-FS (-20 V)"), std::string::npos) << script.asked()[1].text;
  // Cancel after the refusals sends the values first read, so "AFA" is 10000 again and not the
  // 10000000 that the typed figure would have given.
  EXPECT_EQ(writes_of(kOutputs), (std::vector<std::string>{"AVA0", "AVB10000000", "AFA10000", "AFB15000"}));
}

TEST_F(DialogTest, AnalogOutputSetupOutOfRangeAcceptedWithYes) {
  test::PromptScript script;
  // Button 0 accepts the values although they are out of range, and the 20 V is sent without a
  // second dialog.
  script.expect(PromptKind::input_dialog, "Analog Output Setup", fields({"0", "20", "10000", "15000"}))
      .press("Is this what you want to do?", 0);
  run(MN_ANALOG_SETUP);
  EXPECT_EQ(writes_of(kOutputs),
            (std::vector<std::string>{"AVA0", "AVB20000000", "AFA10000000", "AFB15000000"}));
}

TEST_F(DialogTest, AnalogOutputSetupCancelledAtOnceSendsNothing) {
  test::PromptScript script;
  // As in Adjustment Setup, Cancel in the first dialog leaves the instrument's values alone.
  script.expect(PromptKind::input_dialog, "Analog Output Setup", cancelled());
  run(MN_ANALOG_SETUP);
  EXPECT_TRUE(writes_of(kOutputs).empty());
}

TEST_F(DialogTest, TorqueLimitsAreStoredAsTypedAfterANumericRefusal) {
  test::PromptScript script;
  // "high" is refused. In the second round the high limit 5 is below the lower limit 10, and the
  // pair is taken as it stands.
  script.expect(PromptKind::input_dialog, "Torque Limits", fields({"high", "10"}))
      .press("Input needs to be numeric!", 0)
      .expect(PromptKind::input_dialog, "Torque Limits", fields({"5", "10"}));
  run(MN_TORQUE_LIMITS);
  EXPECT_EQ(dialog(script).items, (std::vector<std::string>{"High Limit", "Lower Limit"}));
  EXPECT_EQ(dialog(script).values, (std::vector<std::string>{"10000", "-10000"}));
  // The setting holds the lower limit first, the reverse of the dialog's order: High 5 and Lower
  // 10 are stored as "10,5".
  EXPECT_EQ(tmi_get_text_setting(main_settings::SEC_SETTINGS, main_settings::KEY_TORQUE_LIMITS, ""), "10,5");
  EXPECT_FLOAT_EQ(frm_main_loop_test_access::torque_high(w()), 5);
  EXPECT_FLOAT_EQ(frm_main_loop_test_access::torque_low(w()), 10);
}

TEST_F(DialogTest, TorqueLimitsRefuseNumbersBeyondTheSinglesRange) {
  test::PromptScript script;
  // The limits are kept as singles, whose largest value is about 3.4028e38. 1e39 and -1e39 lie
  // beyond it and get the same refusal as text, while 3.4e38 still fits.
  script.expect(PromptKind::input_dialog, "Torque Limits", fields({"1e39", "10"}))
      .press("Input needs to be numeric!", 0)
      .expect(PromptKind::input_dialog, "Torque Limits", fields({"5", "-1e39"}))
      .press("Input needs to be numeric!", 0)
      .expect(PromptKind::input_dialog, "Torque Limits", fields({"3.4e38", "-3.4e38"}));
  run(MN_TORQUE_LIMITS);
  // Lower limit first again, with the exponent written as "E+38".
  EXPECT_EQ(tmi_get_text_setting(main_settings::SEC_SETTINGS, main_settings::KEY_TORQUE_LIMITS, ""),
            "-3.4E+38,3.4E+38");
  EXPECT_FLOAT_EQ(frm_main_loop_test_access::torque_high(w()), 3.4e38f);
}

TEST_F(DialogTest, TorqueLimitsCancelledChangeNothing) {
  test::PromptScript script;
  // The refusal comes before Cancel to show that the valid 10 typed beside the "x" is not kept
  // either.
  script.expect(PromptKind::input_dialog, "Torque Limits", fields({"x", "10"}))
      .press("Input needs to be numeric!", 0)
      .expect(PromptKind::input_dialog, "Torque Limits", cancelled());
  run(MN_TORQUE_LIMITS);
  EXPECT_FLOAT_EQ(frm_main_loop_test_access::torque_high(w()), 10000);
  // The default "none" differs from the expected text, so the check also proves that the setting
  // is really stored.
  EXPECT_EQ(tmi_get_text_setting(main_settings::SEC_SETTINGS, main_settings::KEY_TORQUE_LIMITS, "none"),
            "-10000,10000");
}

// Names ending in "==" carry a text or a count after the two equals signs; the others take their
// number directly. "CEA" and "CEB" are here so that a test also notices the scaling being written.
const std::vector<std::string> kIdentity = {"SN==", "CN==", "WO==", "FS==", "SH==", "SS",
                                            "AOA",  "AOB",  "AOC",  "MD==", "CEA",  "CEB"};

// Model, serial, customer, work order, counts, shaft, shunt scaling, three output scalings.
std::vector<std::string> identity(std::string fs, std::string customer = "ACME Test Lab",
                                  std::string model = "VEMQ61115V(5-3)") {
  // In the order of the dialog's ten fields. With a full scale of 16000 the defaults equal what
  // the simulator holds, which the next test uses to check the values shown.
  return {model, "21345", customer, "80412", fs, "4711", "0.5", "1", "0.2", "0.04"};
}

TEST_F(DialogTest, TorquemeterInformationChecksTheCountsAndWritesTheModelLast) {
  test::PromptScript script;
  // Tries both edges: 999 and 32767 are refused and 32766 passes. The following test shows that
  // 1000 passes too.
  script.expect(PromptKind::input_dialog, "Torquemeter Information", fields(identity("999")))
      .press("FullScale Counts must be between 1000 and 32766", 0)
      .expect(PromptKind::input_dialog, "Torquemeter Information", fields(identity("32767")))
      .press("FullScale Counts must be between 1000 and 32766", 0)
      .expect(PromptKind::input_dialog, "Torquemeter Information", fields(identity("32766")));
  run(MN_TECH_IDENTITY);
  const Prompt& p = dialog(script);
  ASSERT_EQ(p.items.size(), 10u);
  EXPECT_EQ(p.items[7], "Analog Ouput Scaling A");
  EXPECT_EQ(p.values, identity("16000"));
  // The model is the first field but the last write. Its "(5-3)" means 5 times 10 to the power 3,
  // or 5000, the full scale already set, so no "CEA" or "CEB" follows.
  EXPECT_EQ(writes_of(kIdentity),
            (std::vector<std::string>{"SN==21345", "CN==ACME Test Lab", "WO==80412", "FS==32766", "SH==4711",
                                      "SS0.5", "AOA1", "AOB0.2", "AOC0.04", "MD==VEMQ61115V(5-3)"}))
      << "the capacity equals the full scale: no scaling is offered";
  // The dialog leaves a refresh behind for the loop to execute next.
  EXPECT_EQ(frm_main_test_access::posted_command(w()), CMD_REFRESH);
}

TEST_F(DialogTest, TorquemeterInformationAsksAboutAHashAndOffersTheModelsScaling) {
  test::PromptScript script;
  // "XYZ" is refused before the "#" in the customer name is asked about. That question comes in
  // the second round, and the offer to set the full scale follows it.
  script
      .expect(PromptKind::input_dialog, "Torquemeter Information", fields(identity("1000", "ACME #2", "XYZ")))
      .press("Model Number should be something like \"50507V(1-3)\"\r\n   (problem at character", 0)
      .expect(PromptKind::input_dialog, "Torquemeter Information",
              fields(identity("1000", "ACME #2", "VEMQ61115V(1-3)")))
      .press(
          "Customer Name has a \"#\" in it which might cause problems for the configuration files.\r\n"
          "Proceed anyway?",
          0)
      .press("Set the Full Scale       to +", 0);
  run(MN_LAB_IDENTITY);
  const std::vector<std::string> sent = writes_of(kIdentity);
  // Guards the fixed indexes below: nine identity writes, the model at index 9, then two scaling
  // writes.
  ASSERT_GE(sent.size(), 12u);
  EXPECT_EQ(sent[9], "MD==VEMQ61115V(1-3)");
  // "(1-3)" gives 1 times 1000, which differs from the present 5000, so accepting the offer sets
  // the loads to 1000 and -1000.
  EXPECT_EQ(sent[10], "CEA1000");
  EXPECT_EQ(sent[11], "CEB1000");
  // "CEC" is not among kIdentity, so writes_of() would not report it and the transcript is
  // searched instead.
  EXPECT_TRUE(test::was_sent(sim(), "CEC-1000"));
}

TEST_F(DialogTest, TorquemeterInformationCancelledWritesNothingButReadsTheRecordAgain) {
  test::PromptScript script;
  script.expect(PromptKind::input_dialog, "Torquemeter Information", cancelled());
  run(MN_TECH_IDENTITY);
  EXPECT_TRUE(writes_of(kIdentity).empty());
  // The bare "MD" is the query for the model, sent even though nothing was changed.
  EXPECT_TRUE(test::was_sent(sim(), "MD")) << "identified again";
  EXPECT_EQ(frm_main_test_access::posted_command(w()), CMD_REFRESH);
}

// An empty reply keeps its place: the later values stay with their own parameters.
TEST_F(DialogTest, TorquemeterInformationWithAnEmptyCustomerKeepsTheFieldsInPlace) {
  ASSERT_TRUE(sim().set("CN", ""));
  test::PromptScript script;
  script.expect(PromptKind::input_dialog, "Torquemeter Information", cancelled());
  run(MN_TECH_IDENTITY);
  const Prompt& p = dialog(script);
  // Checked before indexing. Customer is field 2 and work order field 3, so a dropped empty reply
  // would leave nine values and move "80412" up to index 2.
  ASSERT_EQ(p.values.size(), 10u);
  EXPECT_EQ(p.values[2], "");
  EXPECT_EQ(p.values[3], "80412");
}

// The order counts here, because the list also serves as the expected order of the reads.
const std::vector<std::string> kCalibration = {"CEA", "CFA", "CEB", "CFB", "CEC",
                                               "CFC", "CED", "CFD", "CEE", "CFE"};

TEST_F(DialogTest, CalibrationSendsEachFieldExactlyAsTyped) {
  // The plus sign in "+5000" shows that the text itself is sent, not a number formatted again.
  std::vector<std::string> typed = {"+5000",     "100",  "5000", "39893808", "-5000",
                                    "-39893808", "2500", "50",   "-2500",    "-50"};
  std::vector<std::string> bad = typed;
  // Index 3 is "CFB". One bad field holds back the whole dialog, so no value of the first round
  // may appear among the writes.
  bad[3] = "3.9e7x";
  test::PromptScript script;
  script.expect(PromptKind::input_dialog, "Calibration", fields(bad))
      .press("CFB must be numeric", 0)
      .expect(PromptKind::input_dialog, "Calibration", fields(typed));
  run(MN_TECH_CAL);
  // read as the fields stand: each "CE" word, then its "CF" word
  EXPECT_EQ(reads_of(kCalibration), kCalibration);
  const Prompt& p = dialog(script);
  EXPECT_EQ(p.items.front(), "CEA");
  EXPECT_EQ(p.items.back(), "CFE");
  EXPECT_EQ(writes_of(kCalibration),
            (std::vector<std::string>{"CEA+5000", "CFA100", "CEB5000", "CFB39893808", "CEC-5000",
                                      "CFC-39893808", "CED2500", "CFD50", "CEE-2500", "CFE-50"}));
}

TEST_F(DialogTest, CalibrationCancelledAfterARefusalSendsNothing) {
  test::PromptScript script;
  // With ten bad fields the box names "CEA", the first one. Unlike Adjustment Setup, a Cancel
  // after the refusal puts nothing back.
  script.expect(PromptKind::input_dialog, "Calibration", fields(std::vector<std::string>(10, "x")))
      .press("CEA must be numeric", 0)
      .expect(PromptKind::input_dialog, "Calibration", cancelled());
  run(MN_TECH_CAL);
  EXPECT_TRUE(writes_of(kCalibration).empty());
}

// Gives the stored record a known conversion factor, since the elevated reading is typed in uV/V
// but sent as raw counts.
class TemperatureDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Reads the record, changes one member and stores it again, so the rest stays as the base
    // set-up left it. This has to follow DialogTest::SetUp().
    InstrumentRecord r = tmi_record(0);
    r.uvpv_per_raw = 0.03;
    tmi_store_record(r, 0);
  }
};

const std::vector<std::string> kTc = {"TCA", "TCB", "TCC", "TCD", "TCE"};

TEST_F(TemperatureDialogTest, ZeroCompensationListsFailedRangesAndAsksToContinue) {
  test::PromptScript script;
  // Button 1 returns to the dialog in both boxes: after the 66.9 that fails its range, and after
  // the "warm" that is no number.
  script.expect(PromptKind::input_dialog, "TC-", fields({"66.9", "175", "0"}))
      .press("Continue Anyway?", 1)
      .expect(PromptKind::input_dialog, "TC-", fields({"70", "175", "warm"}))
      .press("Elevated Reading must be numeric!", 1)
      .expect(PromptKind::input_dialog, "TC-", fields({"70", "175", "1.5"}));
  run(MN_ZERO_TEMP_COMPENSATION);
  // "TCB" is not read, as the dialog has no field for it, yet it is written as 0 along with the
  // others.
  EXPECT_EQ(reads_of(kTc), (std::vector<std::string>{"TCA", "TCC", "TCD"}));
  const Prompt& p = dialog(script);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^TC-.+  \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                  .match(platform::to_qstring(p.title))
                  .hasMatch())
      << p.title;
  // The regular expression accepts any identifier; this check ties the title to the unit's own,
  // followed by two spaces and the time.
  EXPECT_EQ(p.title.rfind("TC-" + tmi_get_text(TMI_UID) + "  ", 0), 0u);
  EXPECT_EQ(p.values, (std::vector<std::string>{"70", "90", "0"}));
  EXPECT_NE(script.asked()[1].text.find("Ambient Temperature"), std::string::npos);
  // 175 is within its range, so the question must list the ambient temperature and leave the
  // elevated one out.
  EXPECT_EQ(script.asked()[1].text.find("Elevated Temperature"), std::string::npos);
  // tenths of a degree F; 1.5 uV/V / 0.1 / 0.03 uV/V per count is 500
  EXPECT_EQ(writes_of(kTc), (std::vector<std::string>{"TCA700", "TCB0", "TCC1750", "TCD500"}));
  EXPECT_EQ(frm_main_test_access::posted_command(w()), CMD_REFRESH);
}

TEST_F(TemperatureDialogTest, ZeroCompensationCancelledSendsNothing) {
  test::PromptScript script;
  // Button 0 ends the dialog here, so no second dialog is expected. The refresh is still posted.
  script.expect(PromptKind::input_dialog, "TC-", fields({"x", "175", "0"}))
      .press("Ambient Temperature must be numeric!", 0);
  run(MN_ZERO_TEMP_COMPENSATION);
  EXPECT_TRUE(writes_of(kTc).empty());
  EXPECT_EQ(frm_main_test_access::posted_command(w()), CMD_REFRESH);
}

TEST_F(DialogTest, ZeroCompensationWithoutTheRawCountFactorWritesNothing) {
  InstrumentRecord r = tmi_record(0);
  // The elevated reading is divided by this factor. With 0 the dialog writes nothing, not even the
  // two temperatures, which do not depend on it.
  r.uvpv_per_raw = 0;
  tmi_store_record(r, 0);
  test::PromptScript script;
  script.expect(PromptKind::input_dialog, "TC-", fields({"70", "175", "0"}))
      .press("uV/V per raw count is 0", 0);
  run(MN_ZERO_TEMP_COMPENSATION);
  EXPECT_TRUE(writes_of(kTc).empty());
}

TEST_F(TemperatureDialogTest, SpanCompensationAsksAgainForANumberThenSendsPartsPerMillion) {
  test::PromptScript script;
  // The refusal quotes the typed text itself, and button 1 opens the dialog again.
  script.expect(PromptKind::input_dialog, "Temperature Span Compensation", fields({"steep"}))
      .press("steep must be numeric!", 1)
      .expect(PromptKind::input_dialog, "Temperature Span Compensation", fields({"0.000012"}));
  run(MN_SPAN_TEMP_COMPENSATION);
  EXPECT_EQ(dialog(script).items, (std::vector<std::string>{"Slope"}));
  // The slope is multiplied by 1000000 before it is sent: 0.000012 becomes 12.
  EXPECT_EQ(writes_of(kTc), (std::vector<std::string>{"TCE12"}));
}

TEST_F(TemperatureDialogTest, SpanCompensationCancelledSendsNothing) {
  test::PromptScript script;
  script.expect(PromptKind::input_dialog, "Temperature Span Compensation", fields({"steep"}))
      .press("steep must be numeric!", 1)
      .expect(PromptKind::input_dialog, "Temperature Span Compensation", cancelled());
  run(MN_SPAN_TEMP_COMPENSATION);
  // Cancel after a refusal has nothing to restore here, so no "TCE" goes out.
  EXPECT_TRUE(writes_of(kTc).empty());
}

}  // namespace
}  // namespace qor
