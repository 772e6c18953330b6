/*
 * Keeps the program's single serial port and single chooser state, and uses them to find the
 * instrument. The first use of the chooser binds the port to the link and scans COM1 to COM32. The
 * search then takes the candidate families in turn, opening the port at the family's rate and
 * probing it, and shows the modal prompt after a pass in which none answered. Picks travel from
 * prompt to search through the settings: they are saved under the family word last tried, and
 * later opens read the port number back from there.
 */
#include "link/selcom.h"

#include <QCoreApplication>
#include <memory>

#include "link/connect.h"
#include "link/families.h"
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

// The control lives until the program ends, so it outlasts selcom_unload. Code that runs during
// the scan takes it from here, not from selcom_port, which would load the chooser.
platform::SerialPort& port_control() {
  static platform::SerialPort port;
  return port;
}

std::unique_ptr<SelcomChooser> g_chooser;
bool g_tmi_use_tcpip = false;
std::string g_command_line;

// Binds the port, scans the COM ports and fills both lists.
void load(SelcomChooser& f) {
  f.is_loading = true;
  platform::SerialPort& port = port_control();
  const std::int16_t remembered = port.port_number();
  rs232_bind(port, "");
  f.ports.clear();
  f.port_numbers.clear();
  int selection = 0;
  {
    // the machine's serial ports asked for once for all 32 numbers, and
    // forgotten after them whichever way the scan ends
    struct KeptDevices {
      platform::SerialPort& port;
      ~KeptDevices() { port.keep_device_list(false); }
    } kept{port};
    port.keep_device_list(true);
    for (std::int16_t n = 1; n <= 32; ++n) {
      if (!selcom_probe_comport(n)) continue;
      // The size before the push is the row this port is about to get: with COM1 and COM3 listed
      // and 3 remembered, the size is 1 at n = 3, so row 1 is selected. A remembered port that is
      // not listed leaves row 0.
      if (n == remembered) selection = static_cast<int>(f.port_numbers.size());
      f.ports.push_back("COM" + std::to_string(n));
      f.port_numbers.push_back(n);
    }
  }
  f.port_row = f.ports.empty() ? -1 : selection;
  // Each probe that runs sets its own number on the control, so the remembered one has to be put
  // back.
  port.set_port_number(remembered);
  // The row order matters to selcom_apply_id: 0 is "None", 1 is "*", 2 to 27 are "A" to "Z" and 28
  // to 53 are "a" to "z".
  f.ids = {"None", "*"};
  for (char c = 'A'; c <= 'Z'; ++c) f.ids.emplace_back(1, c);
  for (char c = 'a'; c <= 'z'; ++c) f.ids.emplace_back(1, c);
  f.id_row = -1;
  f.ip_shown = false;
  f.is_loading = false;
}

SelcomChooser& form() {
  if (!g_chooser) {
    // Stored before it is filled, because the scan inside load records its failures through
    // g_chooser, and a nested call of form must find it instead of starting a second load.
    g_chooser = std::make_unique<SelcomChooser>();
    load(*g_chooser);
  }
  return *g_chooser;
}

// The index of the entry with this text; -1 when none has it.
int find_entry(const std::vector<std::string>& list, const std::string& text) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == text) return static_cast<int>(i);
  return -1;
}

void on_retry() {
  SelcomChooser& f = form();
  selcom_apply_id();
  if (g_tmi_use_tcpip) {
    std::int32_t keep = TM_TYPE_KEEP;
    tmi_get_data_ini(keep, -1, 0, "", true, true);
  } else {
    // Saves the selected row even when the user picked nothing, so the preselected port becomes
    // the one the next attempt reads.
    const int row = f.port_row;
    if (row >= 0 && row < static_cast<int>(f.port_numbers.size())) {
      selcom_set_commport(f.port_numbers[static_cast<std::size_t>(row)]);
    }
  }
}

}  // namespace

SelcomChooser& selcom_chooser() { return form(); }

bool selcom_loaded() { return g_chooser != nullptr; }

void selcom_pick_port(int row) {
  SelcomChooser& f = form();
  f.port_row = row;
  if (f.is_loading || row < 0 || row >= static_cast<int>(f.port_numbers.size())) return;
  selcom_set_commport(f.port_numbers[static_cast<std::size_t>(row)]);
}

void selcom_pick_id(int row) {
  form().id_row = row;
  selcom_apply_id();
}

platform::SerialPort& selcom_port() {
  form();
  return port_control();
}

// Reads g_chooser directly, so that asking for the name never sets off a port scan;
// selcom_set_commport relies on the empty text to save nothing.
std::string selcom_comm_app_name() { return g_chooser ? g_chooser->comm_app_name : std::string(); }

std::string selcom_info_text() { return g_chooser ? g_chooser->info : std::string(); }

void selcom_set_commport(std::int16_t cmmprt) {
  const std::string app = selcom_comm_app_name();
  if (app.empty()) return;
  save_int16(app, ls::SEC_COMMUNICATIONS, ls::KEY_COM_PORT, cmmprt);
}

std::int16_t selcom_get_commport() {
  return get_int16_keep(selcom_comm_app_name(), ls::SEC_COMMUNICATIONS, ls::KEY_COM_PORT, 1, 1, 32);
}

std::string selcom_apply_id() {
  SelcomChooser& f = form();
  const int index = f.id_row;
  std::string address;
  // Row 0, no row (-1) or a hidden list all give an empty address, which deletes the family's
  // saved "ID" and clears the link's prefix.
  if (f.id_list_shown && index >= 1 && index < static_cast<int>(f.ids.size())) {
    address = index == 1 ? std::string("*") : f.ids[static_cast<std::size_t>(index)];
    if (!f.comm_app_name.empty()) save_setting(f.comm_app_name, ls::SEC_COMMUNICATIONS, ls::KEY_ID, address);
  } else if (!f.comm_app_name.empty()) {
    delete_setting(f.comm_app_name, ls::SEC_COMMUNICATIONS, ls::KEY_ID);
  }
  rs232_set_id(address);
  return address;
}

