// The strip chart on its drawing surface: sweep, erase-ahead cursor, wrap,
// grid, limit boxes and the mouse gestures.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "frm_main_fixture.h"
#include "link/inst_settings.h"
#include "platform/clock.h"
#include "platform/text_qt.h"
#include "shared/timing.h"

namespace qor {
namespace {

using A = frm_main_test_access;

constexpr std::int32_t kBlack = 0;
constexpr std::int32_t kWhite = 0xFFFFFF;
constexpr std::int32_t kRed = 0x0000FF;

class ChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::store_axo_record();
    platform::set_raw_ms_source([this] { return now_; });
    ms_counter_reset();
    w_ = test::shown_window(0);
    A::upper(*w_) = 100;
    A::lower(*w_) = -100;
    double one = 1.0;
    A::main_set_seconds_per_screen(*w_, one);  // 1000 ms across the chart
  }
  void TearDown() override {
    w_.reset();
    platform::set_raw_ms_source({});
    ms_counter_reset();
  }
  void plot_at(std::uint32_t t, double value) {
    now_ = t;
    A::main_plot_graph_sample(*w_, value);
  }
  const QImage& image() { return A::pic_graph(*w_)->picture(); }
  int px(double x) { return static_cast<int>(std::floor(A::pic_graph(*w_)->to_px_x(x))); }
  int py(double y) { return static_cast<int>(std::floor(A::pic_graph(*w_)->to_px_y(y))); }
  // Any pixel of the colour in the column between the two y values.
  bool column_has(int x, double y_from, double y_to, std::int32_t colour) {
    int a = py(y_from), b = py(y_to);
    if (a > b) std::swap(a, b);
    for (int y = std::max(0, a); y <= std::min(image().height() - 1, b); ++y) {
      if (test::pixel_colour(image(), x, y) == colour) return true;
    }
    return false;
  }

  std::uint32_t now_ = 1000;
  std::unique_ptr<frm_main> w_;
};

TEST_F(ChartTest, SweepDrawsTraceCursorAndErasesAhead) {
  // the sweep started at 1000 ms
  for (std::uint32_t t = 0; t <= 400; t += 50) plot_at(1000 + t, 0);
  EXPECT_TRUE(column_has(px(225), 0.45, 0.55, kBlack)) << "trace at mid-height";
  const double w = A::cursor_width(*w_);
  EXPECT_TRUE(column_has(px(400 + 2 * w), 0.1, 0.9, kRed)) << "cursor just ahead of the last sample";
  EXPECT_FALSE(column_has(px(700), 0.1, 0.9, kBlack));

  // the rest of the first sweep at the top, then a wrap and a second sweep at the bottom
  for (std::uint32_t t = 450; t <= 1050; t += 50) plot_at(1000 + t, 80);
  const int right_trace_x = px(800);
  EXPECT_TRUE(column_has(right_trace_x, 0.85, 0.95, kBlack));
  for (std::uint32_t t = 1100; t <= 1500; t += 50) plot_at(1000 + t, -80);
  // the second sweep starts at the left edge, with no line from the right edge to it
  EXPECT_TRUE(column_has(px(300), 0.05, 0.15, kBlack));
  EXPECT_FALSE(column_has(px(20), 0.2, 0.8, kBlack));
  // behind the cursor the old trace is erased, ahead of it the old trace is still there
  EXPECT_FALSE(column_has(px(225), 0.45, 0.55, kBlack));
  EXPECT_TRUE(column_has(right_trace_x, 0.85, 0.95, kBlack));
}

// The erase and the cursor are drawn only when their pixel columns move; the
// picture shown must be the one erasing and drawing the cursor at every sample
// gives: several samples a pixel, technical traces and dots, a pause, the
// clock going back, sweeps wrapping, and the span changed in the middle.
TEST_F(ChartTest, DrawingOnlyWhatMovedShowsThePictureOfDrawingEverySample) {
  auto run = [this](frm_main& w, bool every_sample) {
    A::upper(w) = 100;
    A::lower(w) = -100;
    now_ = 1000;
    double span = 2;
    A::main_set_seconds_per_screen(w, span);
    auto sample = [&](std::uint32_t t, double value) {
      now_ = t;
      A::trace(w).coil_power = static_cast<float>(0.75 + 0.5 * std::sin(t * 0.003));
      if (every_sample) A::forget_erased(w);
      A::main_plot_graph_sample(w, value);
    };
    std::uint32_t t = 1000;
    for (int i = 0; i < 2600; ++i) sample(t++, 90 * std::sin(i * 0.01));
    g_access_mode = 20;
    A::dots(w) = true;
    t += 300;  // a pause
    for (int i = 0; i < 1500; ++i) sample(t++, 60 * std::cos(i * 0.02));
    A::dots(w) = false;
    t -= 700;  // the clock went back
    for (int i = 0; i < 900; ++i) sample(t++, -50 + (i % 40));
    double longer = 5;
    A::main_set_seconds_per_screen(w, longer);
    for (int i = 0; i < 2000; ++i) sample(t++, 30 * std::sin(i * 0.05));
    g_access_mode = 0;
    QApplication::processEvents();
    return A::pic_graph(w)->grab().toImage();
  };
  const QImage moved_only = run(*w_, false);
  auto every = test::shown_window(0);
  const QImage every_sample = run(*every, true);
  ASSERT_EQ(moved_only.size(), every_sample.size());
  EXPECT_TRUE(moved_only == every_sample);
  // and it does show a cursor
  const QImage& pic = A::pic_graph(*w_)->picture();
  bool red = false;
  for (int x = 0; x < pic.width(); ++x) red = red || test::pixel_colour(pic, x, pic.height() / 2) == kRed;
  EXPECT_TRUE(red);
}

