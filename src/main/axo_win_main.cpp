// axo_win: the main program. The main window's load handler does the start-up;
// the window's shut-down sequence unloads it, which ends the program.
// Options anywhere on the command line: -nologo, -nonewversioncheck,
// -nocommportscan (each read by the module it concerns).
#include <QApplication>
#include <clocale>

#include "link/forms/frm_selcom.h"
#include "main/frm_main.h"
#include "platform/close_request.h"
#include "platform/prompts.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // the program's number text never follows the process locale
  std::setlocale(LC_NUMERIC, "C");
  app.setQuitOnLastWindowClosed(false);

  // the link asks for its port chooser through the prompts seam
  qor::selcom_register_window();
  qor::frm_main window;
  window.on_unloaded = [] { QCoreApplication::quit(); };
  // log-out, kill and Ctrl+C go the way of closing the window
  qor::platform::install_close_request([&window] { window.main_close_request(); });
  window.form_load();
  const int code = app.exec();
  qor::platform::remove_close_request();
  qor::platform::run_end_hooks();
  return code;
}
