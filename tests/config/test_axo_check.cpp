/*
 * Runs the AXO check against a simulated instrument and compares the resulting passed and failed
 * lists with expected text. The passed list of a well-made instrument is the baseline: the planted
 * faults are stated as line edits to it, while the single-parameter cases look for fragments in
 * whichever list should hold them. A test first starts an instrument, then changes parameters or
 * the stored record, then runs the check and reads the lists, because a change made after the run
 * would not show in them. The last test ignores the lists and looks at the commands the check
 * sends.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/axo_check.h"
#include "config/check_report.h"
#include "config/check_sim_fixture.h"
#include "config/config_check.h"
#include "link/families.h"
#include "link/tmi_record.h"
#include "support/prompt_script.h"

namespace qor {
namespace {

using platform::PromptKind;

// The passed list of the well-made instrument, every check passing.
const std::string kMadePassed =
    "Firmware version (i78m165r1005) is okay\r\n"
    "RS485-ID (A) is \"A\"\r\n"
    "TMType from model (AXO) matches TMType from TM (AXO) \r\n"
    "Adjustment Setup:\r\n"
    "   Full Scale (+5000.0 lbf-in) NOT default (+1200.0) \r\n"
    "   +Load Value (+4950.0 lbf-in) NOT default (+1200.0 or +5000.0) \r\n"
    "   -Load Value (-4950.0 lbf-in) NOT default (-1200.0 or -5000.0) \r\n"
    "   +Load Value (+4950.0 lbf-in) within 50 permille (-10.0) of Full Scale (+5000.0) [+4750.0,+5250.0]\r\n"
    "   +Shunt Value (+3868.75 lbf-in) NOT default (+3524.691) \r\n"
    "   -Shunt Value (-3874.4521 lbf-in) NOT default (-3524.691) \r\n"
    "Adjustment Data:\r\n"
    "   Rotor A/D Zero Offset (418181 milli-ROTOR-counts) NOT default (0) \r\n"
    "   Rotor A/D +Load Span (52991868 mRRC) NOT default (39893808) \r\n"
    "   Rotor A/D -Load Span (-52892508 mRRC) NOT default (-39893808) \r\n"
    "   Rotor A/D +Shunt Span (41416624 mRRC) NOT default (117177784) \r\n"
    "   Rotor A/D -Shunt Span (-41399897 mRRC) NOT default (-117177784) \r\n"
    "   abs(+Load FS Span) (+1600.0 \xB5V/V@FS) in [+597.828,+2277.18]\r\n"
    "   Actual \xB5V/V@FS (+1600.0 \xB5V/V) in [+1400.0,+2100.0]\r\n"
    "   abs(-Load FS Span) (+1597.0 \xB5V/V@FS) in [+597.828,+2277.18]\r\n"
    "   Zero offset (+12.500006 \xB5V/V) in [-500.0,+500.0]\r\n"
    "   Zero offset (+0.7812504% FS) within +100.0 (+0.7812504) of +0.0 [-100.0,+100.0]\r\n"
    "   Load Scaling is Active\r\n"
    "   Temperature during Zero Adjustment (+75.0 \xBA"
    "F) in [+65.0,+90.0]\r\n"
    "   Temperature during +Span Adjustment (+75.0 \xBA"
    "F) in [+65.0,+90.0]\r\n"
    "   Temperature during -Span Adjustment (+75.0 \xBA"
    "F) in [+65.0,+90.0]\r\n"
    "   +Span (+53527.139 RRC) in [+10000.0,+114368.0]\r\n"
    "   -Span (+53426.775 RRC) in [+10000.0,+114368.0]\r\n"
    "   +Shunt Value (+1238.0 \xB5V/V) within 5 permille (-0.0241654) of +1238.0299 [+1231.8397,+1244.22]\r\n"
    "   -Shunt Value (-1237.5 \xB5V/V) within 5 permille (-0.4280273) of -1238.0299 [-1244.22,-1231.8397]\r\n"
    "Adjustment Asymmetry:\r\n"
    "   -Load Adj vs +Load Adj Asymmetry (+1.8750046 permille) in [-5.0,+5.0]\r\n"
    "   -Shunt Eng vs +Shunt Eng Asymmetry (-0.1473886%) in [-1.0,+1.0]\r\n"
    "   -Shunt A/D vs +Shunt A/D Asymmetry (+0.4038716 permille) in [-4.0,+4.0]\r\n"
    "   +Shunt Adj vs +Load Adj Asymmetry (+0.0025608 ppm) in [-200.0,+200.0]\r\n"
    "   -Shunt Adj vs -Load Adj Asymmetry (-0.0071006 ppm) in [-200.0,+200.0]\r\n"
    "User Information:\r\n"
    "   Unit Name (lbf-in) NOT default (NoUnit) \r\n"
    "   Model (VEMQ61115V(5-3)) NOT default (NoModel,None) \r\n"
    "   Full Scale (5000 lbf-in) agrees with Model Number (VEMQ61115V(5-3) => 5000 lbf-in) \r\n"
    "   Full Scale Counts (20000) agrees with Model Number (VEMQ61115V(5-3) => 20000) \r\n"
    "   2x Overload is set\r\n"
    "   Unit Scaling from Model (1) matches Display Scaling (1) \r\n"
    "   Unit Name from Model (lbf-in) matches current Unit Name (lbf-in) \r\n"
    "   Work Order Number (80412) NOT default (NoWorkOrder,None) \r\n"
    "   Customer (ACME Test Lab) NOT default (NoCustomer,Stock,None) \r\n"
    "   Serial Number (345) in [+101.0,+999.0]\r\n"
    "   Shunt Scaling (+1.0) default \r\n"
    "   AnaOutScaling 1 (+1.0) default \r\n"
    "   AnaOutScaling 2 (+0.2) default \r\n"
    "   AnaOutScaling 3 (+0.1) default \r\n"
    "   Stator Shaft ID (4711) agrees with Rotor Shaft ID (4711) \r\n"
    "   (Misc_flag And 15) (0) is zero\r\n"
    "   Stator buttons (0)  are enabled\r\n"
    "   Misc_flag: (0) One of \"Filter B\" and \"Old Hardware\" not set\r\n"
    "   Filter B frequency (+9.75 MHz) in [+9.0,+10.5]\r\n"
    "   Filter A frequency (+20.0 MHz) in [+18.4,+23.2234]\r\n"
    "Temperature Compensation:\r\n"
    "   Zero Compensation Lower Temperature (+70.0 \xBA"
    "F) in [+67.0,+90.0]\r\n"
    "   Zero Compensation Lower Reading (+0.0 \xB5V/V) within +0.01 (+0.0) of +0.0 [-0.01,+0.01]\r\n"
    "   Zero Compensation Upper Temperature (+175.0 \xBA"
    "F) within +5.0 (+0.0) of +175.0 [+170.0,+180.0]\r\n"
    "   Zero Compensation Upper Reading (+0.0 \xB5V/V) within +10.0 (+0.0) of +0.0 [-10.0,+10.0]\r\n"
    "   Span Compensation Slope (65 ppm/\xBA"
    "F) equals 65\r\n"
    "Analog Output:\r\n"
    "   Frequency Output is set to 10 kHz \xB1 5 kHz\r\n"
    "   Voltage Out is set to 0 V@0 and 10 V@FS\r\n"
    "   User Tweak is zero\r\n"
    "Input Actions:\r\n"
    "   Input Action PinA is set to +Cal\r\n"
    "   Input Action PinB is set to -Cal\r\n"
    "   Input Action PinE is set to Tare\r\n"
    "   Input Action PinF is set to Clear-Tare\r\n"
    "   Input Action PinG is set to Reset-Maxmin\r\n"
    "Power coefficients:\r\n"
    "   Power Coefficient A (+1698894.0 VsA/D*ms/s) within 125 permille (+100.31994) of +1544000.0 "
    "[+1351000.0,+1737000.0]\r\n"
    "   Power Coefficient B (10 ms/s) is either 0 or 10\r\n"
    "IO Board (Analog Output):\r\n"
    "   +10 V Value (542701 deci-AO-counts) NOT default (542698) \r\n"
    "    +5 V Value (436209 deci-AO-counts) NOT default (436207) \r\n"
    "     0 V Value (329718 deci-AO-counts) NOT default (329716) \r\n"
    "    -5 V Value (223227 deci-AO-counts) NOT default (223225) \r\n"
    "   -10 V Value (116736 deci-AO-counts) NOT default (116735) \r\n"
    "Maximum AnaOutVoltage (+15.289107 V) within 1 permille (-0.0103336) of +15.289265 "
    "[+15.273976,+15.304554]\r\n"
    "Minimum AnaOutVoltage (-15.481026 V) within 1 permille (+0.0041755) of -15.480961 "
    "[-15.496442,-15.46548]\r\n"
    "Analog Output Adjustment Asymmetry:\r\n"
    "   +10 vs -10 V Asymmetry (+4.6952104 ppm) in [-50.0,+50.0]\r\n"
    "    +5 vs  -5 V Asymmetry (+0.0 ppm) in [-50.0,+50.0]\r\n"
    "   +10 vs  +5 V Asymmetry (+4.6952104 ppm) in [-50.0,+50.0]\r\n"
    "   -10 vs  -5 V Asymmetry (+0.0 ppm) in [-50.0,+50.0]\r\n"
    "   StdError of EP line (+0.0935414 D/A counts) in [-1.0,+1.0]\r\n"
    "Dynamic Info:\r\n"
    "   A/D Noise of 1350 Samples (+0.2595464 \xB5V/V) in [+0.1,+0.4]\r\n"
    "   Gaussian-looking noise (ratio=0.9176)\r\n"
    "   Temperature (+77.0 \xBA"
    "F) in [+65.0,+90.0]\r\n"
    "   Temperature difference (+0.2 \xBA"
    "F) in [-5.0,+5.0]\r\n"
    "   Current Power Frequency (+117.1875 kHz) in [+111.0,+125.0]\r\n"
    "   Supply Voltage (+23.998999 V) in [+10.0,+26.0]\r\n";

// Adds nothing to CheckSimTest but the suite's name; start_made, run, set_params and commands are
// inherited.
class AxoCheckTest : public test::CheckSimTest {};

// Replaces whole lines of the text ("" removes the line).
std::string edit_lines(std::string text, const std::vector<std::pair<std::string, std::string>>& edits) {
  // Edits apply in order to the text as already edited, so a later edit can match what an earlier
  // one put in. The parameter is taken by value, which leaves the caller's baseline untouched.
  for (const auto& [from, to] : edits) {
    // The CR LF ties the match to the end of a line, but nothing ties it to the start. A shortened
    // from text would match the tail of the first line that ends that way, and several temperature
    // lines end in the same range, so entries spell out the line with its leading blanks.
    const std::size_t p = text.find(from + "\r\n");
    // A missing line means the baseline and the edit table have drifted apart. EXPECT is used
    // because ASSERT returns without a value and cannot stand in a function that returns a string.
    EXPECT_NE(p, std::string::npos) << from;
    // Calling replace with npos as the position would throw std::out_of_range, so the edit is
    // skipped once the failure is recorded.
    if (p == std::string::npos) continue;
    // The length takes in the two characters of CR LF, so a removed line leaves no blank line
    // behind; a replacement gets its own CR LF back.
    text.replace(p, from.size() + 2, to.empty() ? std::string() : to + "\r\n");
  }
  return text;
}

// Compares the full text, so headings, order, blanks and rounding all count. A worked line from
// the baseline: a load of 4950 against a full scale of 5000 is 10 permille low, shown as (-10.0),
// and 50 permille of 5000 is 250, which gives the range 4750 to 5250.
TEST_F(AxoCheckTest, WellMadeInstrumentPassesEveryCheck) {
  start_made();
  run();
  // An empty failed list also shows that no section heading is written there when nothing under it
  // failed.
  EXPECT_EQ(chk_fail_text(), "");
  EXPECT_EQ(chk_pass_text(), kMadePassed);
}

// One fault of the simulated profile and its whole effect on both lists. An edit with an empty
// second half is a line that moved to the failed list or is no longer written; one with a second
// half is a line that still passes but shows another value.
struct PlantedFault {
  // Handed to start_made, and also printed to name the case when a comparison fails.
  const char* fault;
  // The complete failed list with its section headings, not a fragment as in EdgeCase.
  std::string failed;
  std::vector<std::pair<std::string, std::string>> passed_edits;  // from the well-made passed list
};

// Both lists are compared in full, so a fault that disturbs a line not named in its case makes the
// test fail too.
TEST_F(AxoCheckTest, EachPlantedFaultFailsItsChecks) {
  // Single bytes, kept as separate strings. A hex escape takes in as many hex digits as follow,
  // and F is one, so the degree byte written directly before F in one literal would be read as a
  // single longer escape. The baseline splits its literals at that place for the same reason.
  const std::string micro = "\xB5", degree = "\xBA";
  // A fault need not fail all lines that show its value. With cal-range the zero offset of about
  // 600 is outside -500 to 500 and fails, but as a share of the 1600 full scale it is 37.5%,
  // within 100, so that line stays in the passed list with a new number. With noisy the noise
  // level fails while the ratio line still passes at 0.9050. With other-family the model number
  // cannot be parsed, so lines derived from it, such as the overload and unit scaling ones, vanish
  // from the passed list without a failed counterpart.
  const std::vector<PlantedFault> cases = {
      {"cal-range",
       "Adjustment Data:\r\n"
       "   Zero offset (+599.99999 " +
           micro + "V/V) NOT in [-500.0,+500.0]\r\n",
       {{"   Rotor A/D Zero Offset (418181 milli-ROTOR-counts) NOT default (0) ",
         "   Rotor A/D Zero Offset (20072677 milli-ROTOR-counts) NOT default (0) "},
        {"   Zero offset (+12.500006 " + micro + "V/V) in [-500.0,+500.0]", ""},
        {"   Zero offset (+0.7812504% FS) within +100.0 (+0.7812504) of +0.0 [-100.0,+100.0]",
         "   Zero offset (+37.499999% FS) within +100.0 (+37.499999) of +0.0 [-100.0,+100.0]"}}},
      {"old-firmware",
       "Main board firmware (currently 164) needs to be upgraded to at least version 165.\r\n"
       "   (56nF Stator Power Cap)\r\n",
       {{"Firmware version (i78m165r1005) is okay", ""}}},
      {"other-family",
       "TMType from model (LUTM) does not match TMType from TM (AXO) \r\n"
       "Adjustment Data:\r\n"
       "   Unable to parse Model Number (VEMQ27155V(5-3)) for " +
           micro +
           "V/V full scale\r\n"
           "User Information:\r\n"
           "   Model (VEMQ27155V(5-3)) is not parseable for Full Scale (position 1)\r\n",
       {{"TMType from model (AXO) matches TMType from TM (AXO) ", ""},
        {"   Actual " + micro + "V/V@FS (+1600.0 " + micro + "V/V) in [+1400.0,+2100.0]", ""},
        {"   Model (VEMQ61115V(5-3)) NOT default (NoModel,None) ",
         "   Model (VEMQ27155V(5-3)) NOT default (NoModel,None) "},
        {"   Full Scale (5000 lbf-in) agrees with Model Number (VEMQ61115V(5-3) => 5000 lbf-in) ", ""},
        {"   Full Scale Counts (20000) agrees with Model Number (VEMQ61115V(5-3) => 20000) ", ""},
        {"   2x Overload is set", ""},
        {"   Unit Scaling from Model (1) matches Display Scaling (1) ", ""},
        {"   Unit Name from Model (lbf-in) matches current Unit Name (lbf-in) ", ""}}},
      {"noisy",
       "Dynamic Info:\r\n"
       "   A/D Noise of 1350 Samples (+0.8292247 " +
           micro + "V/V) NOT in [+0.1,+0.4]\r\n",
       {{"   A/D Noise of 1350 Samples (+0.2595464 " + micro + "V/V) in [+0.1,+0.4]", ""},
        {"   Gaussian-looking noise (ratio=0.9176)", "   Gaussian-looking noise (ratio=0.9050)"}}},
      {"hot",
       "Dynamic Info:\r\n"
       "   Temperature (+100.0 " +
           degree + "F) NOT in [+65.0,+90.0]\r\n",
       {{"   Temperature (+77.0 " + degree + "F) in [+65.0,+90.0]", ""}}},
  };
  for (const PlantedFault& c : cases) {
    // The inner braces make a list of one fault. A new instrument is started for each case so that
    // faults do not add up.
    start_made({c.fault});
    run();
    EXPECT_EQ(chk_fail_text(), c.failed) << c.fault;
    // Each case edits the untouched baseline, never the result of the case before.
    EXPECT_EQ(chk_pass_text(), edit_lines(kMadePassed, c.passed_edits)) << c.fault;
  }
}

// One changed parameter (or record entry) against the well-made instrument:
// the lines it must bring to each list, and the lines it must take away.
struct EdgeCase {
  // Shown through SCOPED_TRACE, as the loop has many expectations that could not otherwise be told
  // apart.
  const char* what;
  // Name and value pairs set after the start; empty when the case changes just the record. Some
  // cases set several, since moving the full scale (CEA) alone would leave the loads (CEB, CEC)
  // far from it.
  std::vector<std::pair<std::string, std::string>> params;
  std::string record_main;  // the record's main firmware, when changed
  std::string identifier;   // the record's bus address, when changed
  // Fragments that must occur somewhere in the failed list; other failed lines may stand beside
  // them. Most carry their CR LF, which fixes the end of the line.
  std::vector<std::string> failed;
  std::vector<std::string> passed;
  // Pieces of text, not whole lines: "AnaOutScaling" covers all three scaling lines at once.
  std::vector<std::string> absent;  // from both lists
};

// Probes the places where a check changes its rule or verdict, mostly with values on or just
// beside the limit. Other lines may change as well, so just the listed fragments are tested.
TEST_F(AxoCheckTest, EdgeCasesOfSingleParameters) {
  // At a full scale of 350000 the load must equal it within 1000 ppb, that is 0.35 either way; at
  // 349999 a load equal to full scale still counts as a default and fails. MF is a set of bits: 96
  // is 64 + 32, Filter B with Old Hardware; 17 is 16 + 1, disabled buttons plus a low bit. Bit 64
  // also moves the Filter B range to 29.7 to 34.2 MHz. The power frequency in kHz is 60000 / PR:
  // 480 gives exactly 125, which passes, and 479 gives 125.26, which fails.
  const std::vector<EdgeCase> cases = {
      // large sensors have their load points at full scale
      {"load at a full scale of 350000",
       {{"CEA", "350000"}, {"CEB", "350000"}, {"CEC", "-350000"}},
       "",
       "",
       {},
       {"   +Load Value (+350000.0 lbf-in) within 1000 ppb (+0.0) of Full Scale (+350000.0) "
        "[+349999.65,+350000.35]\r\n",
        "   -Load Value (-350000.0 lbf-in) within 1000 ppb (+0.0) of -Full Scale (-350000.0) "
        "[-350000.35,-349999.65]\r\n"},
       {"+Load Value (+350000.0 lbf-in) NOT default"}},
      {"load equal to a full scale of 349999",
       {{"CEA", "349999"}, {"CEB", "349999"}},
       "",
       "",
       {"   +Load Value (+349999.0 lbf-in) default (+1200.0 or +349999.0) \r\n",
        "   +Load Value (+349999.0  lbf-in) default (+349999.0) \r\n"},
       {},
       {}},
      {"serial None", {{"SN", "None"}}, "", "", {"   Serial Number (None) default\r\n"}, {}, {}},
      {"serial NoSerial", {{"SN", "NoSerial"}}, "", "", {"   Serial Number (NoSerial) default\r\n"}, {}, {}},
      {"serial 12A", {{"SN", "12A"}}, "", "", {"   Serial Number (12A) is NON-numeric\r\n"}, {}, {}},
      {"serial 100", {{"SN", "100"}}, "", "", {"   Serial Number (100) NOT in [+101.0,+999.0]\r\n"}, {}, {}},
      {"serial 0", {{"SN", "0"}}, "", "", {"   Serial Number (0) default \r\n"}, {}, {}},
      {"Filter B and Old Hardware",
       {{"MF", "96"}},
       "",
       "",
       {"   Misc_flag: (96) Both \"Filter B\" and \"Old Hardware\" set\r\n",
        "   Filter B frequency (+9.75 MHz) NOT in [+29.7,+34.2]\r\n"},
       {"   (Misc_flag And 15) (0) is zero\r\n"},
       {}},
      {"Filter B alone",
       {{"MF", "64"}, {"OFB", "32000000"}},
       "",
       "",
       {},
       {"   Misc_flag: (64) One of \"Filter B\" and \"Old Hardware\" not set\r\n",
        "   Filter B frequency (+32.0 MHz) in [+29.7,+34.2]\r\n"},
       {}},
      {"low flag bits and stator buttons",
       {{"MF", "17"}},
       "",
       "",
       {"   (Misc_flag And 15) (1) is non-zero\r\n", "   Stator buttons (16)  are disabled\r\n"},
       {},
       {}},
      {"frequency output off 10 kHz",
       {{"AFA", "10001000"}},
       "",
       "",
       {"   Frequency Output @ Zero (+10.001 kHz) NOT +10.0 kHz\r\n"},
       {"   Frequency Output @ Full Scale (+15.0 kHz) default \r\n"},
       {"Frequency Output is set to"}},
      {"voltage output off 0 V and 10 V",
       {{"AVA", "-1500"}, {"AVB", "9990000"}},
       "",
       "",
       {"   Voltage Output @ 0 is NOT set to 0 V (-0.00150 V)\r\n",
        "   Voltage Output @ FS is NOT set to 10 V (9.990000 V)\r\n"},
       {},
       {"Voltage Out is set"}},
      {"power rate at 125 kHz",
       {{"PR", "480"}},
       "",
       "",
       {},
       {"   Current Power Frequency (+125.0 kHz) in [+111.0,+125.0]\r\n"},
       {}},
      {"power rate above 125 kHz",
       {{"PR", "479"}},
       "",
       "",
       {"   Current Power Frequency (+125.26096 kHz) NOT in [+111.0,+125.0]\r\n"},
       {},
       {}},
      {"lower-case bus address", {}, "", "a", {"RS485-ID (a) is NOT \"A\"\r\n"}, {}, {}},
      {"main firmware 96",
       {},
       "96",
       "",
       {},
       {"   Stator Shaft ID (4711) agrees with Rotor Shaft ID (4711) \r\n"},
       {"Power coefficients:", "Power Coefficient", "Shunt Scaling", "AnaOutScaling", "+Span Adjustment"}},
      {"main firmware 82", {}, "82", "", {}, {}, {"Stator Shaft ID", "Power coefficients:"}},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Comes before the parameters and the record are touched, so that each case changes a fresh
    // well-made instrument and not the one left by the case before.
    start_made();
    set_params(c.params);
    // Cases that name neither entry keep the record as the start left it.
    if (!c.record_main.empty() || !c.identifier.empty()) {
      // A copy: changes to it count only once it is stored back. The simulated instrument keeps
      // its own firmware and address, so from here the record and the instrument disagree on
      // purpose.
      InstrumentRecord r = tmi_record();
      // Entry 1 is the main board's version, held as text. With 96 the power coefficients and the
      // shunt and output scaling lines are left out but the shaft line stays; with 82 the shaft
      // line goes too.
      if (!c.record_main.empty()) r.version_numbers[1] = c.record_main;
      if (!c.identifier.empty()) r.identifier = c.identifier;
      tmi_store_record(r);
    }
    // Runs after all changes are in place; the lists are then copied once for the searches below.
    run();
    const std::string failed = chk_fail_text(), passed = chk_pass_text();
    // The whole list is printed after the missing line, so a failure shows what was written
    // instead.
    for (const std::string& line : c.failed)
      EXPECT_NE(failed.find(line), std::string::npos) << line << failed;
    for (const std::string& line : c.passed)
      EXPECT_NE(passed.find(line), std::string::npos) << line << passed;
    // Searched in both lists because a skipped check must leave neither a passed nor a failed
    // line.
    for (const std::string& text : c.absent) {
      EXPECT_EQ(failed.find(text), std::string::npos) << text;
      EXPECT_EQ(passed.find(text), std::string::npos) << text;
    }
  }
}

// Every stored parameter is read at the start, in one fixed order; only the
// power coefficients are asked in their own section.
TEST_F(AxoCheckTest, ReadsTheParametersInOrderBeforeJudging) {
  start_made();
  // Drops the commands sent while the instrument was started, so that the transcript begins with
  // the check's own.
  sim->clear_transcript();
  chk_reset();
  // Called directly and not through run(), so the transcript holds just what this function asks.
  tcc_check_axo();
  // Constants and their related inputs are read in turn, such as CEA then IAA, and PWA and PWB
  // close the list because they are asked later, in their own section.
  const std::vector<std::string> expected = {
      "OFA", "OFB", "UN",  "CEA", "IAA", "CEB", "IAB", "CEC", "IAC", "CED", "IAD", "CEE",
      "IAE", "CFA", "CFB", "CFC", "CFD", "CFE", "CFF", "CFG", "CFH", "CFI", "TCA", "TCB",
      "TCC", "TCD", "TCE", "TCF", "TCG", "TCH", "MD",  "FS",  "AFA", "AFB", "AVA", "AVB",
      "AOA", "AOB", "AOC", "ACA", "ACB", "ACC", "ACD", "ACE", "ADA", "ADB", "ADC", "ADD",
      "ADE", "WO",  "CN",  "SN",  "SS",  "MF",  "SH",  "SX",  "OL",  "DS",  "PWA", "PWB"};
  // Compares whole vectors, so an extra, missing or repeated command fails as well as a changed
  // order.
  EXPECT_EQ(commands(), expected);
}

}  // namespace
}  // namespace qor