TEST_F(ChartTest, SampleNotBeyondErasedPositionIsPlottedWithoutCursor) {
  plot_at(1100, 0);
  plot_at(1200, 0);
  const double w = A::cursor_width(*w_);
  // a second sample at the same time draws no new cursor but is still plotted
  plot_at(1200, 50);
  EXPECT_TRUE(column_has(px(200), 0.5, 0.75, kBlack));
  EXPECT_TRUE(column_has(px(200 + 2 * w), 0.1, 0.9, kRed));
}

TEST_F(ChartTest, FarOutsideLimitsIsClippedNotOverflowed) {
  plot_at(1100, 0);
  plot_at(1200, 1e30);  // y = 32767
  EXPECT_TRUE(column_has(px(100), 0.5, 0.95, kBlack));
}

TEST_F(ChartTest, GridTicksFollowTheTimeSpan) {
  const std::pair<double, float> cases[] = {{2, 100},     {2.5, 1000},    {20, 1000},
                                            {120, 10000}, {7200, 600000}, {7201, 3600000}};
  for (const auto& [seconds, interval] : cases) {
    double s = seconds;
    A::main_set_seconds_per_screen(*w_, s);
    EXPECT_FLOAT_EQ(A::grid_interval(*w_), interval) << seconds;
    EXPECT_DOUBLE_EQ(A::pic_graph(*w_)->scale_width(), seconds * 1000);
  }
  EXPECT_EQ(tmi_get_text_setting("Settings", "Sec Per Screen", ""), "7201");
  double tiny = 0.05;
  A::main_set_seconds_per_screen(*w_, tiny);
  EXPECT_DOUBLE_EQ(A::pic_graph(*w_)->scale_width(), 7201000);

  double one = 1;
  A::main_set_seconds_per_screen(*w_, one);
  // ticks every 100 ms along the top edge
  EXPECT_TRUE(column_has(px(500), 0.999, 0.99, kBlack));
  EXPECT_FALSE(column_has(px(550), 0.999, 0.99, kBlack));
}

TEST_F(ChartTest, LimitBoxesRefuseTextAndEqualLimits) {
  A::guard(*w_) = false;
  A::txt_graph_limits(*w_)[1]->setText("-100");
  A::txt_graph_limits(*w_)[0]->setText("100");
  A::txt_graph_limits(*w_)[1]->setText("abc");
  EXPECT_EQ(A::back_color(A::txt_graph_limits(*w_)[1]), kRed);
  EXPECT_FLOAT_EQ(A::lower(*w_), -100);
  A::txt_graph_limits(*w_)[1]->setText("100");  // equal to the upper limit: refused, but the box is white
  EXPECT_EQ(A::back_color(A::txt_graph_limits(*w_)[1]), kWhite);
  EXPECT_FLOAT_EQ(A::lower(*w_), -100);
  A::txt_graph_limits(*w_)[1]->setText("-20");
  EXPECT_FLOAT_EQ(A::lower(*w_), -20);
  EXPECT_EQ(tmi_get_text_setting("Settings", "Graphing Limits", ""), "-20,100");
}

