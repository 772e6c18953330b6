// qor-reset-reg: lists the settings sections the program family has stored for
// the user and deletes the ticked ones. The window's load does the starting
// (and ends the program when nothing is stored); unloading it ends the program.
#include <QApplication>
#include <clocale>

#include "platform/close_request.h"
#include "platform/prompts.h"
#include "reset_tool/frm_qor_reset_reg.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  app.setQuitOnLastWindowClosed(false);

  qor::frm_qor_reset_reg window;
  bool unloaded = false;
  window.on_unloaded = [&unloaded] {
    unloaded = true;
    QCoreApplication::quit();
  };
  window.form_load();
  // log-out, kill and Ctrl+C close the window like its close box
  qor::platform::install_close_request([&window] { window.close(); });
  int code = 0;
  // the load's event pumps may already have seen the window closed
  if (!unloaded) {
    window.show();
    code = app.exec();
  }
  qor::platform::remove_close_request();
  qor::platform::run_end_hooks();
  return code;
}
