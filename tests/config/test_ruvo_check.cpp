/*
 * Runs the ruvo configuration check on simulated instruments and looks at the pass and fail texts
 * it leaves. Whole outputs are compared with golden files, while firmware limits and odd replies
 * are tested by single lines. An instrument has to be started before each run, because the check
 * judges its replies.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config/check_report.h"
#include "config/family_check_fixture.h"

namespace qor {
namespace {

class RuvoCheck : public test::FamilyCheckTest {};

TEST_F(RuvoCheck, MadeInstrumentAndPlantedFaults) {
  const struct {
    const char* fault;
    const char* file;
  } cases[] = {
      {"", "ruvo_check_made.txt"},
      {"old-firmware", "ruvo_check_old_firmware.txt"},
      {"stock", "ruvo_check_stock.txt"},
      {"default-dac", "ruvo_check_default_dac.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // No fault has to become an empty list: a list holding "" would name one fault with an empty
    // name.
    start_family(sim::Family::ruvo,
                 c.fault[0] ? std::vector<std::string>{c.fault} : std::vector<std::string>{});
    expect_check_golden(c.file);
  }
}

// Firmware versions compare as text against 2.050, and the 3.0 series against 3.050.
TEST_F(RuvoCheck, FirmwareMinimums) {
  // A null line means that the version passes. 2.999 passes while the higher 3.000 fails, because
  // the series decides which minimum applies.
  const std::pair<const char*, const char*> cases[] = {
      {"2.049", "Upgrade the firmware to at least version 2.050"},
      {"2.050", nullptr},
      {"2.999", nullptr},
      {"3.000", "Upgrade the firmware to at least version 3.050"},
      {"3.049", "Upgrade the firmware to at least version 3.050"},
      {"3.050", nullptr},
  };
  for (const auto& [fw, line] : cases) {
    start_family(sim::Family::ruvo, {}, fw);
    run();
    const std::string ok = std::string("Firmware version (") + fw + ") OK\r\n";
    // Both texts are searched either way, so a version reported as OK and as too old at once fails
    // the test.
    if (line) {
      EXPECT_NE(chk_fail_text().find(std::string(line) + "\r\n"), std::string::npos) << fw;
      EXPECT_EQ(chk_pass_text().find(ok), std::string::npos) << fw;
    } else {
      EXPECT_NE(chk_pass_text().find(ok), std::string::npos) << fw;
      EXPECT_EQ(chk_fail_text().find("Upgrade the firmware"), std::string::npos) << fw;
    }
  }
}

// Values the check divides by, replies it compares exactly and gated rows.
TEST_F(RuvoCheck, EdgeValues) {
  const std::string degree = "\xBA";
  // Each case gives the edited replies, the lines expected and the texts that must be absent. Load
  // values are single floats in hexadecimal: 459C4000 has the exponent 139 - 127 = 12 and the
  // significand 1.220703125, so it is 4096 * 1.220703125 = 5000; C59C4000 adds the sign bit for
  // -5000. Equal DAC values or temperatures leave a difference of 0 to divide by, so the result is
  // reported as not computed or its line is missing.
  const std::vector<EditedCase> cases = {
      {{{"CCB", "0"}, {"CF", "0"}},
       {"Strange -- Non-Zero Zero Load Value\r\n", "Calibration Flags (CF) 0\r\n"},
       {}},
      {{{"CF", "00"}}, {}, {"Calibration Flags"}},
      {{{"AJA", "9918"}, {"AJE", "-9916"}},
       {"Max V out NOT computed: Tech +10V DAC equals Tech +5V DAC\r\n",
        "Min V out NOT computed: Tech -10V DAC equals Tech -5V DAC\r\n"},
       {"Max V out (", "Min V out ("}},
      {{{"CIC", "8312"}},
       {"Load +/- Asymmetry NOT computed: the positive span frequency is 0\r\n",
        "Positive Span Frequency (+0.0 Hz) NOT in [+2600.0,+4000.0]\r\n"},
       {"invalid"}},
      {{{"TCG", "41B00000"}}, {}, {"Span Compensation slope"}},  // 22 degrees C, as TCE
      {{{"MD", "NoModel"}}, {"Model Number (NoModel) default \r\n"}, {"Model number (", "Unit Scaling"}},
      {{{"CCC", "459C4000"}, {"CCD", "C59C4000"}},
       {"Full Scale (5000) == Positive Load Value (5000)  (No \"Real World\" calibration)\r\n",
        "Full Scale (5000) == -Negative Load Value (-5000)  (No \"Real World\" calibration)\r\n"},
       {}},
      {{{"SN", "NoSerial"}}, {"Serial Number (NoSerial) default \r\n"}, {"numeric"}},
      // only "STOCK", "Stock" and nothing count as unset
      {{{"SP", "WO=77812\tCN=stock"}}, {}, {"Customer Name (stock) is NOT set"}},
  };
  for (const EditedCase& c : cases) expect_edited(sim::Family::ruvo, c);
}

}  // namespace
}  // namespace qor
