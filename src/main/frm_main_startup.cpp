// The main window's load handler: access level, separators, registration,
// splash, the repeated controls' captions and tooltips, the first contact
// with the instrument and the units menu, all while the window is hidden.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "link/axo_commands.h"
#include "link/connect.h"
#include "link/families.h"
#include "link/identify.h"
#include "link/inst_settings.h"
#include "link/rs232.h"
#include "main/access_entry.h"
#include "main/frm_main.h"
#include "main/settings_names.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/text_qt.h"
#include "shared/dialogs/layout.h"
#include "shared/dialogs/splash.h"
#include "shared/folders.h"
#include "shared/locale_switch.h"
#include "shared/runtime.h"

namespace qor {

namespace ms = main_settings;

namespace {

constexpr const char* kProgramName = "qor-axo";
constexpr const char* kSplashName = "QOR-AXO";
constexpr const char* kDescription = "The desktop interface to the AXO rotor/stator torque meters";

}  // namespace

void frm_main::form_load() {
  mode_load_and_check_version(kProgramName);
  i18n_force_us_format();
  register_app_path();

  hide();
  Timer1->stop();

  splash_show(kSplashName, kDescription, "qor-axo", "logo-qor", 0);

  setWindowTitle(platform::to_qstring(platform::program_name() + " v" + app_version()));
  control_event_guard = true;

  const char* const cmd_captions[6] = {"+CAL", "0CAL", "-CAL", "TARE", "CLEAR TARE", "Save Data"};
  for (int i = 0; i < 6; ++i) {
    set_caption(btn_cmd[i], cmd_captions[i]);
    btn_cmd[i]->setVisible(true);
  }
  ao_msg = AXO_AD;
  rs232_set_id("");

  // the rotor power frequency: 60 MHz clock, 512 ticks, in kHz
  const std::string power_khz = fixed_text(60000000.0 / 512 / 1000, 2);
  set_caption(techy.ui.btn_pwm[0], "Rate");
  set_tooltip(techy.ui.btn_pwm[0], std::string("Change Power Frequency ") +
                                       "by -1/-10/-20 counts Left-Click to decrease" +
                                       ",Right-Click to increase  Use Shift-key for larger steps");
  set_caption(techy.ui.btn_pwm[1], power_khz + " kHz");
  set_tooltip(techy.ui.btn_pwm[1], "Set Power frequency to " + power_khz + " kHz");
  set_caption(techy.ui.btn_pwm[2], "Duty");
  set_tooltip(techy.ui.btn_pwm[2], std::string("Change Duty Cycle by 1/10/20 counts ") +
                                       "Left-Click to decrease,Right-Click to increase " +
                                       "Use Shift-key for larger steps");
  set_caption(techy.ui.btn_pwm[3], "Duty=0");
  set_tooltip(techy.ui.btn_pwm[3], "Turn off rotor power");
  set_caption(techy.ui.btn_pwm[4], "Duty=Auto");
  set_tooltip(techy.ui.btn_pwm[4], "Toggle Auto-duty cycle");
  for (auto* b : techy.ui.btn_pwm) b->setVisible(true);
  set_tooltip(techy.ui.cb_preserve_duty, "Attempt to preserve the % duty cycle");

  fit_caption(techy.ui.btn_ofb[1], platform::from_qstring(techy.ui.btn_ofb[0]->text()) + "*10");
  set_tooltip(techy.ui.btn_ofb[0], std::string("Change RF Frequency by .05/.1/.2 MHz ") +
                                       "Left-Click to decrease,Right-Click to increase " +
                                       " Use Shift-key for larger steps");
  set_tooltip(techy.ui.btn_ofb[1], std::string("Change RF Frequency by .5/1/2 MHz ") +
                                       " Left-Click to decrease,Right-Click to increase " +
                                       " Use Shift-key for larger steps");
  for (auto* b : techy.ui.btn_ofb) b->setVisible(true);
  set_tooltip(techy.ui.btn_shift_zero, std::string("Change Zero by 1/5/10/20 %FS ") +
                                           "Left-Click to decrease,Right-Click to increase " +
                                           " Use Shift-key for larger steps");
  set_tooltip(techy.ui.btn_pwc, "Don't play with this!");

  for (auto* t : txt_graph_limits) t->setVisible(true);
  for (auto* item : mn_filter) item->setVisible(true);

  std::vector<QWidget*> tab_chain{txt_graph_limits[0], txt_graph_limits[1], txt_sec_per_screen};
  for (auto* b : btn_cmd) tab_chain.push_back(b);
  for (auto* b : techy.ui.btn_pwm) tab_chain.push_back(b);
  for (std::size_t i = 1; i < tab_chain.size(); ++i) QWidget::setTabOrder(tab_chain[i - 1], tab_chain[i]);

  for (auto* lamp : lb_limit_status) lamp->setVisible(true);
  pic_graph->setCursor(Qt::CrossCursor);

  platform::request_timer_resolution_1ms();
  mode_load();

  std::int32_t family = TM_TYPE_AXO;
  tmi_get_data_ini(family, -1, 0, "", true, true);

  // read once the instrument's own settings name is known, so the stored choice counts
  chart.set_dots(tmi_get_bool_setting(ms::SEC_SETTINGS, ms::KEY_GRAPH_WITH_DOTS, false));
  cb_dots->setChecked(chart.dots());

  main_build_units_menu();
  main_connect_command_handlers();

  QObject::connect(Timer1, &QTimer::timeout, this, [this] { timer1_timer(); });
  Timer1->setSingleShot(true);
  Timer1->setInterval(100);
  Timer1->start();
  show();
}

}  // namespace qor
