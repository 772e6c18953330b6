#include "link/selcom.h"

#include <QCoreApplication>
#include <QListWidget>
#include <memory>

#include "link/families.h"
#include "link/frm_selcom.h"
#include "link/identify.h"
#include "link/rs232.h"
#include "link/settings_names.h"
#include "platform/open_modals.h"
#include "platform/prompts.h"
#include "platform/serial_port.h"
#include "platform/text_qt.h"
#include "shared/settings.h"

namespace qor {
namespace {

namespace ls = link_settings;

platform::SerialPort& port_control() {
  static platform::SerialPort port;
  return port;
}

std::unique_ptr<frm_selcom> g_form;
bool g_tmi_use_tcpip = false;
std::string g_command_line;

platform::PromptAnswer show_real_window(const platform::Prompt&) {
  frm_selcom& f = *g_form;
  int r = 0;
  {
    // leaving the program is its Abort: nothing was found to shut down
    const platform::OpenModal open([&f] { f.done(selcom_result_abort); });
    r = f.exec();
  }
  platform::PromptAnswer a;
  a.button = r == selcom_result_retry ? 0 : r == selcom_result_abort ? 1 : -1;
  a.accepted = a.button == 0;
  if (QListWidgetItem* item = f.ls_comport->currentItem())
    a.values.push_back(platform::from_qstring(item->text()));
  else
    a.values.emplace_back();
  if (QListWidgetItem* item = f.ls_id->currentItem())
    a.values.push_back(platform::from_qstring(item->text()));
  return a;
}

frm_selcom& form() {
  if (!g_form) {
    g_form = std::make_unique<frm_selcom>(port_control());
    platform::set_real_prompt(platform::PromptKind::port_chooser, show_real_window);
    g_form->load();
  }
  return *g_form;
}

std::vector<std::string> list_texts(const QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(platform::from_qstring(list->item(i)->text()));
  return out;
}

// Selects the entry with this text, as a click on it would.
bool pick(QListWidget* list, const std::string& text) {
  const auto found = list->findItems(platform::to_qstring(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (found.isEmpty()) return false;
  list->setCurrentItem(found.front());
  return true;
}

void on_retry() {
  frm_selcom& f = form();
  selcom_apply_id();
  if (g_tmi_use_tcpip) {
    std::int32_t keep = TM_TYPE_KEEP;
    tmi_get_data_ini(keep, -1, 0, "", true, true);
  } else {
    const int row = f.ls_comport->currentRow();
    if (row >= 0 && row < static_cast<int>(f.port_numbers.size())) {
      selcom_set_commport(f.port_numbers[static_cast<std::size_t>(row)]);
    }
  }
  f.hide();
}

}  // namespace

frm_selcom* selcom_form() { return g_form.get(); }

platform::SerialPort& selcom_port() {
  form();
  return port_control();
}

std::string selcom_comm_app_name() { return g_form ? g_form->comm_app_name : std::string(); }

std::string selcom_info_text() { return g_form ? g_form->info() : std::string(); }

void selcom_set_commport(std::int16_t cmmprt) {
  const std::string app = selcom_comm_app_name();
  if (app.empty()) return;
  save_int16(app, ls::SEC_COMMUNICATIONS, ls::KEY_COM_PORT, cmmprt);
}

std::int16_t selcom_get_commport() {
  return get_int16_keep(selcom_comm_app_name(), ls::SEC_COMMUNICATIONS, ls::KEY_COM_PORT, 1, 1, 32);
}

std::string selcom_apply_id() {
  frm_selcom& f = form();
  const int index = f.ls_id->currentRow();
  std::string address;
  if (f.id_list_shown() && index >= 1) {
    address = index == 1 ? std::string("*") : platform::from_qstring(f.ls_id->item(index)->text());
    if (!f.comm_app_name.empty()) save_setting(f.comm_app_name, ls::SEC_COMMUNICATIONS, ls::KEY_ID, address);
  } else if (!f.comm_app_name.empty()) {
    delete_setting(f.comm_app_name, ls::SEC_COMMUNICATIONS, ls::KEY_ID);
  }
  rs232_set_id(address);
  return address;
}

bool selcom_probe_comport(std::int16_t number) {
  if (selcom_command_line().find("-nocommportscan") != std::string::npos) return true;
  platform::SerialPort& port = port_control();
  rs232_set_port_number(port, number);
  bool raised = false;
  rs232_open_at_baud(port, 9600, &raised);
  rs232_close_if_open(port);
  if (raised && g_form) {
    g_form->set_info("Unable to open COM" + std::to_string(number) + " (" + port.last_error() + ")");
  }
  return !raised;
}

std::string selcom_open_port(platform::SerialPort& port, std::int32_t baud, bool& override_commport,
                             [[maybe_unused]] const std::string& family_name) {
  rs232_close_if_open(port);
  if (baud <= 0) return "Baudrate (" + std::to_string(baud) + ") < 0";
  port.set_rts_enable(true);
  port.set_dtr_enable(true);
  port.set_parity_replace("?");
  port.set_handshaking_none();
  port.set_null_discard(false);
  if (override_commport) {
    rs232_set_port_number(port, selcom_get_commport());
  } else {
    override_commport = true;
  }
  // rs232_open reports a control that fails to open as "Unable to open COMn".
  return rs232_open(port, std::to_string(baud));
}

bool selcom_opened_and_talking(std::int32_t& ret_tm_type, const std::string& target_id,
                               bool& override_commport) {
  frm_selcom& f = form();
  std::vector<std::int32_t> candidates;
  if (tmi_is_valid_tm_type(ret_tm_type))
    candidates.push_back(ret_tm_type);
  else
    candidates.assign(TMI_PROBE_ORDER.begin(), TMI_PROBE_ORDER.end());
  for (;;) {
    for (const std::int32_t candidate : candidates) {
      ret_tm_type = candidate;
      f.comm_app_name = tmi_family_word(candidate);
      const std::int32_t baud = tmi_family_baud(candidate);
      const bool uses_address = tmi_family_uses_address(candidate);
      f.setWindowTitle(platform::to_qstring("Choose COM port for " + f.comm_app_name));
      f.show_id_list(uses_address);
      const std::string err =
          selcom_open_port(f.MSComm1, baud, override_commport, tmi_tm_type_name(candidate));
      if (!err.empty()) {
        f.set_info("Unable to open COM" + rs232_port_number_text(f.MSComm1) + ":" + err);
        continue;
      }
      std::string addresses;
      if (uses_address) {
        addresses = get_setting(f.comm_app_name, ls::SEC_COMMUNICATIONS, ls::KEY_ID, "") + target_id + "ABC";
      }
      const std::string failure = tmi_probe(f.MSComm1, candidate, addresses);
      if (failure.empty()) return true;
      f.set_info(rs232_port_name(f.MSComm1) + ":\r\n" + failure + " w/ " + rs232_get_settings(f.MSComm1));
    }
    // a close request during the search: as Abort, without showing the window
    if (platform::leave_requested()) platform::end_program_now(0);
    selcom_show_modal();
  }
}

void selcom_show_modal() {
  frm_selcom& f = form();
  platform::Prompt p;
  p.kind = platform::PromptKind::port_chooser;
  p.title = platform::from_qstring(f.windowTitle());
  p.text = f.info();
  p.buttons = {"&Retry", "Abort"};
  p.items = list_texts(f.ls_comport);
  if (f.id_list_shown()) p.values = list_texts(f.ls_id);
  if (QListWidgetItem* item = f.ls_comport->currentItem())
    p.default_text = platform::from_qstring(item->text());
  const platform::PromptAnswer a = platform::ask(p);
  // values: the port entry and the address entry picked, either may be left empty.
  if (!a.values.empty() && !a.values[0].empty() && pick(f.ls_comport, a.values[0])) {
    const int row = f.ls_comport->currentRow();
    selcom_set_commport(f.port_numbers[static_cast<std::size_t>(row)]);
  }
  if (a.values.size() > 1 && !a.values[1].empty() && pick(f.ls_id, a.values[1])) selcom_apply_id();
  if (a.button == 1) platform::end_program_now(0);
  if (a.button == 0) {
    on_retry();
  } else {
    selcom_close();
  }
}

void selcom_close() { rs232_close_if_open(port_control()); }

void selcom_unload() {
  selcom_close();
  g_form.reset();
}

void selcom_set_command_line(const std::string& text) { g_command_line = text; }

std::string selcom_command_line() {
  if (!g_command_line.empty()) return g_command_line;
  return platform::from_qstring(QCoreApplication::arguments().join(' '));
}

void tmi_set_use_tcpip(bool on) { g_tmi_use_tcpip = on; }

bool tmi_get_use_tcpip() { return g_tmi_use_tcpip; }

}  // namespace qor
