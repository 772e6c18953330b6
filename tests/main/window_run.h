#pragma once
// The main window run in this process as the program runs it: its load
// handler finds and identifies the instrument, Save Data is pressed once the
// loop samples (its preparation would drop an earlier click), and SIGTERM
// comes once lines were logged and a reading is shown, whatever the load.
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <string>

#include "frm_main_access.h"
#include "main/datalog.h"
#include "main/frm_main.h"
#include "platform/close_request.h"
#include "platform/text_qt.h"
#include "shared/dialogs/splash.h"
#include "shared/runtime.h"
#include "support/prompt_script.h"

namespace qor::test {

struct WindowRun {
  bool left = false;      // the window went through its shut-down and unloaded
  std::string shown;      // lb_data when SIGTERM was raised
  std::string log_file;   // the data file being written then
  std::string id_prefix;  // the link's bus address after the load handler
  std::int32_t baud = 0;  // the link's rate after the load handler
};

inline WindowRun run_window_until_logged(std::int32_t lines, int limit_ms = 20000) {
  WindowRun run;
  splash_set_command_line("-nologo");
  {
    frm_main w;
    QEventLoop loop;
    w.on_unloaded = [&] {
      run.left = true;
      loop.quit();
    };
    platform::install_close_request([&w] { w.main_close_request(); });
    PromptScript none;  // nothing may ask the user
    w.form_load();
    run.id_prefix = rs232_get_id_prefix();
    run.baud = rs232_get_baud();
    auto* step = new QTimer(&w);
    bool clicked = false;
    QObject::connect(step, &QTimer::timeout, [&] {
      if (!clicked && frm_main_test_access::in_loopy_flag(w) &&
          frm_main_test_access::posted_command(w) == 0) {
        clicked = true;
        frm_main_test_access::btn_cmd(w)[5]->click();
      } else if (clicked && dtdr_saving() && dtdr_lines_written() > lines &&
                 is_numeric(platform::from_qstring(frm_main_test_access::lb_data(w)->text()))) {
        step->stop();
        run.shown = platform::from_qstring(frm_main_test_access::lb_data(w)->text());
        run.log_file = dtdr_file_name();
        ::raise(SIGTERM);
      }
    });
    step->start(10);
    QTimer::singleShot(limit_ms, &loop, [&] { loop.quit(); });
    loop.exec();
    platform::remove_close_request();
  }
  splash_set_command_line("");
  return run;
}

}  // namespace qor::test
