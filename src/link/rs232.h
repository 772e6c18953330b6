#pragma once
// The serial link: frames commands as ASCII lines, waits for the reply line
// with a time-out that grows with slower rates, and retries lost or garbled
// replies without limit (title notice, port reset, and every third failed
// pass the Abort/Retry/Skip dialog). Every exchange but the identification
// probe and the firmware-version query goes through get_reply.
//
// Wire format: [bus address] command LF out; the reply ends in CR, LF or
// CR LF (an LF right after a CR belongs to it however late it comes), and the
// link removes the line end. A reply beginning with "!" is the instrument's
// error report. On a closed port an exchange returns "!COMn Not Open!".
//
// A reply ends at its first line end. The instrument answers the commands
// it receives in order, one reply each or none, at no time it promises:
// every send stays owed until a line shows it answered or lost, and a line
// answers the first owed send that can give it. A command goes out only in
// step: no doubt, and nothing owed whose reply could be taken for its own.
// After a doubt (a failed pass, a port reset, a cut, garbled or unowed line,
// an exchange left with sends owed) a barrier goes first: "VR", whose reply
// is the version text read in step, or on a bus "ID", answered with the
// address letter, in turns; lines before its reply answer earlier sends. A
// command answered late waits longer on its later sends. While other
// addresses' sends are owed, the probe takes an address only when it
// answers its "ID" with its letter.
//
// Leaving, nothing is asked; barriers go out until one is answered, and the
// instrument is gone when no line ended for 2 s (10 s at most while it ends
// lines but answers no barrier) or its port failed; from then on every
// exchange returns at once.
//
// Time-outs are milliseconds; the wait is never shorter than
// 7,680,000 / baud + 10 ms, and a negative time-out (the program uses -149)
// asks for exactly that minimum.
//
// Exchanges are serialised by the busy flag: an exchange asked for by an
// event handler that the pumping of a waiting exchange runs is not made and
// returns empty text at once (the waiting exchange cannot go on before it
// returns).
#include <cstdint>
#include <functional>
#include <string>

namespace qor::platform {
class SerialPort;
}

namespace qor {

inline constexpr double RS232_MIN_TIMEOUT = -149;

// Port operations on a serial-port control.
bool rs232_is_open(platform::SerialPort& port);
void rs232_close(platform::SerialPort& port);
void rs232_close_if_open(platform::SerialPort& port);
std::string rs232_port_name(platform::SerialPort& port);  // "COM" and the number
std::string rs232_port_number_text(platform::SerialPort& port);
void rs232_set_port_number(platform::SerialPort& port, std::int16_t number);
std::string rs232_read_input(platform::SerialPort& port);
void rs232_write_output(platform::SerialPort& port, const std::string& text);
std::string rs232_get_settings(platform::SerialPort& port);
// Rates above 115200 go to the control as 9600 (forced later at open); sets
// the minimum wait and the last rate.
void rs232_set_settings(platform::SerialPort& port, const std::string& settings);
// Empty text, or the error message with CR LF "Error Code:" and the code.
// raised (when given) is set when the control itself failed to open.
std::string rs232_open_at_baud(platform::SerialPort& port, std::int32_t baud, bool* raised = nullptr);
// Empty text, or an error text ("Unable to open COMn" and the reason in
// brackets when the control fails).
std::string rs232_open(platform::SerialPort& port, const std::string& settings);
// The rate the port really runs at; 0 with code 8018 "Operation valid iff
// port is open" or 8021 "Could not read state of the port" in error.
std::int32_t rs232_get_actual_baud(platform::SerialPort& port, std::string* error = nullptr);
// Makes the port the link's port, then rs232_set_id(id).
void rs232_bind(platform::SerialPort& port, const std::string& id);

// The bound port (null before the first bind).
platform::SerialPort* rs232_port();

// While one lives, the command word it names is sent as it is but shown as
// "(not shown)" in the failure dialog and the title notice (a secret word).
class Rs232HiddenCommand {
 public:
  explicit Rs232HiddenCommand(std::string word);
  ~Rs232HiddenCommand();
  Rs232HiddenCommand(const Rs232HiddenCommand&) = delete;
  Rs232HiddenCommand& operator=(const Rs232HiddenCommand&) = delete;
};

// Link operations on the bound port.
void rs232_set_id(const std::string& id);
std::string rs232_get_id_prefix();
void rs232_send(const std::string& command);
bool rs232_poll_input(std::string& buffer);
bool rs232_ends_with_eol(const std::string& text);
// "ID" and one character answered "OK": the instrument has taken that bus
// address, which becomes the prefix.
bool rs232_is_address_change(const std::string& command, const std::string& reply);
// One send and its wait, once nothing owed to another command can still come.
std::string rs232_send_and_wait(const std::string& command, double timeout_ms);
std::string rs232_send_and_wait_line(const std::string& command, double timeout_ms);
// The identification probe's two sends of one command, each waiting its own
// time; the second reply raw. While a send to another line (an earlier bus
// address) was owed, a reply to either counts only when, once nothing else is
// owed, a third send of the command is answered within second_ms: that
// reply is the result (else what came of it, or empty).
std::string rs232_probe_exchange(const std::string& command, double first_ms, double second_ms);
std::string get_reply(const std::string& command, double timeout_ms);
std::string get_reply2(const std::string& command, double timeout_ms);
void rs232_reset_port();
// 1 Retry, 2 Skip (other answers count as Retry); Abort ends the program at once.
std::int32_t rs232_comm_failure_dialog(const std::string& command, const std::string& received,
                                       std::int32_t retries, double timeout_ms, const std::string& expecting);
std::int32_t rs232_get_baud();
std::int32_t rs232_get_wait_count();
std::int32_t rs232_get_min_timeout_ms();
std::string rs232_port_name_safe();
bool rs232_get_relaxed_cpu();
void rs232_toggle_relaxed_cpu();
void rs232_load_relaxed_cpu();

// The leaving flag: while set every wait and retry loop ends at once and
// get_reply returns empty text.
bool rs232_get_exit_flag();
void rs232_set_exit_flag(bool on);
bool rs232_is_busy();
// True when the last get_reply returned no reply: the port closed, the user
// skipped, the leaving flag, or the instrument gone.
bool rs232_last_reply_gave_up();
// Leaving, an exchange got no reply in three passes or the port failed: every
// later exchange of the shut-down returns at once (no wait, no retry, no
// dialog, no port reset).
bool rs232_instrument_gone();
// The leaving flag is set or the instrument is gone: no exchange gets a reply,
// so loops that wait or try again for one stop.
bool rs232_link_ended();
// Told of every get_reply as it returns: the line it was for (bus address and
// command), the reply and whether it gave up. One at a time (empty: none);
// the line model's judges record the exchanges a procedure makes with it.
using Rs232ExchangeWatcher =
    std::function<void(const std::string& line, const std::string& reply, bool gave_up)>;
void rs232_watch_exchanges(Rs232ExchangeWatcher watcher);

}  // namespace qor
