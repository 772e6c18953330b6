// The access level from a typed code or the remembered level, the hidden entry
// on the big reading, and the newer-version question at raised levels.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include "main/access_entry.h"
#include "main_loop_fixture.h"
#include "platform/prompts.h"
#include "shared/access_code.h"
#include "shared/settings.h"

namespace qor {
namespace {

using A = frm_main_loop_test_access;
using platform::PromptKind;

// An installation with codes for the full, technician and calibration-lab levels.
class CodeList {
 public:
  // saved_ takes the program folder in the initializer list, before the body points it at dir_.
  // The destructor's body runs before the members are destroyed, so the old folder is back in
  // place by the time dir_ goes.
  CodeList() : saved_(platform::program_dir()) {
    platform::set_program_dir(dir_.path());
    QFile f(QString::fromStdString(dir_.file(ACCESS_CODES_FILE_NAME)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // entries of "full-code", "tech-code" and "lab-code" (scripts/qor-access-code): the
    // verifiers are slow by design, so they are not made anew for every test
    const std::string text =
        "# test installation\n"
        "AFEDC1020BF9A414C18B58AC4C4258AE:4EDED43357FB7D9ABD2CC0FE2C4E635D030AFB818A9E49F0B362DDB52160CC17\n"
        "-\n"
        "5FBE69002CB8B4AB9400379768907BA3:9B9D4C011A1E07A29E98A63259C34525A2DCC79F922A490D27EB430F70AD03E9\n"
        "5DA9C57AB6AD524B5B22261939CF1306:A4C6D4791DB68EDCB9ECFB4848FFD55AC336DDCEAD8DBBEB3FA65FDBEB739F5F\n"
        "-\n";
    // The file is closed when f goes out of scope at the end of the constructor, so the list is
    // complete before a test types a code.
    f.write(text.c_str());
  }
  ~CodeList() { platform::set_program_dir(saved_); }

 private:
  test::TempDir dir_;
  std::string saved_;
};

// The code goes into both text and values, so the answer carries it whichever of the two the
// caller reads.
platform::PromptAnswer typed(const std::string& code) {
  platform::PromptAnswer a;
  a.accepted = true;
  a.text = code;
  a.values = {code};
  return a;
}

// "NONE" is the default for a missing entry. The tests compare with it alone and so do not depend
// on how a level is stored.
std::string remembered() { return get_setting("QOR-Shared", "Settings", "Tech Mode", "NONE"); }

class AccessEntryTest : public test::LoopFixture {
 protected:
  // The tests run the loop by its single steps, so the command handlers are connected by hand
  // here, after a first pass has filled the window.
  void SetUp() override {
    LoopFixture::SetUp();
    prepare();
    pass();
    A::main_connect_command_handlers(w());
  }
  // The level is a global that outlives the window, so it is lowered for the tests that follow.
  void TearDown() override {
    g_access_mode = 0;
    LoopFixture::TearDown();
  }
  // The defaults are the hidden gesture, a right click with Shift, Ctrl and Alt held. sendEvent
  // delivers it before it returns, so a test must have its prompt script in place before calling
  // this.
  void gesture(Qt::MouseButton button = Qt::RightButton,
               Qt::KeyboardModifiers mods = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(3, 3), A::lb_data(w())->mapToGlobal(QPointF(3, 3)),
                  button, button, mods);
    QApplication::sendEvent(A::lb_data(w()), &e);
  }
  // As a member this is built before SetUp runs, so the codes are installed before the window is
  // shown, and they stay until after TearDown.
  CodeList codes_;
};

TEST_F(AccessEntryTest, RightCodeRaisesTheLevelAndTheWindowFollows) {
  EXPECT_FALSE(A::menus(w()).mnu_technician->menuAction()->isVisible());
  {
    test::PromptScript script;
    script.expect(PromptKind::password, "Enter Password", typed("tech-code"));
    gesture();
  }
  EXPECT_EQ(g_access_mode, 20);
  EXPECT_TRUE(mode_is_tech());
  // Typing the code only queues the refresh. The menus and the colour follow in the next pass, so
  // they are checked after it.
  EXPECT_EQ(A::pending(w()), CMD_REFRESH);
  EXPECT_NE(remembered(), "NONE");
  pass();  // the refresh lays the window out for the new level
  EXPECT_TRUE(A::menus(w()).mnu_technician->menuAction()->isVisible());
  EXPECT_EQ(A::window_colour(w()), 0xD0D000);

  // the remembered level comes back at the next start
  g_access_mode = 0;
  mode_load();
  EXPECT_EQ(g_access_mode, 20);
}

// A code sets its own level even when that is lower than the present one: 31 becomes 24 here, and
// the data word mode goes from 2 to 0 with it.
TEST_F(AccessEntryTest, CalibrationLabCodeDropsTheDataWordMode) {
  g_access_mode = 31;
  A::data_word_mode(w()) = 2;
  test::PromptScript script;
  script.expect(PromptKind::password, "Enter Password", typed("lab-code"));
  gesture();
  EXPECT_EQ(g_access_mode, 24);
  EXPECT_TRUE(mode_is_cal_lab());
  EXPECT_TRUE(mode_is_any());
  EXPECT_FALSE(mode_is_tech());
  EXPECT_EQ(A::data_word_mode(w()), 0);
  pass();
  EXPECT_EQ(A::window_colour(w()), 0xA0A0A0);
}

TEST_F(AccessEntryTest, WrongCodeLowersTheLevelAndForgetsTheRememberedOne) {
  {
    test::PromptScript script;
    script.expect(PromptKind::password, "Enter Password", typed("full-code"));
    gesture();
  }
  ASSERT_EQ(g_access_mode, 31);
  ASSERT_NE(remembered(), "NONE");
  // Clears the refresh left by the right code, so the one checked below can come only from the
  // wrong code.
  A::pending(w()) = 0;
  {
    test::PromptScript script;
    // One character short of the right code, so a matching beginning must not be enough.
    script.expect(PromptKind::password, "Enter Password", typed("full-cod"));
    gesture();
  }
  EXPECT_EQ(g_access_mode, 0);
  EXPECT_EQ(remembered(), "NONE");
  EXPECT_EQ(A::pending(w()), CMD_REFRESH);
  mode_load();
  EXPECT_EQ(g_access_mode, 0);
}

TEST_F(AccessEntryTest, CancelAndOtherGesturesChangeNothing) {
  g_access_mode = 20;
  {
    test::PromptScript script;
    // A default answer is a cancelled dialog. Unlike a wrong code it keeps level 20 and queues no
    // refresh.
    script.expect(PromptKind::password, "Enter Password", platform::PromptAnswer{});
    gesture();
  }
  EXPECT_EQ(g_access_mode, 20);
  EXPECT_EQ(A::pending(w()), 0);
  test::PromptScript none;  // no dialog for any other click
  gesture(Qt::LeftButton);
  gesture(Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(A::pending(w()), 0);
}

// A newer-version folder whose marker names another version than the program's.
class NewerVersion {
 public:
  NewerVersion() {
    QDir().mkpath(QString::fromStdString(dir_.path() + "/qor-axo/latest"));
    // The version is in the marker's name, and the file itself stays empty. The folder is found as
    // the saved directory, then the program's name, then "latest".
    QFile f(QString::fromStdString(dir_.path() + "/qor-axo/latest/version97.3"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    save_setting("QOR-Shared", "Directories", "Newer-Version-Directory", dir_.path());
  }

 private:
  test::TempDir dir_;
};

TEST(AccessStartUp, NewerVersionQuestionOnlyAtTechnicianOrCalibrationLabLevel) {
  CodeList codes;
  NewerVersion newer;
  g_access_mode = 0;
  {
    test::PromptScript none;  // ordinary level: no check at all
    mode_load_and_check_version("qor-axo");
  }
  EXPECT_EQ(g_access_mode, 0);

  mode_set_from_code("lab-code", false);
  ASSERT_EQ(g_access_mode, 24);
  {
    test::PromptScript script;
    script.press("Continue Anyway?", 0);  // Yes
    mode_load_and_check_version("qor-axo");
  }
  EXPECT_EQ(g_access_mode, 24);
  {
    test::PromptScript script;
    script.press("Continue Anyway?", 1);  // No
    // Answering No ends the program, which shows here as an exception, so the test can go on and
    // reset the level.
    EXPECT_THROW(mode_load_and_check_version("qor-axo"), test::ProgramEnded);
  }
  g_access_mode = 0;
}

}  // namespace
}  // namespace qor
