/*
 * Checks the splash screen: how long it shows, where its pictures are found, and how the window is
 * laid out and closed. splash_show takes the time from its argument or else from a stored setting,
 * and shows nothing when that comes to zero. The command line, the legal notice, the settings, the
 * working folder and the program's folder are shared by the whole process, so the tests set them
 * before the call and put back most of them afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "platform/environment.h"
#include "platform/prompts.h"
#include "platform/screen.h"
#include "platform/settings_store.h"
#include "shared/dialogs/layout.h"
#include "shared/dialogs/splash.h"
#include "support/prompt_script.h"

using namespace qor;
using platform::PromptKind;
using qor::test::PromptScript;

namespace {

// Runs the test body in a folder of its own, with the program's folder elsewhere.
class SplashFolders : public ::testing::Test {
 protected:
  // The working folder lies two levels below a, so the search through the parent folders stays
  // within the test's own tree. The old folders are saved before they are replaced.
  void SetUp() override {
    old_cwd_ = QDir::currentPath();
    std::filesystem::create_directories(root_.file("a/b/cwd"));
    std::filesystem::create_directories(root_.file("prog"));
    QDir::setCurrent(QString::fromStdString(root_.file("a/b/cwd")));
    old_dir_ = platform::program_dir();
    platform::set_program_dir(root_.file("prog"));
    splash_set_command_line(" ");
  }
  // The working folder is restored here, while root_ still exists; members are destroyed after
  // TearDown.
  void TearDown() override {
    QDir::setCurrent(old_cwd_);
    platform::set_program_dir(old_dir_);
    splash_set_command_line("");
  }
  // The format is passed on its own because one test saves a picture under a name without an
  // extension, from which Qt could not tell it.
  void picture(const std::string& path, int w, int h, const char* format) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    ASSERT_TRUE(img.save(QString::fromStdString(path), format));
  }
  std::string cwd(const std::string& name) { return root_.file("a/b/cwd/" + name); }
  qor::test::TempDir root_;
  QString old_cwd_;
  std::string old_dir_;
};

}  // namespace

TEST(SplashTime, SettingText) {
  EXPECT_EQ(splash_display_time_from("3000"), 3000);
  // Times are capped at ten seconds and fractions are dropped. Negative numbers and texts that are
  // no number give 0, which means no splash.
  EXPECT_EQ(splash_display_time_from("25000"), 10000);
  EXPECT_EQ(splash_display_time_from("1500.4"), 1500);
  EXPECT_EQ(splash_display_time_from("0"), 0);
  EXPECT_EQ(splash_display_time_from("-5"), 0);
  EXPECT_EQ(splash_display_time_from("soon"), 0);
  EXPECT_EQ(splash_display_time_from(""), 0);
}

TEST(SplashScripted, NologoAndTheSetting) {
  PromptScript script;
  // The switch is found even in the middle of other text. It takes effect before the setting is
  // touched, so no default is written.
  splash_set_command_line("-x-nologox");
  splash_show("axo_win", "Torque", "qor-axo", "logo-qor", 0);
  EXPECT_FALSE(platform::settings_exists("QOR-Shared", "Splash", "Display-Time-ms"));

  splash_set_command_line(" ");
  platform::PromptAnswer none;
  script.expect(PromptKind::splash, "axo_win", none);
  // A time of 0 hands the choice to the setting. As there is none yet, the default of 3000 is
  // stored and used; the prompt carries it as its style.
  splash_show("axo_win", "Torque", "qor-axo", "logo-qor", 0);
  EXPECT_EQ(platform::settings_get("QOR-Shared", "Splash", "Display-Time-ms", ""), "3000");
  EXPECT_EQ(script.asked().at(0).style, 3000);
  EXPECT_EQ(script.asked().at(0).items, (std::vector<std::string>{"qor-axo", "logo-qor"}));

  platform::settings_save("QOR-Shared", "Splash", "Display-Time-ms", "25000");
  script.expect(PromptKind::splash, "axo_win", none);
  splash_show("axo_win", "Torque", "qor-axo", "logo-qor", 0);
  EXPECT_EQ(splash_display_ms(), 10000);

  for (const char* v : {"0", "-1", "later"}) {
    platform::settings_save("QOR-Shared", "Splash", "Display-Time-ms", v);
    splash_show("axo_win", "Torque", "qor-axo", "logo-qor", 0);  // no prompt expected
  }
  script.expect(PromptKind::splash, "axo_win", none);
  // The setting still holds "later", which alone would show nothing, but a time given in the call
  // takes precedence over it.
  splash_show("axo_win", "Torque", "qor-axo", "logo-qor", 700);
  EXPECT_EQ(script.asked().back().style, 700);
  EXPECT_EQ(splash_description(), "Torque");
  EXPECT_EQ(splash_device_image(), "qor-axo");
  EXPECT_EQ(splash_logo_image(), "logo-qor");
  EXPECT_EQ(splash_program_name(), "axo_win");
  splash_set_command_line("");
}

TEST_F(SplashFolders, PictureSearchOrder) {
  // The pictures are added from the last place searched to the first, and the earlier ones stay,
  // so each step shows that the new place wins. The order is: JPG in the working folder, JPG in
  // the program's folder, BMP in the working folder, then imageqor two levels up and one level up.
  EXPECT_EQ(splash_find_picture("qor-axo"), "");
  picture(root_.file("a/b/imageqor/qor-axo.bmp"), 4, 4, "BMP");
  EXPECT_EQ(splash_find_picture("qor-axo"), "./../imageqor/qor-axo.bmp");
  picture(root_.file("a/imageqor/qor-axo.bmp"), 4, 4, "BMP");
  EXPECT_EQ(splash_find_picture("qor-axo"), "./../../imageqor/qor-axo.bmp");
  picture(cwd("qor-axo.bmp"), 4, 4, "BMP");
  EXPECT_EQ(splash_find_picture("qor-axo"), "qor-axo.bmp");
  picture(root_.file("prog/qor-axo.jpg"), 4, 4, "JPG");
  EXPECT_EQ(splash_find_picture("qor-axo"), root_.file("prog") + "/qor-axo.jpg");
  picture(cwd("qor-axo.jpg"), 4, 4, "JPG");
  EXPECT_EQ(splash_find_picture("qor-axo"), "qor-axo.jpg");
  // a file that is no picture is passed over
  std::ofstream(cwd("logo-qor.jpg")) << "broken";
  picture(cwd("logo-qor"), 4, 4, "PNG");
  // The name as given, without an extension, is tried too, and the file is recognised as a picture
  // by its content.
  EXPECT_EQ(splash_find_picture("logo-qor"), "logo-qor");
}

TEST_F(SplashFolders, WindowWithoutPictures) {
  splash_set_legal_notice("Copyright notice");
  QTimer::singleShot(0, [] {
    frm_splash* w = splash_window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->pic_device->isHidden());
    EXPECT_TRUE(w->pic_logo->isHidden());
    EXPECT_EQ(w->lb_version->text().left(8), "Version ");
    EXPECT_EQ(w->lb_notice->text(), "Copyright notice");
    EXPECT_GT(w->lb_version->geometry().top(), w->lb_program_name->geometry().bottom());
    EXPECT_GT(w->lb_notice->geometry().top(), w->lb_description->geometry().bottom());
    const Geometry n = control_geometry(w->lb_notice);
    // The window ends one margin past the notice. The tolerance of 16 twips is about one pixel at
    // 96 dpi.
    EXPECT_NEAR(platform::px_to_twips(w->height()), n.bottom() + layout_margin(), 16);
    EXPECT_NEAR(platform::px_to_twips(w->width()), n.right() + layout_margin(), 16);
    EXPECT_EQ(w->picture().pixelColor(w->width() / 2, w->height() / 2), QColor(96, 128, 255));
    EXPECT_EQ(w->picture().pixelColor(2, w->height() / 2), QColor(0, 0, 0));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(w, &space);
  });
  QElapsedTimer t;
  t.start();
  splash_show("axo_win", "Rotor torque", "qor-axo", "logo-qor", 5000);
  // The splash was asked to stay for 5000 ms, so coming back before 4000 shows that the key closed
  // it.
  EXPECT_LT(t.elapsed(), 4000);
  // The notice outlives the window, so it is cleared for the tests that follow.
  splash_set_legal_notice("");
}

TEST_F(SplashFolders, WindowWithPicturesClosesByItsTimer) {
  picture(cwd("qor-axo.bmp"), 120, 200, "BMP");
  picture(cwd("logo-qor.bmp"), 90, 40, "BMP");
  QTimer::singleShot(0, [] {
    frm_splash* w = splash_window();
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->pic_device->isHidden());
    ASSERT_FALSE(w->pic_logo->isHidden());
    const QRect d = w->pic_device->geometry(), name = w->lb_program_name->geometry(),
                logo = w->pic_logo->geometry();
    // The picture is shown at its own size, give or take the rounding between pixels and twips.
    EXPECT_NEAR(d.width(), 120, 2);
    EXPECT_LT(d.right(), name.left());
    EXPECT_EQ(d.top(), name.top());
    EXPECT_GT(logo.top(), d.bottom());  // the device picture reaches below the notice line
    for (const QRect& r : {d, name, logo, w->lb_notice->geometry()}) EXPECT_TRUE(w->rect().contains(r));
  });
  QElapsedTimer t;
  t.start();
  splash_show("axo_win", "Rotor torque", "qor-axo", "logo-qor", 300);
  // Nothing in the lambda closes the window, so the return is the timer's work. The 20 ms of slack
  // allow for a timer that fires a little early.
  EXPECT_GE(t.elapsed(), 280);
}
