/*
 * Stores instrument records in the shared table and checks what can be read or derived from them:
 * fields by identifier, firmware comparisons, rotor constants, the shunt rule and the status line.
 * The table and its current index outlive a single call, so the fixture resets them before each
 * test. An index of -1 means the current record, so a record stored with -1 is the one the next
 * getters read.
 */
#include <gtest/gtest.h>

#include "link/constants.h"
#include "link/families.h"
#include "link/rs232.h"
#include "link/tmi_record.h"

namespace {

using namespace qor;

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override { tmi_reset_table(); }
  static InstrumentRecord axo() {
    InstrumentRecord r;
    r.tm_type = TM_TYPE_AXO;
    r.uid = "VEMQ1234-567-COM3";
    r.model = "VEMQ1234";
    r.tm_name = "AXO";
    r.regy_keyy = "AXO-COM3";
    r.firmware = "i78m165r1005";
    r.number_to_average = 8100;
    r.history_count = 3;
    r.fs_lbfin = 5000;
    // The order matters: the getters read these entries as IO, main, rotor and the whole reply, so
    // entry 1 is the main firmware that a later test overwrites.
    r.version_numbers = {"78", "165", "1005", "i78m165r1005"};
    return r;
  }
};

TEST_F(RecordTest, GettersByFieldIdentifier) {
  tmi_store_record(axo(), -1);
  EXPECT_EQ(tmi_get_text(TMI_UID, -1), "VEMQ1234-567-COM3");
  EXPECT_EQ(tmi_get_text(TMI_REGY_KEYY, -1), "AXO-COM3");
  EXPECT_EQ(tmi_get_text(TMI_FIRMWARE, -1), "i78m165r1005");
  EXPECT_EQ(tmi_get_number(TMI_NUMBER_TO_AVERAGE, -1), 8100.0);
  EXPECT_EQ(tmi_get_number(TMI_HISTORY_COUNT, -1), 3.0);
  EXPECT_EQ(tmi_get_number(TMI_FS_LBFIN, -1), 5000.0);
  EXPECT_EQ(tmi_get_version(TMI_VERSION_IO, -1), "78");
  EXPECT_EQ(tmi_get_version(TMI_VERSION_MAIN, -1), "165");
  EXPECT_EQ(tmi_get_version(TMI_VERSION_ROTOR, -1), "1005");
  EXPECT_EQ(tmi_get_version(TMI_VERSION_REPLY, -1), "i78m165r1005");
  // Identifiers outside the lists.
  EXPECT_EQ(tmi_get_text(11012, -1), "");
  // An unknown identifier is no error: text gives "", numbers give 0.0 and versions give "0".
  EXPECT_EQ(tmi_get_text(10000, -1), "");
  EXPECT_EQ(tmi_get_number(10028, -1), 0.0);
  EXPECT_EQ(tmi_get_number(11000, -1), 0.0);
  EXPECT_EQ(tmi_get_version(45674, -1), "0");
}

TEST_F(RecordTest, VersionsBeforeAndAfterAVersionReply) {
  EXPECT_EQ(tmi_get_version(TMI_VERSION_MAIN, -1), "0");
  InstrumentRecord r = axo();
  r.version_numbers = {"", "", "0", "x12"};  // a reply that did not split
  tmi_store_record(r, -1);
  // Once a reply is stored its parts come back as they are, so an empty part stays "" and is not
  // turned into the "0" of a fresh table.
  EXPECT_EQ(tmi_get_version(TMI_VERSION_MAIN, -1), "");
  EXPECT_EQ(tmi_get_version(TMI_VERSION_ROTOR, -1), "0");
}