bool selcom_probe_comport(std::int16_t number) {
  // Returns before the port is touched, so with this switch load lists all 32 numbers.
  if (selcom_command_line().find("-nocommportscan") != std::string::npos) return true;
  platform::SerialPort& port = port_control();
  rs232_set_port_number(port, number);
  bool raised = false;
  // Only a failure of the control itself sets raised. Other error text from the open is dropped,
  // and the port is still listed.
  rs232_open_at_baud(port, 9600, &raised);
  rs232_close_if_open(port);
  // the scan tries every number: why one the user never chose failed is no concern of theirs
  if (raised && g_chooser) g_chooser->info = "Unable to open COM" + std::to_string(number);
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
  // False keeps the number already on the control for one open, then turns true, so that later
  // attempts through the same variable use the number saved for their family.
  if (override_commport) {
    rs232_set_port_number(port, selcom_get_commport());
  } else {
    override_commport = true;
  }
  return rs232_open(port, std::to_string(baud));
}

bool selcom_opened_and_talking(std::int32_t& ret_tm_type, const std::string& target_id,
                               bool& override_commport) {
  SelcomChooser& f = form();
  platform::SerialPort& port = port_control();
  std::vector<std::int32_t> candidates;
  // A valid type passed in limits every pass to that family; otherwise all are tried in probe
  // order. The list is built before the loop because ret_tm_type is overwritten by each attempt.
  if (tmi_is_valid_tm_type(ret_tm_type))
    candidates.push_back(ret_tm_type);
  else
    candidates.assign(TMI_PROBE_ORDER.begin(), TMI_PROBE_ORDER.end());
  for (;;) {
    for (const std::int32_t candidate : candidates) {
      ret_tm_type = candidate;
      // Must be set before the port is opened, since selcom_open_port looks up the saved COM
      // number under this word.
      f.comm_app_name = tmi_family_word(candidate);
      const std::int32_t baud = tmi_family_baud(candidate);
      const bool uses_address = tmi_family_uses_address(candidate);
      f.title = "Choose COM port for " + f.comm_app_name;
      f.id_list_shown = uses_address;
      const std::string err = selcom_open_port(port, baud, override_commport, tmi_tm_type_name(candidate));
      if (!err.empty()) {
        // a control that failed to open already reads "Unable to open COMn (why)"
        const std::string unable = "Unable to open " + rs232_port_name(port);
        // The prefix test avoids saying it twice: "Unable to open COM3 (why)" stays as it is,
        // while any other text is put after "Unable to open COM3:".
        f.info = err.rfind(unable, 0) == 0 ? err : unable + ":" + err;
        continue;
      }
      std::string addresses;
      if (uses_address) {
        // The saved address leads, then the caller's, then A, B and C; saved "F" with target "B"
        // gives "FBABC".
        addresses = get_setting(f.comm_app_name, ls::SEC_COMMUNICATIONS, ls::KEY_ID, "") + target_id + "ABC";
      }
      const std::string failure = tmi_probe(port, candidate, addresses);
      if (failure.empty()) return true;
      f.info = rs232_port_name(port) + ":\r\n" + failure + " w/ " + rs232_get_settings(port);
    }
    // a close request during the search: as Abort, without showing the window
    if (platform::leave_requested()) platform::end_program_now(0);
    selcom_show_modal();
  }
}

void selcom_show_modal() {
  SelcomChooser& f = form();
  platform::Prompt p;
  p.kind = platform::PromptKind::port_chooser;
  p.title = f.title;
  p.text = f.info;
  p.buttons = {"&Retry", "Abort"};
  p.items = f.ports;
  if (f.id_list_shown) p.values = f.ids;
  if (f.port_row >= 0 && f.port_row < static_cast<int>(f.ports.size()))
    p.default_text = f.ports[static_cast<std::size_t>(f.port_row)];
  const platform::PromptAnswer a = platform::ask(p);
  // values: the port entry and the address entry picked, either may be left empty.
  if (!a.values.empty() && !a.values[0].empty()) {
    const int row = find_entry(f.ports, a.values[0]);
    if (row >= 0) {
      f.port_row = row;
      selcom_set_commport(f.port_numbers[static_cast<std::size_t>(row)]);
    }
  }
  if (a.values.size() > 1 && !a.values[1].empty()) {
    const int row = find_entry(f.ids, a.values[1]);
    if (row >= 0) selcom_pick_id(row);
  }
  // The button counts along p.buttons: 0 is Retry, 1 is Abort. Any other answer closes the port
  // and returns, and the search then begins another pass.
  if (a.button == 1) platform::end_program_now(0);
  if (a.button == 0) {
    on_retry();
  } else {
    selcom_close();
  }
}

void selcom_close() { rs232_close_if_open(port_control()); }

// Drops the picks, the last failure and the family word as well; the next use of the chooser scans
// the ports again.
void selcom_unload() {
  selcom_close();
  g_chooser.reset();
}

void selcom_set_command_line(const std::string& text) { g_command_line = text; }

std::string selcom_command_line() {
  if (!g_command_line.empty()) return g_command_line;
  return platform::from_qstring(QCoreApplication::arguments().join(' '));
}

void tmi_set_use_tcpip(bool on) { g_tmi_use_tcpip = on; }

bool tmi_get_use_tcpip() { return g_tmi_use_tcpip; }

}  // namespace qor
