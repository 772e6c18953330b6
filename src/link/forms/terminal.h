#pragma once
// The command terminal: the technician types instrument commands in the
// "Send Message" dialog and sees the raw replies. Several commands are
// separated by "|" (at most 100; the 100th holds the rest). Within a command
// hi(n), hl(n) and hf(n) with a decimal n become 4 or 8 hexadecimal digits of
// n as a 16-bit, 32-bit or single value; with a command inside, as hf(CEA),
// that command is sent alone and its reply decoded; hi() and the like vanish.
#include <string>

namespace qor {

void rs232_f7_send_message();

enum class TerminalDecode { none, int16, int32, single };

// The command with its hexadecimal forms applied, and how its reply is decoded.
std::string terminal_prepare_command(const std::string& command, TerminalDecode& decode);
// "\"<command>\" -> \"<reply>\" LEN=<n>", then " (==<value>)" when the reply
// decodes; a reply that is not hexadecimal is shown as it came.
std::string terminal_result_line(const std::string& command, const std::string& reply, TerminalDecode decode);
// Sends every command of the input and returns the result lines joined by CR LF.
std::string terminal_send(const std::string& input);

}  // namespace qor
