#include <gtest/gtest.h>

#include "platform/settings_store.h"
#include "support/prompt_script.h"

using namespace qor::platform;

namespace {

void exercise(SettingsBackend& b) {
  b.save("QOR-Shared", "Communications", "Port", "3");
  std::string v;
  ASSERT_TRUE(b.get("qor-shared", "COMMUNICATIONS", "port", v));
  EXPECT_EQ(v, "3");
  b.save("qor-shared", "communications", "PORT", "4");  // same key, other case
  ASSERT_EQ(b.list_section("QOR-Shared", "Communications").size(), 1u);
  EXPECT_EQ(b.list_section("QOR-Shared", "Communications")[0].second, "4");

  b.save("AXO-COM1", "a/b\\c", "x/y",
         std::string("\xba"
                     "C",
                     2));  // separators stay inside names
  ASSERT_TRUE(b.get("AXO-COM1", "a/b\\c", "x/y", v));
  EXPECT_EQ(v, std::string("\xba"
                           "C",
                           2));
  EXPECT_EQ(b.list_sections("AXO-COM1"), std::vector<std::string>{"a/b\\c"});
  EXPECT_FALSE(b.get("AXO-COM1", "a", "b\\c/x/y", v));

  b.delete_key("AXO-COM1", "A/B\\C", "X/Y");
  EXPECT_FALSE(b.get("AXO-COM1", "a/b\\c", "x/y", v));
  b.save("AXO-COM1", "S", "k", "1");
  b.delete_section("axo-com1", "s");
  EXPECT_TRUE(b.list_section("AXO-COM1", "S").empty());
  const auto apps = b.list_apps();
  EXPECT_NE(std::find(apps.begin(), apps.end(), "QOR-Shared"), apps.end());
}

}  // namespace

TEST(SettingsStore, MemoryBackendNamesAndValues) {
  auto b = make_memory_settings_backend();
  exercise(*b);
}

TEST(SettingsStore, IniBackendNamesAndValuesPersist) {
  qor::test::TempDir dir;
  {
    auto b = make_ini_settings_backend(dir.path());
    exercise(*b);
  }
  auto again = make_ini_settings_backend(dir.path());
  std::string v;
  ASSERT_TRUE(again->get("QOR-SHARED", "Communications", "Port", v));
  EXPECT_EQ(v, "4");
}

TEST(SettingsStore, WrappersUseInstalledBackendAndDefaults) {
  EXPECT_EQ(settings_get("a", "b", "c", "dflt"), "dflt");
  settings_save("a", "b", "c", "v");
  EXPECT_TRUE(settings_exists("A", "B", "C"));
  EXPECT_EQ(settings_get("a", "b", "c", "dflt"), "v");
}
