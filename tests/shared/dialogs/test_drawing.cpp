/*
 * Draws on a surface or picture box and reads single pixels back to check colours, edges and
 * scaling, then checks how file names are cleaned and how a window is saved as an image. A surface
 * carries its scale, fore colour, draw width and current position from one call to the next, so
 * the order of the drawing calls within a test matters.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>

#include "shared/dialogs/drawing.h"
#include "support/prompt_script.h"

using namespace qor;

namespace {

// The size is synced before reading, so that a resized box is read from a picture of its present
// size.
QColor at(DrawingSurface& s, int x, int y) {
  s.sync_size();
  return s.picture().pixelColor(x, y);
}

}  // namespace

TEST(Drawing, LineWidthRoundsHalfToEven) {
  EXPECT_EQ(line_width_px(2.5), 2);
  EXPECT_EQ(line_width_px(3.5), 4);
  EXPECT_EQ(line_width_px(1.2), 1);
  EXPECT_EQ(line_width_px(0), 1);
  EXPECT_EQ(color_or_default(-1, 0x123456), 0x123456);
  EXPECT_EQ(color_or_default(0xFF, 0x123456), 0xFF);
  EXPECT_EQ(qcolor_of(0xFF), QColor(255, 0, 0));
  EXPECT_EQ(qcolor_of(0xFF0000), QColor(0, 0, 255));
}

TEST(Drawing, LinesUseForeColourAndMoveThePosition) {
  DrawingSurface s;
  s.resize_picture(100, 100);
  s.set_scale(0, 0, 100, 100);
  s.fore_color = 0xFF;  // red
  draw_line(s, 10, 50, 90, 50, -1, 2.5);
  EXPECT_EQ(s.draw_width, 2);
  EXPECT_EQ(at(s, 50, 50), QColor(255, 0, 0));
  EXPECT_DOUBLE_EQ(s.current_x, 90);
  // Starts where the last line ended, at (90, 50), so the upright line to (90, 10) passes through
  // (90, 30).
  draw_line_to(s, 90, 10, 0xFF00, 3.5);
  EXPECT_EQ(s.draw_width, 4);
  EXPECT_EQ(at(s, 90, 30), QColor(0, 255, 0));
  draw_box_filled(s, 20, 20, 30, 30, 0xFF0000);
  EXPECT_EQ(s.draw_width, 4);  // unchanged by a filled box
  EXPECT_EQ(at(s, 25, 25), QColor(0, 0, 255));
  EXPECT_EQ(at(s, 20, 20), QColor(0, 0, 255));
  EXPECT_EQ(at(s, 30, 30), QColor(0, 0, 255));
  EXPECT_EQ(at(s, 31, 31), QColor(255, 255, 255));
}

TEST(Drawing, UpwardScaleAndPersistence) {
  PictureBox box;
  box.resize(200, 100);
  // The height of -1 makes y run upward: 0 to 0.1 is the lowest 10 of 100 rows, and 0 to 0.5 is
  // the left 100 of 200 columns.
  box.set_scale(0, 1, 1, -1);  // 0 bottom, 1 top
  draw_box_filled(box, 0, 0, 0.5, 0.1, 0);
  EXPECT_EQ(at(box, 50, 99), QColor(0, 0, 0));
  EXPECT_EQ(at(box, 50, 0), QColor(255, 255, 255));
  EXPECT_EQ(at(box, 150, 99), QColor(255, 255, 255));
  box.resize(300, 150);  // growing keeps the drawing
  box.sync_size();
  EXPECT_EQ(box.picture().width(), 300);
  EXPECT_EQ(at(box, 50, 99), QColor(0, 0, 0));
  box.clear();
  EXPECT_EQ(at(box, 50, 99), QColor(255, 255, 255));
}

TEST(Drawing, FrameOnWindowSurface) {
  DrawingSurface s;
  s.resize_picture(50, 40);
  // At 15 twips to a pixel the 50 pixel width is 750 twips, and 735 falls in the last column, 49.
  draw_rect_form(s, 0, 0, s.width_twips() - 15, s.height_twips() - 15, 0, 1);
  EXPECT_EQ(at(s, 0, 20), QColor(0, 0, 0));
  EXPECT_EQ(at(s, 25, 0), QColor(0, 0, 0));
  EXPECT_EQ(at(s, 25, 20), QColor(255, 255, 255));
}

TEST(Drawing, FileNamesAreCleaned) {
  EXPECT_EQ(clean_file_name("AXO 12/34:5*?\"<>|\\x"), "AXO 12_34_5_______x");
  EXPECT_EQ(clean_file_name(".."), "._");
  EXPECT_EQ(clean_file_name(""), "_");
  // The literal is split because \x01b would be read as one hex escape.
  EXPECT_EQ(clean_file_name(std::string("a\x01") + "b."), "a_b_");
  EXPECT_EQ(clean_file_name(std::string("\xB5V")), "\xB5V");
}

TEST(Drawing, ScreenshotIsTheWindowOnly) {
  qor::test::TempDir dir;
  QWidget w;
  w.resize(120, 80);
  w.show();
  const std::string path = dir.file("shot:1.bmp");
  EXPECT_EQ(save_screenshot_of(&w, path), "");
  EXPECT_TRUE(std::filesystem::exists(dir.file("shot_1.bmp")));
  QImage img(QString::fromStdString(dir.file("shot_1.bmp")));
  EXPECT_EQ(img.width(), w.grab().width());
  EXPECT_EQ(img.height(), w.grab().height());
}

TEST(Drawing, ScreenshotFailureAfterThreeTries) {
  QWidget w;
  w.resize(20, 20);
  const std::string path = "/nonexistent-folder-qor/x.bmp";
  const std::string r = save_screenshot_of(&w, path);
  EXPECT_EQ(r.rfind("Failed to save screenshot to " + path + "  Error:", 0), 0u) << r;
  EXPECT_NE(save_screenshot_of(nullptr, "/tmp/x.bmp").find("Error:"), std::string::npos);
}
