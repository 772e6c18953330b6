/*
 * Runs the settings store through its memory and ini backends and through the free functions that
 * use the installed one. A value is addressed by application, section and key, all compared
 * without regard to case, and both backends must pass the same exercise. The ini tests also write
 * files directly into a temporary folder, to see how handmade names are read and when the store
 * notices changes from outside. A second backend made on the same folder shows what really reached
 * the disk, since the first may answer from what it read before.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/settings_store.h"
#include "support/prompt_script.h"

using namespace qor::platform;

namespace {

// Holds the rules common to both backends. It leaves Port at "4" under QOR-Shared, which the ini
// test later reads back from disk.
void exercise(SettingsBackend& b) {
  b.save("QOR-Shared", "Communications", "Port", "3");
  std::string v;
  ASSERT_TRUE(b.get("qor-shared", "COMMUNICATIONS", "port", v));
  EXPECT_EQ(v, "3");
  b.save("qor-shared", "communications", "PORT", "4");  // same key, other case
  ASSERT_EQ(b.list_section("QOR-Shared", "Communications").size(), 1u);
  EXPECT_EQ(b.list_section("QOR-Shared", "Communications")[0].second, "4");

  // The literal is split because C is a hex digit and would be taken into the \xba escape; the 2
  // is the length in bytes.
  b.save("AXO-COM1", "a/b\\c", "x/y",
         std::string("\xba"
                     "C",
                     2));  // separators stay inside names
  ASSERT_TRUE(b.get("AXO-COM1", "a/b\\c", "x/y", v));
  EXPECT_EQ(v, std::string("\xba"
                           "C",
                           2));
  EXPECT_EQ(b.list_sections("AXO-COM1"), std::vector<std::string>{"a/b\\c"});
  // Joined with slashes, these names spell the same a/b\c/x/y as the saved ones, so a store that
  // glued names together would wrongly find the value.
  EXPECT_FALSE(b.get("AXO-COM1", "a", "b\\c/x/y", v));

  b.delete_key("AXO-COM1", "A/B\\C", "X/Y");
  EXPECT_FALSE(b.get("AXO-COM1", "a/b\\c", "x/y", v));
  b.save("AXO-COM1", "S", "k", "1");
  b.delete_section("axo-com1", "s");
  EXPECT_TRUE(b.list_section("AXO-COM1", "S").empty());
  const auto apps = b.list_apps();
  // The application keeps the spelling of its first save, although a later save wrote it in lower
  // case.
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
  // The first backend is already destroyed, so the value can only come from the file, here found
  // under a third spelling of the name.
  auto again = make_ini_settings_backend(dir.path());
  std::string v;
  ASSERT_TRUE(again->get("QOR-SHARED", "Communications", "Port", v));
  EXPECT_EQ(v, "4");
}

TEST(SettingsStore, IniNamesWrittenByHandReadBackAsListed) {
  qor::test::TempDir dir;
  {
    std::ofstream f(dir.file("50%.ini"), std::ios::binary);
    // The names try a percent sign at the end, before hex digits and before letters that are not
    // hex. Percent-decoding two%252F once gives two%2F, but twice gives a slash, so decoding must
    // happen only once. The literal is split so that B does not join the \xca escape.
    f << "[V%W]\n50%=a\nu%25=b\nw%zz=c\ntwo%252F=d\n=nameless\n[A\xca"
         "B]\nk=e\n";
  }
  auto b = make_ini_settings_backend(dir.path());
  const auto apps = b->list_apps();
  ASSERT_EQ(apps, std::vector<std::string>{"50%"});
  const auto sections = b->list_sections(apps[0]);
  ASSERT_EQ(sections.size(), 2u);                         // the second with a byte that is not UTF-8
  EXPECT_EQ(b->list_section(apps[0], "V%W").size(), 4u);  // a line without a name is not listed
  // Every name the store lists must work when handed back to get, or a caller walking the lists
  // would miss entries.
  for (const std::string& section : sections) {
    const SettingsPairs pairs = b->list_section(apps[0], section);
    EXPECT_FALSE(pairs.empty()) << section;
    for (const auto& [key, value] : pairs) {
      std::string v;
      EXPECT_TRUE(b->get(apps[0], section, key, v)) << section << " " << key;
      EXPECT_EQ(v, value) << key;
    }
  }
  // writing a listed key changes that entry, not a new one beside it
  b->save("50%", "v%w", "50%", "z");
  std::string v;
  ASSERT_TRUE(b->get("50%", "V%W", "50%", v));
  EXPECT_EQ(v, "z");
  // Still four entries: the save through v%w found the handwritten 50% line and replaced its value
  // a.
  EXPECT_EQ(b->list_section("50%", "V%W").size(), 4u);
}

// A file is read once and the folder listed once: what changed on the disk
// behind the store shows once this program writes to it.
TEST(SettingsStore, IniFilesReadOnceAndAgainAfterAWrite) {
  qor::test::TempDir dir;
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir.file(name), std::ios::binary | std::ios::trunc) << text;
  };
  write("AXO-COM1.ini", "[S]\nk=1\n");
  auto b = make_ini_settings_backend(dir.path());
  std::string v;
  ASSERT_TRUE(b->get("AXO-COM1", "S", "k", v));
  EXPECT_EQ(v, "1");
  EXPECT_EQ(b->list_apps(), std::vector<std::string>{"AXO-COM1"});

  write("AXO-COM1.ini", "[S]\nk=22\nj=3\n");
  write("Other.ini", "[S]\nk=4\n");
  // The disk now says 22, but the store answers from its first reading, and neither j nor
  // Other.ini is seen yet.
  ASSERT_TRUE(b->get("AXO-COM1", "S", "k", v));
  EXPECT_EQ(v, "1") << "kept";
  EXPECT_FALSE(b->get("AXO-COM1", "S", "j", v));
  EXPECT_EQ(b->list_apps(), std::vector<std::string>{"AXO-COM1"});

  // Saving an unrelated key makes the store take in the changed file first, so 22 and j survive
  // the write, and the folder is listed anew.
  b->save("axo-com1", "T", "x", "y");
  ASSERT_TRUE(b->get("AXO-COM1", "S", "k", v));
  EXPECT_EQ(v, "22");
  ASSERT_TRUE(b->get("AXO-COM1", "S", "j", v));
  EXPECT_EQ(v, "3");
  EXPECT_EQ(b->list_apps(), (std::vector<std::string>{"AXO-COM1", "Other"}));
  auto fresh = make_ini_settings_backend(dir.path());
  ASSERT_TRUE(fresh->get("AXO-COM1", "T", "x", v));
  EXPECT_EQ(v, "y");
  ASSERT_TRUE(fresh->get("AXO-COM1", "S", "k", v));
  EXPECT_EQ(v, "22");
}

// A value saved again as it stands leaves the file as it is; once the file
// changed behind the store, the same save is written, so it is never lost.
TEST(SettingsStore, IniSaveOfAnUnchangedValueWritesOnlyWhenTheFileChanged) {
  qor::test::TempDir dir;
  const std::string path = dir.file("AXO-COM1.ini");
  const auto inode = [&] {
    struct stat st {};
    // A missing file gives 0, so the check of first against 0 proves that the save created the
    // file.
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  auto b = make_ini_settings_backend(dir.path());
  b->save("AXO-COM1", "S", "k", "1");
  const auto first = inode();
  ASSERT_NE(first, 0u);
  // Same entry in other case with the same value, so nothing needs writing.
  b->save("axo-com1", "s", "K", "1");
  EXPECT_EQ(inode(), first) << "rewritten";

  std::ofstream(path, std::ios::binary | std::ios::trunc) << "[S]\nk=5\nj=2\n";
  // The store itself last saved 1, so comparing with its own memory alone would skip this write
  // and leave 5 on disk. The outside j=2 must be kept as well.
  b->save("AXO-COM1", "S", "k", "1");
  auto fresh = make_ini_settings_backend(dir.path());
  std::string v;
  ASSERT_TRUE(fresh->get("AXO-COM1", "S", "k", v));
  EXPECT_EQ(v, "1");
  ASSERT_TRUE(fresh->get("AXO-COM1", "S", "j", v));
  EXPECT_EQ(v, "2");

  // A deleted file counts as changed too: the same save has to create it again.
  std::filesystem::remove(path);
  b->save("AXO-COM1", "S", "k", "1");
  fresh = make_ini_settings_backend(dir.path());
  ASSERT_TRUE(fresh->get("AXO-COM1", "S", "k", v));
  EXPECT_EQ(v, "1");
}

// Installs no backend itself, so it relies on one being set up beforehand that does not hold this
// key yet.
TEST(SettingsStore, WrappersUseInstalledBackendAndDefaults) {
  EXPECT_EQ(settings_get("a", "b", "c", "dflt"), "dflt");
  settings_save("a", "b", "c", "v");
  EXPECT_TRUE(settings_exists("A", "B", "C"));
  EXPECT_EQ(settings_get("a", "b", "c", "dflt"), "v");
}
