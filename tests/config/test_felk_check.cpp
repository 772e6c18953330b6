/*
 * Checks the report lines for the FELK family on a simulated instrument. Whole reports are
 * compared with golden files, one per planted fault; single records are then edited to unreadable
 * or zero values, to see which lines appear and which vanish. Two smaller tests cover the firmware
 * comparison and a temperature conversion.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/check_report.h"
#include "config/family_check_fixture.h"
#include "config/felk_check.h"
#include "link/calpoints.h"

namespace qor {
namespace {

class FelkCheck : public test::FamilyCheckTest {};

TEST_F(FelkCheck, MadeInstrumentAndPlantedFaults) {
  const struct {
    const char* fault;
    const char* file;
  } cases[] = {
      {"", "felk_check_made.txt"},
      {"old-firmware", "felk_check_old_firmware.txt"},
      {"no-history", "felk_check_no_history.txt"},
      {"tech-output", "felk_check_tech_output.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The unfaulted row must pass an empty list, not a list with one empty fault name in it.
    start_family(sim::Family::felk,
                 c.fault[0] ? std::vector<std::string>{c.fault} : std::vector<std::string>{});
    expect_check_golden(c.file);
  }
}

// Records that are no record read as 0 and go through their rows as a 0 does;
// a 0 the check divides by costs its own rows and a failed line each; the run
// goes on to the end.
TEST_F(FelkCheck, UnreadableAndDegenerateValues) {
  // A well-formed record of zeros, to set beside the unreadable "NOTHEX": both have to end in the
  // same lines about a scaling constant of 0.
  const std::string zeros(16, '0');
  // A row gives the records to change, the lines that must then appear and the texts that must
  // not. Values are hex: "0DCE" is 3534, and "44FA0000" is the 32-bit float 2000, equal to the
  // full scale. "NOT read" among the forbidden texts pins that such a record counts as 0 and is
  // not reported as unreadable.
  const std::vector<EditedCase> cases = {
      {{{"AC1", "4E200000QQ00"}},
       {"   Analog Output C assignment NOT read: reply to \"AC1\" (4E200000QQ00) has no channel byte\r\n"},
       {"Analog Output C is"}},
      {{{"SC", "NOTHEX"}},
       {"   Zero Offset in % FS NOT checked: +Scaling constant is 0\r\n",
        "   Zero (0) Positive Scaling Constant!\r\n", "+FS : NOT computed: +Scaling constant is 0\r\n",
        "-FS : NOT computed: -Scaling constant is 0\r\n"},
       {"NOT read", "Counts at Full Scale", "Zero Offset (+"}},
      {{{"SC", zeros}},
       {"   Zero Offset in % FS NOT checked: +Scaling constant is 0\r\n",
        "   Zero (0) Positive Scaling Constant!\r\n", "+FS : NOT computed: +Scaling constant is 0\r\n"},
       {"Counts at Full Scale", "Load Adjustment"}},
      {{{"SE", "abc"}, {"GN", "0DCE"}},
       {"Serial Number(abc) not numeric\r\n", "   Gain (3534) default \r\n"},
       {"Serial Number (", "Gain (3534) in"}},
      {{{"CC1A", "44FA0000"}, {"CC1B", "C4FA0000"}},
       {"   Positive Load Value (2000 lbf-in) equals +Full Scale -- No \"Real\" World Calibration\r\n",
        "   Negative Load Value (-2000 lbf-in) equals -Full Scale -- No \"Real\" World Calibration\r\n"},
       {"Positive Load Value (+", "+ Load Value", "Negative Load Value (-2000.0"}},
      // the calibration-lab coefficient only: the lower temperatures read 0 (32 degrees F)
      {{{"TC", "3C449BA6"}},
       {"   Lower Temperature CalLab (+32"},
       {"NOT read", "Temperature Compensation Tech ("}},
      {{{"Ai2", "XYZ"}}, {"   Tech Analog Output 2 has not been adjusted\r\n"}, {"NOT read", "AnaOut2"}},
  };
  for (const EditedCase& c : cases) expect_edited(sim::Family::felk, c);
}

// The firmware is compared as text: 1.10.0 sorts below 1.5.4.
TEST_F(FelkCheck, FirmwareComparedAsText) {
  // The third character decides: "1" is less than "5", so 1.10.0 is reported as not up to date,
  // just like 1.5.3.
  const std::pair<const char*, bool> cases[] = {{"1.5.4", true}, {"1.5.3", false}, {"1.10.0", false}};
  for (const auto& [fw, ok] : cases) {
    start_family(sim::Family::felk, {}, fw);
    run();
    const std::string line =
        std::string("Firmware Version (") + fw + ") is" + (ok ? "" : " NOT") + " up to date (1.5.4) \r\n";
    // The verdict also picks the list to search, so the right words in the wrong list fail.
    EXPECT_NE((ok ? chk_pass_text() : chk_fail_text()).find(line), std::string::npos) << fw;
  }
}

// The text is a count of sixteenths: 400 / 16 is 25 degrees C, or 77 degrees F, and -640 / 16 is
// -40, where both scales meet.
TEST(FelkCheckPieces, TemperatureInSixteenthsOfDegreeC) {
  EXPECT_DOUBLE_EQ(tcc_temp16_to_degf("0"), 32.0);
  EXPECT_DOUBLE_EQ(tcc_temp16_to_degf("400"), 77.0);
  EXPECT_DOUBLE_EQ(tcc_temp16_to_degf("-640"), -40.0);
}

}  // namespace
}  // namespace qor
