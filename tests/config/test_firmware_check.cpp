/*
 * Checks the text that tells a user which boards need newer firmware. tcc_check_firmware takes no
 * arguments, so each family case first stores a record with its version texts in slot 0 and then
 * compares the returned lines. The message builder is also called directly, and an empty string
 * means that no upgrade is needed.
 */
#include <gtest/gtest.h>

#include "config/firmware_check.h"
#include "link/families.h"
#include "link/tmi_record.h"

namespace qor {
namespace {

// All three versions are plain strings, so swapped arguments still compile: the order is I/O,
// main, rotor. The fourth text joins them, for example "v77m164r1003".
void set_versions(std::int32_t family, const std::string& io, const std::string& main,
                  const std::string& rotor) {
  InstrumentRecord r;
  r.tm_type = family;
  r.version_numbers = {io, main, rotor, "v" + io + "m" + main + "r" + rotor};
  tmi_select(0);
  tmi_store_record(r, 0);
}

TEST(FirmwareCheck, MessageComparesTextAndDropsLeadingZeros) {
  EXPECT_EQ(tcc_firmware_message("00165", "00165", "Main board"), "");
  EXPECT_EQ(tcc_firmware_message("00166", "00165", "Main board"), "");
  EXPECT_EQ(tcc_firmware_message("00150", "00165", "Main board"),
            "Main board firmware (currently 150) needs to be upgraded to at least version 165.\r\n");
  // text comparison: 1.10.0 sorts before 1.5.4
  EXPECT_EQ(tcc_firmware_message("1.10.0", "1.5.4", "Torquemeter"),
            "Torquemeter firmware (currently 1.10.0) needs to be upgraded to at least version 1.5.4.\r\n");
  // Dropping the leading zeros of "00000" leaves nothing, hence the blank before the closing
  // parenthesis.
  EXPECT_EQ(tcc_firmware_message("00000", "00037", "Rotor board"),
            "Rotor board firmware (currently ) needs to be upgraded to at least version 37.\r\n");
}

TEST(FirmwareCheck, AxoOldBoardsGiveOneLineEachWithCapLine) {
  set_versions(TM_TYPE_AXO, "77", "164", "1003");
  EXPECT_EQ(tcc_check_firmware(),
            "Main board firmware (currently 164) needs to be upgraded to at least version 165.\r\n"
            "   (56nF Stator Power Cap)\r\n"
            "I/O board firmware (currently 77) needs to be upgraded to at least version 78.\r\n"
            "Rotor board firmware (currently 1003) needs to be upgraded to at least version 1005.\r\n");
}

TEST(FirmwareCheck, AxoCurrentBoardsGiveNothing) {
  set_versions(TM_TYPE_AXO, "78", "165", "999");  // a rotor below 1000 only needs 56
  EXPECT_EQ(tcc_check_firmware(), "");
  set_versions(TM_TYPE_AXO, "80", "170", "1005");
  EXPECT_EQ(tcc_check_firmware(), "");
}

TEST(FirmwareCheck, OtherFamilies) {
  // 2.999 gives no message although it sorts below 3.050, while 3.001 does: the minimum is not
  // applied to the older series.
  set_versions(TM_TYPE_RUVO, "0", "2.999", "0");
  EXPECT_EQ(tcc_check_firmware(), "");
  set_versions(TM_TYPE_RUVO, "0", "3.001", "0");
  EXPECT_NE(tcc_check_firmware().find("at least version 3.050."), std::string::npos);
  // Comparing the whole string also proves that main version 148 adds no line.
  set_versions(TM_TYPE_LUT, "0", "148", "36");
  EXPECT_EQ(tcc_check_firmware(),
            "Rotor board firmware (currently 36) needs to be upgraded to at least version 37.\r\n");
  set_versions(TM_TYPE_FELK, "0", "1.10.0", "0");
  EXPECT_NE(tcc_check_firmware().find("Torquemeter firmware (currently 1.10.0)"), std::string::npos);
  set_versions(TM_TYPE_K95, "0", "1", "0");
  EXPECT_EQ(tcc_check_firmware(), "");
}

}  // namespace
}  // namespace qor
