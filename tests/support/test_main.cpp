// Test main: offscreen windows by default (test discovery runs this at build
// time without ctest's environment), a QApplication, settings in memory, and
// an end-at-once that throws instead of exiting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "platform/open_modals.h"
#include "platform/settings_store.h"
#include "support/prompt_script.h"

namespace {

class FreshPlatform : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    qor::platform::set_settings_backend(qor::platform::make_memory_settings_backend());
    qor::test::install_throwing_ender();
    qor::platform::clear_leave_request();
  }
};

// A modal window that nothing answers would block the test until ctest's
// time-out; after 30 s in the same modal window the test program ends with
// the window's texts instead.
void arm_modal_watchdog() {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [] {
    static QWidget* seen = nullptr;
    static int seconds = 0;
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal != seen) {
      seen = modal;
      seconds = 0;
      return;
    }
    if (++seconds < 30) return;
    std::fprintf(stderr, "test blocked in an unanswered modal window \"%s\":\n",
                 modal->windowTitle().toLocal8Bit().constData());
    for (QLabel* l : modal->findChildren<QLabel*>())
      std::fprintf(stderr, "  %s\n", l->text().toLocal8Bit().constData());
    for (QTextEdit* t : modal->findChildren<QTextEdit*>()) {
      std::fprintf(stderr, "  %s\n", t->toPlainText().toLocal8Bit().constData());
    }
    std::fflush(stderr);
    std::_Exit(3);
  });
  timer->start(1000);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_LOGGING_RULES", "qt.qpa.*=false", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshPlatform);
  arm_modal_watchdog();
  return RUN_ALL_TESTS();
}
