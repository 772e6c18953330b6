// The reset tool's window over the in-memory store: what a probe lists, the
// deletion of the ticked sections, the Select menu, the message when nothing
// is stored, and the placing of the boxes and buttons.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/prompts.h"
#include "platform/screen.h"
#include "platform/settings_store.h"
#include "platform/text_qt.h"
#include "reset_reg_fixture.h"
#include "reset_tool/frm_qor_reset_reg.h"
#include "reset_tool/settings_names.h"
#include "shared/dialogs/layout.h"
#include "shared/text.h"
#include "support/prompt_script.h"

namespace qor {
namespace {

using platform::PromptKind;
using test::ProgramEnded;
using test::PromptScript;

// Reads the boxes in use, the first box_count() of cb_reg. Those behind them may still hold
// captions of an earlier, longer list.
std::vector<std::string> captions(const frm_qor_reset_reg& w) {
  std::vector<std::string> out;
  for (int i = 0; i < w.box_count(); ++i)
    out.push_back(platform::from_qstring(w.cb_reg[static_cast<std::size_t>(i)]->text()));
  return out;
}

// Gives the ticks in list order. A grey box cannot be told apart here, so the Select test looks at
// checkState as well.
std::vector<bool> ticks(const frm_qor_reset_reg& w) {
  std::vector<bool> out;
  for (int i = 0; i < w.box_count(); ++i) out.push_back(get_checkbox(w.cb_reg[static_cast<std::size_t>(i)]));
  return out;
}

// Goes on after a match, because a section listed twice has two boxes with the same caption and
// both are to be clicked. An ASSERT leaves this helper but not the calling test.
void tick(frm_qor_reset_reg& w, const std::string& caption) {
  bool found = false;
  for (int i = 0; i < w.box_count(); ++i) {
    QCheckBox* box = w.cb_reg[static_cast<std::size_t>(i)];
    if (platform::from_qstring(box->text()) == caption) {
      box->click();
      found = true;
    }
  }
  ASSERT_TRUE(found) << caption;
}

// A section without keys counts as absent, the same rule by which the probe lists sections.
bool section_exists(const std::string& app, const std::string& section) {
  return !platform::settings_list_section(app, section).empty();
}

// Splits a list at "|" into an array of fixed size; the places after the last name stay empty,
// which is how the number of names is found below.
std::vector<std::string> table(const char* list) {
  PieceArray parts(rreg_table_size);
  split(list, "|", parts);
  return parts;
}

// The cast is needed because tolower is undefined for negative values other than EOF, which a
// plain char can hold.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(ResetRegUtilities, CountOccurrencesAndMin2) {
  struct Case {
    const char* text;
    const char* find;
    int count;
  };
  // Matches may overlap: "aa" stands in "aaa" at positions 0 and 1, so the count is 2. Case
  // matters, and an empty search text counts as 0 instead of matching everywhere.
  for (const Case& c : {Case{"aaa", "aa", 2}, Case{"AXO-COM3/Settings", "/", 1}, Case{"a/b/c", "/", 2},
                        Case{"abc", "x", 0}, Case{"", "a", 0}, Case{"AaA", "a", 1}, Case{"abc", "", 0}})
    EXPECT_EQ(count_occurrences(c.text, c.find), c.count) << c.text << " / " << c.find;
  EXPECT_EQ(min2(1, 2), 1);
  EXPECT_EQ(min2(2, 1), 1);
  EXPECT_EQ(min2(20, 20), 20);
  // Mixed argument types must not cut the fraction off: as an integer -0.5 would become 0.
  EXPECT_EQ(min2(-0.5, 3), -0.5);
}

TEST(ResetRegNames, ListsHoldTheFamilyAndEveryNameTheMainProgramWrites) {
  const std::vector<std::string> apps = table(reset_settings::APPLICATION_LIST);
  const std::vector<std::string> sections = table(reset_settings::SECTION_LIST);
  ASSERT_EQ(apps.size(), 51u);
  // The index of the first empty place equals the number of names, provided they stand without a
  // gap from the front.
  const auto used = [](const std::vector<std::string>& t) {
    return static_cast<std::size_t>(std::find(t.begin(), t.end(), std::string()) - t.begin());
  };
  EXPECT_EQ(used(apps), 25u);
  EXPECT_EQ(used(sections), 20u);
  // Positions matter because the probe walks the table from the front, and so they set the order
  // of the boxes.
  const std::pair<int, const char*> families[] = {
      {1, "AXO"},  {5, "RUVO"},   {9, "GEV"},   {11, "K95"},        {12, "K95+"},
      {15, "LUT"}, {17, "OSPIR"}, {18, "FELK"}, {23, "QOR-Shared"}, {24, "ri-vido"}};
  for (const auto& [at, name] : families) EXPECT_EQ(apps[static_cast<std::size_t>(at)], name);
  // two names equal but for case would list the same sections twice
  std::vector<std::string> folded;
  for (std::size_t i = 0; i < 25; ++i) folded.push_back(lower(apps[i]));
  // Sorting brings equal names side by side, the only place where adjacent_find looks.
  std::sort(folded.begin(), folded.end());
  EXPECT_EQ(std::adjacent_find(folded.begin(), folded.end()), folded.end());

  // A stored section under a doubled name gets two boxes, which is why "AXO/Info" stands twice in
  // the expected captions.
  EXPECT_EQ(std::count(sections.begin(), sections.end(), "Info"), 2);
  EXPECT_EQ(std::count(sections.begin(), sections.end(), "System Settings"), 2);
  namespace ms = main_settings;
  namespace ls = link_settings;
  namespace sn = settings_names;
  // The probe looks only for names in its tables, so a name the main program writes but the table
  // lacks would never be offered for deletion.
  for (const char* s :
       {ms::SEC_SETTINGS, ms::SEC_DIRECTORIES, ms::SEC_DATA_DIR, ms::SEC_FIRMWARE_NOTICE,
        ls::SEC_COMMUNICATIONS, ls::SEC_SETTINGS, sn::SEC_DIRECTORIES, sn::SEC_SETTINGS, sn::SEC_SPLASH})
    EXPECT_NE(std::find(sections.begin(), sections.end(), s), sections.end()) << s;
  for (const char* a : {ms::APP_SHARED, ms::APP_FIRMWARE_NOTICE, ls::APP_SHARED, sn::APP_SHARED})
    EXPECT_NE(std::find(apps.begin(), apps.end(), a), apps.end()) << a;
}

TEST(ResetRegProbe, ListsTheMainProgramsSectionsInProbeOrder) {
  test::store_main_program_settings();
  // a section whose last key was deleted holds nothing to reset
  save_setting("RUVO", "Settings", "x", "1");
  // Leaves the section without a key, so no "RUVO/Settings" may turn up among the captions.
  delete_setting("RUVO", "Settings", "x");
  frm_qor_reset_reg w;
  w.form_load();
  EXPECT_EQ(captions(w), test::main_program_boxes());
  for (int i = 0; i < w.box_count(); ++i) {
    const QCheckBox* box = w.cb_reg[static_cast<std::size_t>(i)];
    // isHidden tells whether the box itself was hidden; isVisible would be false here in any case,
    // since the window is not shown.
    EXPECT_FALSE(box->isHidden()) << i;
    EXPECT_TRUE(box->isEnabled()) << i;
    EXPECT_FALSE(get_checkbox(box)) << i;
  }
  EXPECT_EQ(w.btn_cmd.at(0)->text(), "Cancel / Exit");
  EXPECT_EQ(w.btn_cmd.at(1)->text(), "Delete Selected Entries");
  EXPECT_NE(w.windowTitle().indexOf(" Version "), -1);
}

TEST(ResetRegProbe, FindsEveryPortUpTo32) {
  // Both ends of the range and some ports between them. Port 0 must be found as well as 32.
  for (int port : {0, 1, 16, 17, 32}) test::store_instrument_on_port(port);
  save_setting("RUVO-COM32", "Splash-v2", "x", "1");
  frm_qor_reset_reg w;
  w.form_load();
  std::vector<std::string> expected;
  // Ports come in number order, and within a port the sections follow the tool's own table: the
  // fixture stores "Settings" first, yet it is listed last.
  for (int port : {0, 1, 16, 17, 32})
    for (const char* s : {"Directories", "DataDir Settings", "Settings"})
      expected.push_back("AXO-COM" + std::to_string(port) + "/" + s);
  expected.push_back("RUVO-COM32/Splash-v2");
  EXPECT_EQ(captions(w), expected);
}

TEST(ResetRegDelete, DeletesOnlyTheTickedSectionsAndProbesAgain) {
  test::store_main_program_settings();
  frm_qor_reset_reg w;
  w.form_load();
  w.show();
  // 13 captions. The four ticks below reach five boxes, as "AXO/Info" has two, so eight must be
  // left.
  const auto before = test::main_program_boxes();
  ASSERT_EQ(captions(w), before);
  // both boxes of the section listed twice; the second deletion finds nothing
  tick(w, "AXO/Info");
  tick(w, "AXO-COM17/Settings");
  tick(w, "QOR-ri-vido/Settings");
  tick(w, "QOR_Shared/Settings");
  {
    PromptScript none;  // deleting asks nothing
    w.btn_cmd[rreg_btn_delete]->click();
  }
  EXPECT_FALSE(section_exists("AXO", "Info"));
  EXPECT_FALSE(section_exists("AXO-COM17", "Settings"));
  EXPECT_FALSE(section_exists("qor-ri-vido", "Settings"));
  EXPECT_FALSE(section_exists("qor_shared", "Settings"));
  // Differs from the deleted "qor_shared" by a hyphen in place of the underscore, and is a
  // separate application.
  EXPECT_TRUE(section_exists("QOR-Shared", "Settings"));
  EXPECT_TRUE(section_exists("AXO-COM3", "Settings"));
  EXPECT_TRUE(section_exists("QOR-AXO-COM3", "Settings"));  // never listed, never touched

  std::vector<std::string> left;
  for (const std::string& c : before) {
    if (c != "AXO/Info" && c != "AXO-COM17/Settings" && c != "QOR-ri-vido/Settings" &&
        c != "QOR_Shared/Settings")
      left.push_back(c);
  }
  EXPECT_EQ(captions(w), left);
  // The boxes are used again for the new list, so old ticks must go: box 1 was a ticked "AXO/Info"
  // and now stands for "AXO-COM3/Directories", which the next delete would otherwise remove.
  EXPECT_EQ(ticks(w), std::vector<bool>(left.size(), false));
  // Boxes 8 to 12 held the end of the longer list. They are hidden, disabled and unticked, so they
  // take no part in a later delete.
  for (std::size_t i = left.size(); i < before.size(); ++i) {
    EXPECT_TRUE(w.cb_reg[i]->isHidden()) << i;
    EXPECT_FALSE(w.cb_reg[i]->isEnabled()) << i;
    EXPECT_FALSE(get_checkbox(w.cb_reg[i])) << i;
  }
  // nothing ticked: a delete removes nothing and lists the same
  w.btn_cmd_click(rreg_btn_delete);
  EXPECT_EQ(captions(w), left);
}

TEST(ResetRegDelete, DeletingEverythingShowsTheMessageAndEndsTheProgram) {
  save_setting("AXO-COM1", "Settings", "Deg C", "True");
  save_setting("FELK", "Info", "x", "1");
  frm_qor_reset_reg w;
  bool unloaded = false;
  w.on_unloaded = [&] { unloaded = true; };
  w.form_load();
  // One box for "AXO-COM1/Settings" and two for "FELK/Info".
  ASSERT_EQ(w.box_count(), 3);
  w.mn_select[rreg_select_all]->trigger();
  PromptScript script;
  // The answer has to be in the script before the delete, because the probe that follows it finds
  // nothing and asks at once.
  script.press(rreg_nothing_found, 0);
  // Called directly and not through click(), as Qt does not support exceptions that pass through
  // its signal delivery.
  EXPECT_THROW(w.btn_cmd_click(rreg_btn_delete), ProgramEnded);
  EXPECT_TRUE(unloaded);
  EXPECT_FALSE(section_exists("AXO-COM1", "Settings"));
  EXPECT_FALSE(section_exists("FELK", "Info"));
}

TEST(ResetRegLoad, NothingStoredShowsTheMessageAndEndsTheProgram) {
  save_setting("AXO-COM3", "Graphing", "x", "1");
  // An empty key deletes the whole section, where a named key would remove just that one.
  delete_setting("AXO-COM3", "Graphing", "");
  // Stored, but under an application the tool does not look for, so the probe still finds nothing.
  save_setting("QOR-AXO-COM3", "Settings", "x", "1");
  frm_qor_reset_reg w;
  bool unloaded = false;
  w.on_unloaded = [&] { unloaded = true; };
  PromptScript script;
  script.press(rreg_nothing_found, 0);
  // Written out instead of EXPECT_THROW so that the exit code can be read from the exception.
  try {
    w.form_load();
    ADD_FAILURE() << "the program went on";
  } catch (const ProgramEnded& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_TRUE(unloaded);
  ASSERT_EQ(script.asked().size(), 1u);
  const platform::Prompt& p = script.asked()[0];
  EXPECT_EQ(p.kind, PromptKind::message_box);
  EXPECT_EQ(p.text, rreg_nothing_found);
  EXPECT_EQ(p.buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(p.font, "Courier New");
  EXPECT_EQ(p.countdown, 0);
}

TEST(ResetRegLoad, AKeyWithEmptyTextIsListed) {
  // The key alone makes the section count; a probe that judged by the stored text would miss it.
  save_setting("LUT", "User-Input", "Last", "");
  frm_qor_reset_reg w;
  w.form_load();
  EXPECT_EQ(captions(w), std::vector<std::string>{"LUT/User-Input"});
}

TEST(ResetRegSelect, MenuItemsWithTheirShortcuts) {
  save_setting("AXO-COM1", "Settings", "a", "1");
  frm_qor_reset_reg w;
  w.form_load();
  EXPECT_EQ(w.mn_select_main->title(), "Select");
  const std::pair<const char*, const char*> items[] = {
      {"Select All", "Ctrl+A"}, {"Select None", "Ctrl+N"}, {"Invert Selection", "Ctrl+I"}};
  ASSERT_EQ(w.mn_select.size(), 3u);
  // Compared by position, so the order of the items in the menu counts too.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(w.mn_select[i]->text(), items[i].first);
    EXPECT_EQ(w.mn_select[i]->shortcut(), QKeySequence(items[i].second));
  }
}

TEST(ResetRegSelect, AllNoneAndInvertOverTheListedBoxes) {
  for (int port = 1; port <= 4; ++port) save_setting("AXO-COM" + std::to_string(port), "Settings", "a", "1");
  frm_qor_reset_reg w;
  w.form_load();
  ASSERT_EQ(w.box_count(), 4);

  // Short names for the three check states, so that the table below stays readable.
  enum : int { off, on, grey };
  struct Case {
    int item;
    std::vector<int> before;
    std::vector<bool> after;
  };
  // Invert treats a grey box as ticked and so clears it: grey, on, off, grey becomes off, off, on,
  // off. Select All and Select None give the same result whatever the state before.
  const Case cases[] = {
      {rreg_select_all, {off, off, off, off}, {true, true, true, true}},
      {rreg_select_all, {on, grey, off, on}, {true, true, true, true}},
      {rreg_select_none, {on, on, on, on}, {false, false, false, false}},
      {rreg_select_none, {grey, off, on, off}, {false, false, false, false}},
      {rreg_select_invert, {off, off, off, off}, {true, true, true, true}},
      {rreg_select_invert, {on, on, on, on}, {false, false, false, false}},
      {rreg_select_invert, {grey, on, off, grey}, {false, false, true, false}},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < 4; ++i) {
      w.cb_reg[i]->setCheckState(c.before[i] == grey ? Qt::PartiallyChecked
                                 : c.before[i] == on ? Qt::Checked
                                                     : Qt::Unchecked);
    }
    w.mn_select[static_cast<std::size_t>(c.item)]->trigger();
    // Compares the plain ticks; the loop after it makes sure that no box was left grey, which a
    // tick alone would not show.
    EXPECT_EQ(ticks(w), c.after) << "item " << c.item;
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_NE(w.cb_reg[i]->checkState(), Qt::PartiallyChecked) << "item " << c.item << " box " << i;
  }

  // boxes hidden by the last probe stay as they are
  delete_setting("AXO-COM3", "Settings", "");
  delete_setting("AXO-COM4", "Settings", "");
  // Used here to probe again. The last case left the box of AXO-COM3 ticked, but its section is
  // already gone, so AXO-COM1 and AXO-COM2 remain.
  w.btn_cmd_click(rreg_btn_delete);
  ASSERT_EQ(w.box_count(), 2);
  // Invert is the harder case: it would tick the hidden boxes if it ran over all of cb_reg instead
  // of the listed ones.
  for (int item : {rreg_select_all, rreg_select_invert}) {
    w.mn_select[static_cast<std::size_t>(item)]->trigger();
    EXPECT_FALSE(get_checkbox(w.cb_reg[2]));
    EXPECT_FALSE(get_checkbox(w.cb_reg[3]));
  }
}

TEST(ResetRegLayout, ColumnsOfTwentyButtonsRightOfTheLastColumnWindowFitted) {
  // In twips, the unit control_geometry reports in.
  constexpr std::int32_t margin = 60, box_w = 3495, box_h = 435, btn_w = 1695, btn_h = 735;
  // With a wider desktop font the boxes would grow beyond box_w, and the positions computed below
  // would no longer hold.
  ASSERT_GE(platform::twips_to_px(box_w), QCheckBox("RUVO-COM7/DataDir Settings").sizeHint().width())
      << "the captions of this test fit the design width";
  // sections found, and which column's top box the buttons stand beside
  for (int found : {3, 20, 21, 41}) {
    SCOPED_TRACE(found);
    // A fresh store for each round; otherwise the sections of the round before would be found as
    // well.
    platform::set_settings_backend(platform::make_memory_settings_backend());
    // AXO-COM0 to -COM32, then RUVO's ports
    for (int i = 0; i < found; ++i)
      save_setting(
          (i <= rreg_last_port ? "AXO-COM" + std::to_string(i) : "RUVO-COM" + std::to_string(i - 33)),
          "Settings", "a", "1");
    frm_qor_reset_reg w;
    w.form_load();
    w.show();
    ASSERT_EQ(w.box_count(), found);
    for (int i = 0; i < found; ++i) {
      const Geometry g = control_geometry(w.cb_reg[static_cast<std::size_t>(i)]);
      // Boxes run down a column of 20 and then start the next one: box 20 is at left 60 + 3555 =
      // 3615 and top 60, box 21 below it at top 555.
      EXPECT_EQ(g.left, margin + (i / 20) * (box_w + margin)) << i;
      EXPECT_EQ(g.top, margin + (i % 20) * (box_h + margin)) << i;
      EXPECT_EQ(g.width, box_w);
      EXPECT_EQ(g.height, box_h);
    }
    // Rounds up: 3 and 20 boxes make one column, 21 make two and 41 make three.
    const int columns = (found + 19) / 20;
    const Geometry exit = control_geometry(w.btn_cmd[rreg_btn_exit]);
    const Geometry del = control_geometry(w.btn_cmd[rreg_btn_delete]);
    EXPECT_EQ(exit.left, margin + columns * (box_w + margin));
    EXPECT_EQ(exit.top, margin);
    EXPECT_EQ(del.left, exit.left);
    EXPECT_EQ(del.top, exit.bottom() + margin);
    // the design's width, or what the captions need on this desktop
    EXPECT_GE(exit.width, btn_w);
    EXPECT_EQ(del.width, exit.width);
    for (const QPushButton* b : w.btn_cmd) EXPECT_GE(b->width(), b->sizeHint().width());
    EXPECT_EQ(del.height, btn_h);
    // The last margin is taken off because it follows the lowest box: for 3 boxes 60 + 3 * 495 -
    // 60 = 1485. The first column is never shorter than the others, so it stands for them all.
    const std::int32_t first_column_bottom = margin + std::min(found, 20) * (box_h + margin) - margin;
    const std::int32_t client_w = del.right() + margin;
    // With few boxes the buttons can reach lower than the column, so the larger of the two sets
    // the height.
    const std::int32_t client_h = std::max(first_column_bottom, del.bottom()) + margin;
    EXPECT_EQ(w.pnl_client->width(), platform::twips_to_px(client_w));
    EXPECT_EQ(w.pnl_client->height(), platform::twips_to_px(client_h));
    // the menu bar stands above the client area, which the window holds whole
    EXPECT_EQ(w.pnl_client->geometry().bottom(), w.height() - 1);
    // QRect::bottom() is the last row inside the rectangle, so the panel begins one row below it.
    EXPECT_EQ(w.pnl_client->y(), w.menu_bar->geometry().bottom() + 1);
    EXPECT_EQ(w.width(), w.pnl_client->width());
  }
}

TEST(ResetRegLayout, AWideCaptionWidensEveryBoxAndMovesTheColumns) {
  // 21 boxes fill the first column and begin the second; the wide caption then becomes box 21, in
  // the second column.
  for (int port = 0; port < 21; ++port) save_setting("AXO-COM" + std::to_string(port), "Settings", "a", "1");
  save_setting("RUVO-Production-Test-COM32", "DataDir Settings", "a", "1");
  frm_qor_reset_reg w;
  w.form_load();
  ASSERT_EQ(w.box_count(), 22);
  const QCheckBox* wide = w.cb_reg[21];
  ASSERT_EQ(wide->text(), "RUVO-Production-Test-COM32/DataDir Settings");
  EXPECT_GE(wide->width(), wide->sizeHint().width());
  const Geometry first = control_geometry(w.cb_reg[0]);
  EXPECT_GT(first.width, 3495);
  // One wide caption sets the width for all boxes, also for those in the other column, so the
  // columns stay even.
  for (int i = 0; i < 22; ++i)
    EXPECT_EQ(control_geometry(w.cb_reg[static_cast<std::size_t>(i)]).width, first.width);
  EXPECT_EQ(control_geometry(w.cb_reg[20]).left, first.right() + 60);
  EXPECT_EQ(control_geometry(w.btn_cmd[rreg_btn_exit]).left, control_geometry(w.cb_reg[20]).right() + 60);

  // once it is deleted the boxes go back to the design width
  delete_setting("RUVO-Production-Test-COM32", "DataDir Settings", "");
  // Nothing is ticked, so this only probes again and lays the boxes out anew.
  w.btn_cmd_click(rreg_btn_delete);
  ASSERT_EQ(w.box_count(), 21);
  EXPECT_EQ(control_geometry(w.cb_reg[0]).width, 3495);
  EXPECT_EQ(control_geometry(w.cb_reg[20]).left, 60 + 3495 + 60);
}

TEST(ResetRegExit, CancelExitUnloadsTheWindowAndDeletesNothing) {
  test::store_main_program_settings();
  frm_qor_reset_reg w;
  // A counter and not a flag, so that a second unload would show.
  int unloaded = 0;
  w.on_unloaded = [&] { ++unloaded; };
  w.form_load();
  w.show();
  // Everything is ticked, so an exit that deleted the selection would be noticed below.
  w.mn_select[rreg_select_all]->trigger();
  w.btn_cmd[rreg_btn_exit]->click();
  EXPECT_EQ(unloaded, 1);
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(section_exists("AXO", "Info"));
  // Stored as "settings" in lower case; the store finds it under either spelling.
  EXPECT_TRUE(section_exists("qor-ri-vido", "Settings"));
}

}  // namespace
}  // namespace qor
