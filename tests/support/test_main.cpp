// Test main: offscreen windows by default (test discovery runs this at build
// time without ctest's environment), a QApplication, settings in memory, and
// an end-at-once that throws instead of exiting.
#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "platform/settings_store.h"
#include "support/prompt_script.h"

namespace {

class FreshPlatform : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    qor::platform::set_settings_backend(qor::platform::make_memory_settings_backend());
    qor::test::install_throwing_ender();
  }
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_LOGGING_RULES", "qt.qpa.*=false", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshPlatform);
  return RUN_ALL_TESTS();
}
