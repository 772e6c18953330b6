/*
 * Checks that settings survive the trip through the store as text, and how missing, malformed and
 * out-of-range texts turn into values. Cases plant a raw text directly in the platform store, read
 * it through a typed getter, and look at the raw text again where the call may have written. The
 * store outlives a single call, so each case overwrites its key before reading, and the first test
 * needs a store that holds no applications.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/settings_store.h"
#include "shared/settings.h"

namespace {

using namespace qor;

const char* const A = "qor-test";
const char* const S = "Section";

void store(const std::string& key, const std::string& value) { platform::settings_save(A, S, key, value); }
// Goes straight to the platform store, past the functions under test. The marker default tells a
// missing key from one that holds an empty text.
std::string stored(const std::string& key) { return platform::settings_get(A, S, key, "<absent>"); }

// Saving with an empty application, section or key returns the value but stores nothing, which the
// empty list of applications confirms. Reading with an empty name gives the default, and deleting
// with one leaves the stored key in place.
TEST(SettingsText, EmptyNamesNeverReachTheStore) {
  EXPECT_EQ(save_setting(A, "", "k", "v"), "v");
  EXPECT_EQ(save_setting("", S, "k", "v"), "v");
  EXPECT_EQ(save_setting(A, S, "", "v"), "v");
  EXPECT_TRUE(platform::settings_list_apps().empty());
  store("k", "stored");
  EXPECT_EQ(get_setting(A, "", "k", "dflt"), "dflt");
  EXPECT_EQ(get_setting(A, S, "", "dflt"), "dflt");
  EXPECT_EQ(get_setting(A, S, "k", "dflt"), "stored");
  EXPECT_EQ(get_setting(A, S, "K", "dflt"), "stored") << "names are not case-sensitive";
  EXPECT_EQ(get_setting(A, S, "other", "dflt"), "dflt");
  delete_setting("", S, "");
  delete_setting(A, "", "");
  EXPECT_EQ(stored("k"), "stored");
}

// Deleting a key whose value is empty has no effect, so it is still present afterwards. An empty
// key name removes the whole section, and that does take the empty value with it.
TEST(SettingsText, DeleteKeepsEmptyValuesAndRemovesSections) {
  store("empty", "");
  store("full", "x");
  delete_setting(A, S, "empty");
  delete_setting(A, S, "full");
  EXPECT_EQ(stored("empty"), "");
  EXPECT_EQ(stored("full"), "<absent>");
  delete_setting(A, S, "");
  EXPECT_EQ(stored("empty"), "<absent>");
}

TEST(SettingsText, GetOrInitStoresOnlyWhenAbsentOrForced) {
  // Needs k to be absent at this point, as the first call has to store the default.
  EXPECT_EQ(get_setting_or_init(A, S, "k", "dflt", false), "dflt");
  EXPECT_EQ(stored("k"), "dflt");
  store("empty", "");
  // An existing empty text counts as a stored value, so it is returned and not replaced.
  EXPECT_EQ(get_setting_or_init(A, S, "empty", "dflt", false), "");
  EXPECT_EQ(stored("empty"), "");
  store("k", "mine");
  EXPECT_EQ(get_setting_or_init(A, S, "k", "dflt", false), "mine");
  EXPECT_EQ(get_setting_or_init(A, S, "k", "dflt", true), "dflt");
  EXPECT_EQ(stored("k"), "dflt");
  EXPECT_EQ(get_setting_or_init(A, "", "k", "dflt", true), "dflt");
}

// Zero is recognised by its text: "0" is false, but "0.0" is true even with a false default. The
// words need their exact capitals, so "true" and "yes" are listed with both defaults to show that
// the default decides.
TEST(SettingsBool, NumbersExactWordsOrDefault) {
  struct Case {
    const char* text;
    bool dflt;
    bool result;
  };
  const Case cases[] = {{"1", false, true},     {"-1", false, true},    {"0.0", false, true},
                        {"0", true, false},     {"False", true, false}, {"True", false, true},
                        {"true", false, false}, {"true", true, true},   {"yes", false, false},
                        {"yes", true, true},    {" 0", true, true},     {"", true, true}};
  for (const auto& c : cases) {
    store("b", c.text);
    EXPECT_EQ(get_bool(A, S, "b", c.dflt), c.result) << '"' << c.text << '"';
  }
  EXPECT_TRUE(get_bool(A, S, "absent", true));
  EXPECT_TRUE(save_bool(A, S, "b", true));
  EXPECT_EQ(stored("b"), "True");
  // The keep form writes the value back in its standard spelling, so -1 becomes "True".
  store("b", "-1");
  EXPECT_TRUE(get_bool_keep(A, S, "b", false));
  EXPECT_EQ(stored("b"), "True");
}

// A missing key gives the default held to the bounds, 100 becoming 32, but a text that is not a
// number gives the default as it is. Equal bounds are applied, while a maximum below the minimum
// leaves the full 16-bit range. Halves then go to the even neighbour: 12.5 gives 12 and 13.5 gives
// 14.
TEST(SettingsInt, ClampsUnroundedThenRoundsHalfToEven) {
  EXPECT_EQ(get_int16(A, S, "absent", 100, 1, 32), 32) << "the default itself is clamped";
  store("i", "40000");
  EXPECT_EQ(get_int16(A, S, "i", 7, 5, 1), 32767) << "max below min: the full range";
  store("i", "12.5");
  EXPECT_EQ(get_int16(A, S, "i", 0, 0, 100), 12);
  store("i", "13.5");
  EXPECT_EQ(get_int16(A, S, "i", 0, 0, 100), 14);
  store("i", "9");
  EXPECT_EQ(get_int16(A, S, "i", 0, 4, 4), 4) << "equal bounds give that bound";
  store("i", "0.6");
  EXPECT_EQ(get_int16(A, S, "i", 0, 1, 10), 1) << "0.6 is below min before rounding";
  store("i", "abc");
  EXPECT_EQ(get_int16(A, S, "i", 100, 1, 32), 100) << "not numeric: default unclamped";
  store("i", "1,5");
  EXPECT_EQ(get_int16(A, S, "i", 9, 0, 10), 9);
  store("i", "-5e1");
  EXPECT_EQ(get_int16(A, S, "i", 0, -100, 100), -50);

  store("i", "99");
  // The keep form stores the clamped result, so the 99 in the store is replaced by 32.
  EXPECT_EQ(get_int16_keep(A, S, "i", 0, 1, 32), 32);
  EXPECT_EQ(stored("i"), "32");
  EXPECT_EQ(save_int16(A, S, "i", -12), -12);
  EXPECT_EQ(stored("i"), "-12");
}

TEST(SettingsInt, LongUsesTheThirtyTwoBitRange) {
  store("l", "1e12");
  // Bounds of 1 and 0 are reversed, which selects the full range, and 1e12 stops at its top.
  EXPECT_EQ(get_long(A, S, "l", 0, 1, 0), 2147483647);
  store("l", "-3000000000");
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the negated literal
  // would have a wider type.
  EXPECT_EQ(get_long(A, S, "l", 0, 1, 0), -2147483647 - 1);
  store("l", "2.5");
  EXPECT_EQ(get_long(A, S, "l", 0, 1, 0), 2);
  EXPECT_EQ(get_long(A, S, "absent", 70000, 0, 100000), 70000);
  save_long(A, S, "l", -2147483647 - 1);
  EXPECT_EQ(stored("l"), "-2147483648");
}

// Equal bounds mean no limit here, unlike the integer getters, so 0 and 0 return 123.5 untouched.
// As with integers, a missing key gives a clamped default, 5 becoming 1, and a malformed text an
// unclamped one.
TEST(SettingsDouble, ClampOnlyWhenMinBelowMax) {
  store("d", "123.5");
  EXPECT_EQ(get_double(A, S, "d", 0, 0, 0), 123.5);
  EXPECT_EQ(get_double(A, S, "d", 0, 5, 1), 123.5);
  EXPECT_EQ(get_double(A, S, "d", 0, 0, 100), 100);
  EXPECT_EQ(get_double(A, S, "d", 0, 200, 300), 200);
  store("d", "x");
  EXPECT_EQ(get_double(A, S, "d", -1.5, 0, 1), -1.5);
  store("d", "1e999");
  EXPECT_EQ(get_double(A, S, "d", 7, 0, 0), 7) << "beyond the double range counts as malformed";
  EXPECT_EQ(get_double(A, S, "absent", 5, 0, 1), 1);
  store("d", "-7");
  EXPECT_EQ(get_double_keep(A, S, "d", 0, -1, 1), -1);
  EXPECT_EQ(stored("d"), "-1");
}

TEST(SettingsDouble, StoresPointTextUnderACommaLocale) {
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/install-deps generates this locale";
  save_double(A, S, "d", 0.1);
  EXPECT_EQ(stored("d"), "0.1");
  // Only fifteen digits are stored, so reading this text back gives a number slightly different
  // from 1.0 / 3.
  save_double(A, S, "d", 1.0 / 3);
  EXPECT_EQ(stored("d"), "0.333333333333333");
  save_double(A, S, "d", 2.5e-20);
  EXPECT_EQ(stored("d"), "2.5E-20");
  // Reads while the comma locale is still active, so the parser must accept the point as well as
  // the writer producing it.
  EXPECT_EQ(get_double(A, S, "d", 0, 0, 0), 2.5e-20);
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
