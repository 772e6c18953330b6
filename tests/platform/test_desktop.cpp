/*
 * Exercises clipboard, picture and window calls against the Qt application of the test process.
 * Text and an image go through the clipboard and back, pictures are written to a temporary folder
 * and loaded again, and small widgets take the place of the program's windows.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QWidget>
#include <fstream>

#include "platform/desktop.h"
#include "platform/pictures.h"
#include "support/prompt_script.h"

using namespace qor::platform;

TEST(Desktop, ClipboardTextAndPicture) {
  // B5 is the micro sign in Latin-1 but not valid UTF-8 by itself, so the text comes back whole
  // only if both directions convert it alike.
  set_clipboard_text(std::string("12.5 \xB5V/V"));
  EXPECT_EQ(clipboard_text(), "12.5 \xB5V/V");
  QImage img(4, 3, QImage::Format_RGB32);
  img.fill(Qt::red);
  set_clipboard_image(img);
  EXPECT_EQ(clipboard_image().size(), img.size());
}

TEST(Desktop, PicturesLoadOrFail) {
  qor::test::TempDir dir;
  QImage img(30, 20, QImage::Format_RGB32);
  img.fill(Qt::blue);
  ASSERT_TRUE(img.save(QString::fromStdString(dir.file("p.bmp")), "BMP"));
  // the format comes from the content, not the name
  ASSERT_TRUE(img.save(QString::fromStdString(dir.file("noext")), "PNG"));
  std::ofstream(dir.file("bad.jpg")) << "not a picture";
  QImage out;
  EXPECT_TRUE(load_picture(dir.file("p.bmp"), out));
  EXPECT_EQ(out.width(), 30);
  EXPECT_TRUE(load_picture(dir.file("noext"), out));
  EXPECT_FALSE(load_picture(dir.file("bad.jpg"), out));
  // The failed load also empties the picture, which still held the one from noext.
  EXPECT_TRUE(out.isNull());
  EXPECT_FALSE(load_picture(dir.file("missing.bmp"), out));
  EXPECT_FALSE(load_picture(dir.path(), out));
  EXPECT_GT(picture_width_himetric(img), picture_height_himetric(img));
}

TEST(Desktop, ActiveWindowTitle) {
  QWidget w;
  w.setWindowTitle("Axo");
  w.show();
  w.activateWindow();
  // activateWindow only asks the window system, which may act later, so Qt is told directly which
  // window is active.
  QApplication::setActiveWindow(&w);
  ASSERT_EQ(active_window(), &w);
  EXPECT_EQ(active_window_title(), "Axo");
  set_active_window_title("Axo - RS232 retry: \"SR\"");
  EXPECT_EQ(w.windowTitle().toStdString(), "Axo - RS232 retry: \"SR\"");
  flash_active_window();
  beep();
}

TEST(Desktop, WindowPictureNeedsAWindowAndAWritablePath) {
  std::string error;
  EXPECT_FALSE(save_window_picture(nullptr, "/tmp/x.bmp", error));
  EXPECT_FALSE(error.empty());
  qor::test::TempDir dir;
  QWidget w;
  w.resize(40, 30);
  EXPECT_TRUE(save_window_picture(&w, dir.file("w.png"), error)) << error;
  EXPECT_EQ(QImageReader(QString::fromStdString(dir.file("w.png"))).format(), "png");
  EXPECT_FALSE(save_window_picture(&w, dir.file("no/such/w.bmp"), error));
}
