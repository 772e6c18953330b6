/*
 * Runs the configuration check against a simulated instrument and compares the failed and passed
 * texts it leaves in the shared report. A test starts the instrument, changes parameters or plants
 * faults, runs the check and then reads the report, in that order. The later fixture tests look at
 * the message boxes built from the report and at the commands sent while checking. The last three
 * tests call single routines without an instrument, and those that read the report reset it
 * themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "config/axo_check.h"
#include "config/check_report.h"
#include "config/check_sim_fixture.h"
#include "config/checks.h"
#include "config/config_check.h"
#include "link/families.h"
#include "link/tmi_record.h"
#include "platform/prompts.h"
#include "shared/dialogs/gmb.h"
#include "support/prompt_script.h"

namespace qor {
namespace {

using platform::PromptKind;

const std::string kMicro = "\xB5";

class ConfigCheckRunTest : public test::CheckSimTest {};

// The failed text is compared whole, so an extra or reordered line breaks the test. In the first
// row the value 0 against 5000 deviates by (0 - 5000) / 5000, shown as -1000.0 permille, and the
// limits are 5000 less and plus 5 percent, 4750 and 5250. After that, a divisor of 0 costs one
// line that names what was left out.
TEST_F(ConfigCheckRunTest, ZeroDivisorsAreReportedAndTheLinesNeedingThemLeftOut) {
  // an unadjusted instrument without its I/O board
  start_made();
  set_params(
      {{"CEB", "0"}, {"CEC", "0"}, {"ADA", "0"}, {"ADB", "0"}, {"ADC", "0"}, {"ADD", "0"}, {"ADE", "0"}});
  run();
  EXPECT_EQ(chk_fail_text(),
            "Adjustment Setup:\r\n"
            "   +Load Value (+0.0 lbf-in) NOT within 50 permille (-1000.0) of Full Scale (+5000.0) "
            "[+4750.0,+5250.0]\r\n"
            "Adjustment Data:\r\n"
            "   0 +load value: +Load FS Span, its model class, Zero offset in % FS and +Span NOT checked\r\n"
            "   0 -load value: -Load FS Span and -Span NOT checked\r\n"
            "Adjustment Asymmetry:\r\n"
            "   0 +load value\r\n"
            "+10 V Value equals 0 V Value: Maximum AnaOutVoltage NOT computed\r\n"
            "-10 V Value equals 0 V Value: Minimum AnaOutVoltage NOT computed\r\n"
            "Analog Output Adjustment Asymmetry:\r\n"
            "   0 +10 V span (+10 V Value equals 0 V Value)\r\n"
            "   0 +5 V span (+5 V Value equals 0 V Value)\r\n"
            "   0 -10 V span (-10 V Value equals 0 V Value)\r\n");
  // the shunt group runs on its own; no line shows a value that could not be computed
  EXPECT_NE(chk_pass_text().find("-Shunt A/D vs +Shunt A/D Asymmetry"), std::string::npos);
  // This row divides by the load value, so it has to be missing here, while the shunt row above
  // does not need that value.
  EXPECT_EQ(chk_pass_text().find("+Shunt Adj vs +Load Adj"), std::string::npos);
  // "invalid" is what the number text shows for infinity and for NaN. Its absence from both lists
  // proves that no result of a division by 0 reached a row.
  for (const std::string& text : {chk_fail_text(), chk_pass_text()})
    EXPECT_EQ(text.find("invalid"), std::string::npos);
}

// One reading at 0 must not cost more than its own group: the load row goes missing and a failed
// line takes its place, while the shunt row is still written. The texts are searched and not
// compared whole, since the other rows are not the subject.
TEST_F(ConfigCheckRunTest, ZeroLoadReadingStopsOnlyTheLoadGroup) {
  start_made();
  set_params({{"CFC", "0"}});
  run();
  const std::string failed = chk_fail_text();
  EXPECT_NE(failed.find("Adjustment Asymmetry:\r\n   0 -load reading\r\n"), std::string::npos) << failed;
  EXPECT_EQ(chk_pass_text().find("-Load Adj vs +Load Adj"), std::string::npos);
  EXPECT_NE(chk_pass_text().find("-Shunt Eng vs +Shunt Eng"), std::string::npos);
}

// With this model the input on PinG is expected to switch the low range. The value 5 then leaves
// PinE and PinG with the wrong action and PinF with the right one.
TEST_F(ConfigCheckRunTest, DualRangeModelsExpectLowRangeOnTheLastInput) {
  start_made();
  set_params({{"MD", "VEMQ62433V(5-3)"}, {"IAC", "5"}});
  run();
  const std::string failed = chk_fail_text();
  // Searched as one string, so the heading and the two failed lines must follow each other
  // directly.
  EXPECT_NE(failed.find("Input Actions:\r\n"
                        "   Input Action PinE is NOT set to Tare\r\n"
                        "   Input Action PinG is NOT set to Low-Range\r\n"),
            std::string::npos)
      << failed;
  // PinF lies between the two failed inputs, but its line goes to the other list, which is why the
  // failed text shows no gap.
  EXPECT_NE(chk_pass_text().find("   Input Action PinF is set to Clear-Tare\r\n"), std::string::npos);
}

// An error reply must not end the check or pass as a voltage of 0: the row becomes a failed line
// that quotes the command and what came back.
TEST_F(ConfigCheckRunTest, UnusableRepliesAreFailedLinesNamingTheCommandAndReply) {
  start_made({}, test::error_faults({"AR"}));
  run();
  const std::string failed = chk_fail_text();
  EXPECT_NE(
      failed.find(
          "   Supply Voltage NOT read: reply to \"AR\" (!Error AR) has no number in its second field\r\n"),
      std::string::npos)
      << failed;
}

// A rotor record that is not one (here the refusal "!Error RCR"), and a power
// rate of 0 (also the value of a query that gave up), leave their lines out.
TEST_F(ConfigCheckRunTest, NoRotorRecordOrPowerRateAddsNoLine) {
  start_made({}, test::error_faults({"RCR"}));
  set_params({{"PR", "0"}});
  run();
  // The lists are joined because the rows must be absent whatever their verdict. The supply
  // voltage row shows that the check did get as far as the live readings, so their absence is not
  // just an early end.
  const std::string all = chk_fail_text() + chk_pass_text();
  EXPECT_EQ(all.find("Temperature difference"), std::string::npos) << all;
  EXPECT_EQ(all.find("Current Power Frequency"), std::string::npos) << all;
  EXPECT_NE(all.find("Supply Voltage"), std::string::npos) << all;
}

// A family without an entry gives a null function, which the check has to skip and not call. What
// remains is the comparison of the type, the firmware line and the dynamic readings.
TEST_F(ConfigCheckRunTest, FamilyWithoutItsOwnCheckGetsTheCommonAndDynamicLines) {
  EXPECT_EQ(tcc_family_check(TM_TYPE_AXO), &tcc_check_axo);
  EXPECT_EQ(tcc_family_check(TM_TYPE_K95P), nullptr);
  start(test::family_config(sim::Family::k95p));
  run();
  // the K95+ has no model pattern
  EXPECT_EQ(chk_fail_text(), "TMType from model (?\?) does not match TMType from TM (K95+) \r\n");
  // Cutting at the heading leaves what comes before the dynamic lines, which must be the firmware
  // line and nothing else. If the heading were missing, find would give npos, the whole text would
  // be compared, and the test would fail.
  const std::string passed = chk_pass_text();
  EXPECT_EQ(passed.substr(0, passed.find("Dynamic Info:")), "Firmware version (Model 950+v7.40) is okay\r\n");
  EXPECT_NE(passed.find("   Temperature ("), std::string::npos);
  EXPECT_EQ(passed.find("Supply Voltage"), std::string::npos);
}

// Failed lines come first in a yellow box, passed lines second in a green one. The argument
// decides whether the passed box is shown; a box with no lines is left out.
TEST_F(ConfigCheckRunTest, CheckConfigShowsFailedThenPassedBox) {
  start_made({"hot"});
  const std::string title = tmi_get_text(TMI_UID) + "  " + tmi_get_text(TMI_FIRMWARE);
  {
    // Each block has its own script, so asked() counts the boxes of a single call.
    test::PromptScript script;
    script.press("Temperature (+100.0", 0).press("Firmware version (i78m165r1005) is okay", 0);
    tcc_check_config(true);
    ASSERT_EQ(script.asked().size(), 2u);
    const platform::Prompt& warn = script.asked()[0];
    EXPECT_EQ(warn.kind, PromptKind::message_box);
    EXPECT_EQ(warn.title, title);
    // The mask keeps the low 24 bits for the comparison, so higher style bits may be set without
    // failing it.
    EXPECT_EQ(warn.style & 0xFFFFFF, gmb_style_yellow);
    EXPECT_EQ(warn.buttons, std::vector<std::string>{"OK"});
    // The box text ends without the CR LF that the report line has. The literal is split after
    // \xBA because the F would otherwise be read as part of the escape.
    EXPECT_EQ(warn.text,
              "Dynamic Info:\r\n   Temperature (+100.0 \xBA"
              "F) NOT in [+65.0,+90.0]");
    const platform::Prompt& info = script.asked()[1];
    EXPECT_EQ(info.title, title);
    EXPECT_EQ(info.style & 0xFFFFFF, gmb_style_green);
    EXPECT_EQ(info.font, "Courier New");
  }
  {
    test::PromptScript script;
    script.press("Temperature (+100.0", 0);
    tcc_check_config(false);  // the failed box alone
  }
  // A fresh instrument without the planted fault, so that the failed list is empty.
  start_made();
  {
    test::PromptScript script;
    script.press("Firmware version", 0);
    tcc_check_config(true);  // nothing failed: the passed box alone
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].style & 0xFFFFFF, gmb_style_green);
  }
  {
    test::PromptScript script;
    tcc_check_config(false);  // nothing to show
  }
}

// The noise batch opens the filter and puts back what it read: a filter that
// could not be read is neither opened nor written, in every family's own command.
TEST_F(ConfigCheckRunTest, FilterThatCouldNotBeReadIsLeftAsItWas) {
  const struct {
    sim::Family family;
    std::string filter;  // the filter's command
    bool read;           // AXO's noise is measured by its firmware, which never touches the filter
  } cases[] = {{sim::Family::axo, "FL", false},
               {sim::Family::felk, "FL1", true},
               {sim::Family::k95, "FL1", true},
               {sim::Family::ospir, "CG", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter + " of family " + std::to_string(static_cast<int>(c.family)));
    sim::InstrumentConfig config = test::family_config(c.family);
    config.profile = "made";
    start(config);
    // Muted after the start, so the start-up exchange still sees a normal instrument and the fault
    // meets the check alone.
    sim::Faults mute_filter;
    mute_filter.mute_commands = {c.filter};
    sim->set_faults(mute_filter);
    // Read from the simulator itself, which the muted link does not affect. An empty value would
    // make the comparison after the run meaningless, hence the assertion.
    const std::string filter = sim->get(c.filter);
    ASSERT_FALSE(filter.empty());
    test::PromptScript script;
    platform::PromptAnswer skip;
    skip.button = 2;
    // The families may ask different questions on the way; one standing answer lets the same loop
    // serve them all.
    script.always(PromptKind::message_box, skip);
    run();
    EXPECT_EQ(sim->get(c.filter), filter);
    const auto sent_all = commands();
    EXPECT_EQ(std::find(sent_all.begin(), sent_all.end(), c.filter) != sent_all.end(), c.read);
    // A write is the command name with its value appended, so a command that begins with the
    // filter's name and goes on is a write. The bare name is the query, which the line above
    // allows or forbids by family.
    for (const std::string& sent : sent_all)
      EXPECT_TRUE(sent == c.filter || sent.rfind(c.filter, 0) != 0) << sent;
  }
}

// The points lie on a straight line through 329716 at 0 V with about 21298 per volt: 5 V adds
// 106491. The result is a whole number, so the last step, from -5 V to -10 V, is one less, 106490.
TEST(ConfigCheckRoutines, VoltsToDeciDac) {
  const std::pair<double, std::int32_t> points[] = {
      {10, 542698}, {5, 436207}, {0, 329716}, {-5, 223225}, {-10, 116735}};
  for (const auto& [volts, dac] : points) EXPECT_EQ(tcc_volts_to_deci_dac(volts), dac) << volts;
}

// The return value tells whether the model belongs to one of the classes, not whether the value
// passed: the second call returns true and yet writes a failed line.
TEST(ConfigCheckRoutines, FullScaleByModelClass) {
  chk_reset();
  // list a at its limits, list b at half of them; empty entries never match
  EXPECT_TRUE(tcc_check_fs_by_model("61115V(5-3)", 1850, "|611", "732", 1400, 2100, ""));
  // A match in the second list halves the limits, 1400 and 2100 becoming 700 and 1050, and the "-"
  // mirrors them to -1050 to -700. The value -1100 lies just below.
  EXPECT_TRUE(tcc_check_fs_by_model("73224F(5-3)", -1100, "611", "|732", 1400, 2100, "-"));
  // No match gives false and writes nothing, as the whole-text comparisons below confirm. The
  // class has to stand at the start of the model, so "X611" is no match for "611".
  EXPECT_FALSE(tcc_check_fs_by_model("62433V", 1850, "611", "732", 1400, 2100, ""));
  EXPECT_FALSE(tcc_check_fs_by_model("X611", 1850, "611", "", 1400, 2100, ""));
  EXPECT_EQ(chk_pass_text(),
            "Actual " + kMicro + "V/V@FS (+1850.0 " + kMicro + "V/V) in [+1400.0,+2100.0]\r\n");
  EXPECT_EQ(chk_fail_text(),
            "Actual " + kMicro + "V/V@-FS (-1100.0 " + kMicro + "V/V) NOT in [-1050.0,-700.0]\r\n");
}

// Scalings are compared with some tolerance, so 1 and 1.000001 agree while 16 and 16.1 do not.
// Unit names may differ in spelling: "lbf-in" matches "lbin".
TEST(ConfigCheckRoutines, UnitsAgainstTheModel) {
  chk_reset();
  tcc_check_units(1, "lbf-in", 1.000001, "lbin");
  EXPECT_EQ(chk_pass_text(),
            "Unit Scaling from Model (1) matches Display Scaling (1.000001) \r\n"
            "Unit Name from Model (lbf-in) matches current Unit Name (lbin) \r\n");
  chk_reset();
  tcc_check_units(16, "ozf-in", 16.1, "LBF-IN");
  EXPECT_EQ(chk_fail_text(),
            "Unit Scaling from Model (16) does NOT match Display Scaling (16.1) \r\n"
            "Unit Name from Model (ozf-in) does NOT match current Unit Name (LBF-IN) \r\n");
}

}  // namespace
}  // namespace qor
