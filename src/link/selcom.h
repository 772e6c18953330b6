#pragma once
// The port and address chooser: opens the remembered COM port at each
// candidate family's baud rate and probes the instrument at each candidate
// bus address; only while nothing answers is the chooser window shown.
#include <cstdint>
#include <string>
#include <vector>

namespace qor::platform {
class SerialPort;
}

namespace qor {

// Saves cmmprt as "COM Port" of the family being tried; nothing before the
// first attempt.
void selcom_set_commport(std::int16_t cmmprt);
// Opens the port and identifies the family; returns true with ret_tm_type set
// to the family that answered. Does not return while nothing answers.
bool selcom_opened_and_talking(std::int32_t& ret_tm_type, const std::string& target_id,
                               bool& override_commport);
void selcom_close();

// What the chooser shows and what is picked in it. The window that draws it
// (link/forms/frm_selcom.h) is the real port_chooser prompt and reports its
// clicks through selcom_pick_port and selcom_pick_id.
struct SelcomChooser {
  std::string title = "Choose COM Port";
  std::string comm_app_name;               // family word of the attempt
  std::vector<std::string> ports;          // "COM<n>" entries
  std::vector<std::int16_t> port_numbers;  // COM number behind each entry of ports
  std::vector<std::string> ids;            // "None", "*", "A" to "Z", "a" to "z"
  int port_row = -1;                       // the entry picked; -1 none
  int id_row = -1;
  bool id_list_shown = true;
  bool ip_shown = false;  // the "TCP/IP address" button
  std::string info;       // the last failure
  bool is_loading = false;
};

// The chooser, loaded on first use: the port bound, the COM ports scanned and
// both lists filled.
SelcomChooser& selcom_chooser();
bool selcom_loaded();
// A click on a port entry: saves its COM number as "COM Port".
void selcom_pick_port(int row);
// A click on an address entry: applies it as selcom_apply_id does.
void selcom_pick_id(int row);
// The program's serial-port control (the chooser loads on first use).
platform::SerialPort& selcom_port();
// Shows the chooser modally (Retry hides it; Abort ends the program at once).
void selcom_show_modal();
// Unloads the chooser (the port is closed).
void selcom_unload();
// The family word of the last attempt; empty before the first.
std::string selcom_comm_app_name();
// The last failure shown in the window.
std::string selcom_info_text();

// Used by the chooser window itself.
inline constexpr int selcom_result_retry = 1;  // the window's result codes
inline constexpr int selcom_result_abort = 2;
// The picked address ("*", a letter, or empty for "None"); saved as "ID" and
// made the link's prefix.
std::string selcom_apply_id();
// True when the port can be opened (or when the command line says not to scan);
// a port that cannot leaves "Unable to open COM" and its number, no reason, in
// the chooser's failure.
bool selcom_probe_comport(std::int16_t number);
// Empty text or the reason the port did not open at the baud rate.
std::string selcom_open_port(platform::SerialPort& port, std::int32_t baud, bool& override_commport,
                             const std::string& family_name);
// "COM Port" of the family being tried, 1 to 32, written back.
std::int16_t selcom_get_commport();

// The command line the port scan looks for "-nocommportscan" in; empty text
// (the default) uses the program's own.
void selcom_set_command_line(const std::string& text);
std::string selcom_command_line();

// The network flag of the hidden "TCP/IP address" button.
void tmi_set_use_tcpip(bool on);
bool tmi_get_use_tcpip();

}  // namespace qor
