/*
 * Checks that forcing the US separators and then restoring puts back just the items that were
 * replaced. The fixture saves the current separators and clears the slots around each test, so a
 * case starts with nothing to restore. A test sets the user's separators, forces or restores, and
 * compares the decimal, list and thousands texts joined by bars.
 */
#include <gtest/gtest.h>

#include "platform/separators.h"
#include "shared/locale_switch.h"

namespace {

using namespace qor;
using platform::Separators;

class Separators_ : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = platform::current_separators();
    i18n_reset_slots();
  }
  void TearDown() override {
    platform::set_current_separators(saved_);
    i18n_reset_slots();
  }
  static void user_has(const std::string& decimal, const std::string& list, const std::string& thousands) {
    platform::set_current_separators({decimal, list, thousands});
  }
  static std::string seps() {
    const Separators s = platform::current_separators();
    return s.decimal + "|" + s.list + "|" + s.thousands;
  }

 private:
  Separators saved_;
};

TEST_F(Separators_, AlreadyUsSettingsAreLeftAlone) {
  user_has(".", ",", ",");
  i18n_force_us_format();
  EXPECT_EQ(seps(), ".|,|,");
  user_has(".", ",", "'");  // what a later change would be undone to
  i18n_restore_locale();
  EXPECT_EQ(seps(), ".|,|'");
}

TEST_F(Separators_, SwitchedItemsComeBackAtRestore) {
  user_has(",", ",", ".");
  i18n_force_us_format();
  EXPECT_EQ(seps(), ".|,|,");
  i18n_restore_locale();
  EXPECT_EQ(seps(), ",|,|.") << "the list separator was not replaced";
  // All three separators change after the restore. Decimal and thousands are overwritten from
  // their slots, but the list separator keeps "y" because it was already a comma when the US
  // format was forced.
  user_has("x", "y", "z");
  i18n_restore_locale();
  EXPECT_EQ(seps(), ",|y|.") << "a second restore writes the same values again";

  user_has(",", ";", ".");
  // A restore leaves its slots filled, so they are cleared before a second round in which all
  // three separators differ from the US ones.
  i18n_reset_slots();
  i18n_force_us_format();
  EXPECT_EQ(seps(), ".|,|,");
  i18n_restore_locale();
  EXPECT_EQ(seps(), ",|;|.");
}

TEST_F(Separators_, RestoreBeforeForceAndEmptyItemsWriteNothing) {
  user_has(",", ";", ".");
  i18n_restore_locale();
  EXPECT_EQ(seps(), ",|;|.");
  user_has(",", ";", "");
  i18n_force_us_format();
  EXPECT_EQ(seps(), ".|,|,");
  i18n_restore_locale();
  EXPECT_EQ(seps(), ",|;|,") << "an empty previous text looks like nothing was replaced";
}

TEST_F(Separators_, UnknownItemsAndSlotsDoNothing) {
  user_has(",", ";", ".");
  // 0x99 is not a known item, and 11 and -1 lie outside the slots, so none of these calls may
  // change a separator.
  i18n_force_locale_item(0x99, ".", 0);
  i18n_force_locale_item(LOCALE_SDECIMAL, ".", 11);
  i18n_force_locale_item(LOCALE_SDECIMAL, ".", -1);
  EXPECT_EQ(seps(), ",|;|.");
  // Slot 5 is accepted, so the text is written.
  i18n_force_locale_item(LOCALE_SDECIMAL, "!", 5);
  EXPECT_EQ(seps(), "!|;|.");
  i18n_restore_locale();
  EXPECT_EQ(seps(), "!|;|.") << "only slots 0 to 2 are restored";
}

}  // namespace