// A number a single cannot hold is refused as a text is: the box turns red, the
// limit stays, and only finite limits are stored.
TEST_F(ChartTest, LimitBoxesRefuseNumbersBeyondTheSinglesRange) {
  A::guard(*w_) = false;
  struct Case {
    int box;  // 0 upper, 1 lower
    const char* text;
    bool taken;
    const char* stored;
  };
  const Case cases[] = {
      {0, "1e39", false, "-100,100"},      {1, "-1e39", false, "-100,100"},
      {0, "3.4e38", true, "-100,3.4E+38"}, {1, "-3.4e38", true, "-3.4E+38,100"},
      {0, "inf", false, "-100,100"},       {1, "nan", false, "-100,100"},
      {0, "1e400", false, "-100,100"},     {1, "-Infinity", false, "-100,100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    A::txt_graph_limits(*w_)[0]->setText("100");
    A::txt_graph_limits(*w_)[1]->setText("-100");
    A::txt_graph_limits(*w_)[c.box]->setText(c.text);
    EXPECT_EQ(A::back_color(A::txt_graph_limits(*w_)[c.box]), c.taken ? kWhite : kRed);
    EXPECT_EQ(tmi_get_text_setting("Settings", "Graphing Limits", ""), c.stored);
    EXPECT_TRUE(std::isfinite(A::upper(*w_)) && std::isfinite(A::lower(*w_)));
  }
  // the chart still draws after a refused limit
  A::txt_graph_limits(*w_)[0]->setText("100");
  A::txt_graph_limits(*w_)[1]->setText("-100");
  A::txt_graph_limits(*w_)[0]->setText("1e39");
  A::txt_graph_limits(*w_)[1]->setText("-1e39");
  plot_at(1100, 50);
  plot_at(1200, 50);
  EXPECT_TRUE(column_has(px(150), 0.7, 0.8, kBlack)) << "50 of -100 to 100";
}

TEST_F(ChartTest, CtrlAndShiftClicksZoomTheRange) {
  struct Case {
    std::int16_t button, shift;
    const char* hi;
    const char* lo;
  };
  const Case cases[] = {
      {MOUSE_LEFT, SHIFT_CTRL, "200", "-200"},
      {MOUSE_RIGHT, SHIFT_CTRL, "50", "-50"},
      {MOUSE_LEFT, SHIFT_ALT, "100", "-100"},  // Alt below technician level does nothing
  };
  for (const auto& c : cases) {
    A::txt_graph_limits(*w_)[0]->setText("100");
    A::txt_graph_limits(*w_)[1]->setText("-100");
    A::pic_graph_mouse_down(*w_, c.button, c.shift, 0, 0);
    EXPECT_EQ(platform::from_qstring(A::txt_graph_limits(*w_)[0]->text()), c.hi);
    EXPECT_EQ(platform::from_qstring(A::txt_graph_limits(*w_)[1]->text()), c.lo);
  }
  A::txt_graph_limits(*w_)[0]->setText("130");
  A::txt_graph_limits(*w_)[1]->setText("-100");
  A::pic_graph_mouse_down(*w_, MOUSE_LEFT, SHIFT_SHIFT, 0, 0);  // 245 and -215 to the 1-2-5 series
  EXPECT_EQ(platform::from_qstring(A::txt_graph_limits(*w_)[0]->text()), "200");
  EXPECT_EQ(platform::from_qstring(A::txt_graph_limits(*w_)[1]->text()), "-200");
  EXPECT_FLOAT_EQ(A::upper(*w_), 200);
  EXPECT_FLOAT_EQ(A::lower(*w_), -200);
  EXPECT_FALSE(A::dots(*w_));
}

TEST_F(ChartTest, AltClickTogglesDotsAtTechnicianLevel) {
  g_access_mode = 20;
  A::pic_graph_mouse_down(*w_, MOUSE_LEFT, SHIFT_ALT, 0, 0);
  EXPECT_TRUE(A::dots(*w_));
  EXPECT_EQ(tmi_get_text_setting("Settings", "Graph-with-dots", ""), "True");
  g_access_mode = 0;
}

TEST_F(ChartTest, TechnicalTracesAtTechnicianLevel) {
  A::main_add_graph_trace(*w_, 0xFF0000, 0, 1.5f, 0, " W", "Coil Power", "Blue");
  EXPECT_EQ(A::legend(*w_), "Coil Power(0-1.5 W Blue),");
  A::trace(*w_).coil_power = 0.75f;  // half way up
  plot_at(1100, 80);
  plot_at(1200, 80);
  EXPECT_FALSE(column_has(px(150), 0.45, 0.55, 0xFF0000)) << "ordinary level draws no traces";
  g_access_mode = 20;
  plot_at(1300, 80);
  plot_at(1400, 80);
  EXPECT_TRUE(column_has(px(350), 0.45, 0.55, 0xFF0000));
  EXPECT_TRUE(column_has(px(350), 0.85, 0.95, kBlack));
  g_access_mode = 0;
}

TEST_F(ChartTest, CursorReadOut) {
  A::display_format(*w_) = "0.00";
  A::txt_graph_limits(*w_)[0]->setText("100");
  A::txt_graph_limits(*w_)[1]->setText("-100");
  A::pic_graph_mouse_move(*w_, 0, 0, 2500, 0.75);
  EXPECT_EQ(platform::from_qstring(A::lb_xy(*w_)->text()), "(2.5,50.00)");
}

}  // namespace
}  // namespace qor