TEST_F(RecordTest, SelectingRecords) {
  EXPECT_EQ(tmi_get_tm_type(-1), 0);
  InstrumentRecord r = axo();
  r.model = "second";
  tmi_store_record(r, 5);
  EXPECT_EQ(tmi_get_index(), 5);
  EXPECT_EQ(tmi_get_text(TMI_MODEL, -1), "second");  // -1 keeps the current record
  // Reading with an explicit index also selects that record, so the current index moves from 5 to
  // 0.
  EXPECT_EQ(tmi_get_text(TMI_MODEL, 0), "");
  EXPECT_EQ(tmi_get_index(), 0);
  tmi_select(29);
  EXPECT_EQ(tmi_get_index(), 29);
  // 29 is the highest index accepted; 30 selects record 0 instead of leaving 29 in place.
  tmi_select(30);
  EXPECT_EQ(tmi_get_index(), 0);
  EXPECT_EQ(tmi_get_channel(), 1);
  tmi_set_record_tm_type(TM_TYPE_NONE, -1);
  EXPECT_TRUE(tmi_is_tm_type(TM_TYPE_NONE, -1));
}

TEST_F(RecordTest, MainFirmwareComparisonsAndRotorConstants) {
  InstrumentRecord r = axo();
  r.version_numbers[1] = "108";
  tmi_store_record(r, -1);
  // Both comparisons are strict: 108 is above 107 but not below 108.
  EXPECT_TRUE(tmi_firmware_above(107));
  EXPECT_FALSE(tmi_firmware_below(108));
  tmi_init_rotor_constants();
  EXPECT_EQ(tmi_rotor_const_a(), 117177784);
  EXPECT_EQ(tmi_rotor_const_b(), 3524.691);
  EXPECT_EQ(tmi_rotor_const_c(), 39893808);
  // Computed once: later firmware does not change them until computed again.
  r.version_numbers[1] = "107";
  tmi_store_record(r, -1);
  EXPECT_EQ(tmi_rotor_const_a(), 117177784);
  // The main firmware picks the constants: 108 gave 117177784 for the first, 107 gives 32385410,
  // and the third is the same for both.
  tmi_init_rotor_constants();
  EXPECT_EQ(tmi_rotor_const_a(), 32385410);
  EXPECT_EQ(tmi_rotor_const_b(), 974.1486);
  EXPECT_EQ(tmi_rotor_const_c(), 39893808);
  tmi_reset_table();  // no version reply: "0"
  EXPECT_TRUE(tmi_firmware_below(1));
  EXPECT_FALSE(tmi_firmware_above(0));
}

TEST_F(RecordTest, SmallRulesOfTheFamilies) {
  InstrumentRecord r = axo();
  tmi_store_record(r, -1);
  EXPECT_EQ(tmi_temp_counts_to_c(162688155, -1), 0.0);
  EXPECT_TRUE(tmi_has_shunt(-1));
  r.tm_type = TM_TYPE_OSPIR;
  tmi_store_record(r, -1);
  EXPECT_NEAR(tmi_temp_counts_to_c(162688155, -1), 0.0, 1e-6);
  EXPECT_FALSE(tmi_has_shunt(-1));
  r.tm_type = TM_TYPE_RUVO;
  tmi_store_record(r, -1);
  EXPECT_TRUE(tmi_has_shunt(-1));
  // For this family the shunt depends on the flag: present while it is false, absent once it is
  // true.
  r.filter_affects_data = true;
  tmi_store_record(r, -1);
  EXPECT_FALSE(tmi_has_shunt(-1));
  // Indexed by channel number; 0 and 5 lie just outside the four named channels and give an empty
  // name.
  const char* names[] = {"", "Torque", "Speed", "Power", "Energy", ""};
  for (std::int16_t n = 0; n <= 5; ++n) EXPECT_EQ(tmi_channel_name(n), names[n]);
}

TEST_F(RecordTest, StatusLine) {
  tmi_store_record(axo(), -1);
  ASSERT_EQ(rs232_get_wait_count(), 0);
  EXPECT_EQ(tmi_status_line(true), "AXO-COM3 v3.40.0  Firmware:i78m165r1005  VEMQ1234-567-COM3");
}

}  // namespace
