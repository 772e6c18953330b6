/*
 * Runs the technician's command terminal. Text typed in the input dialog is cut at "|", and each
 * piece is rewritten, sent to the instrument and turned into a result line; the joined lines go
 * back into the dialog as its comment. How a reply is to be decoded is settled while its command
 * is rewritten and is handed on to the formatting step. An accepted address change is passed on to
 * the rs232 code between two commands.
 */
#include "link/forms/terminal.h"

#include <array>

#include "link/axo_commands.h"
#include "link/rs232.h"
#include "shared/dialogs/user_input.h"
#include "shared/hexcodec.h"
#include "shared/runtime.h"
#include "shared/text.h"
#include "shared/timing.h"

namespace qor {

namespace {

constexpr double k_reply_timeout_ms = 1000;
constexpr std::size_t k_max_commands = 100;

}  // namespace

// Takes hi(, hl( and hf( in that order, the first occurrence of each, working on the text the
// previous one left: hf(hi(16)) becomes hf(0010) and then the digits of the single 10. A form
// without a closing bracket stays as typed.
std::string terminal_prepare_command(const std::string& command, TerminalDecode& decode) {
  static constexpr std::array<const char*, 3> forms = {"hi(", "hl(", "hf("};
  static constexpr std::array<TerminalDecode, 3> kinds = {TerminalDecode::int16, TerminalDecode::int32,
                                                          TerminalDecode::single};
  decode = TerminalDecode::none;
  std::string c = command;
  for (std::size_t k = 0; k < forms.size(); ++k) {
    const auto at = c.find(forms[k]);
    if (at == std::string::npos) continue;
    const auto close = c.find(')', at + 3);
    if (close == std::string::npos) continue;
    const std::string arg = c.substr(at + 3, close - at - 3);
    if (arg.empty()) {
      c.erase(at, close - at + 1);
    } else if (is_numeric(arg)) {
      const double v = cdbl(arg);
      // Only the form itself is replaced: with n = 16, hi gives 0010 and hl gives 00000010, and
      // the text around it is kept.
      const std::string hex = k == 0   ? hexstr_fixed(clng(v), 4)
                              : k == 1 ? hexstr_fixed(clng(v), 8)
                                       : hexstr_from_single(static_cast<float>(v));
      c.replace(at, close - at + 1, hex);
    } else {
      // The inner command replaces the whole string, so text before or after the form is not sent.
      c = arg;
      decode = kinds[k];
    }
  }
  return c;
}

std::string terminal_result_line(const std::string& command, const std::string& reply,
                                 TerminalDecode decode) {
  std::string line = "\"" + command + "\" -> \"" + reply + "\" LEN=" + std::to_string(reply.size());
  bool ok = true;
  std::string value;
  switch (decode) {
    case TerminalDecode::none:
      return line;
    case TerminalDecode::int16:
      value = int_text(hexstr_to_int16(reply, &ok));
      break;
    case TerminalDecode::int32:
      value = int_text(hexstr_to_long(reply, &ok));
      break;
    case TerminalDecode::single:
      value = general_text_single(hexstr_to_single(reply, &ok));
      break;
  }
  if (ok) line += " (==" + value + ")";
  return line;
}

std::string terminal_send(const std::string& input) {
  PieceArray commands(k_max_commands + 1);
  const std::int32_t n = split(input, "|", commands);
  std::string result;
  for (std::int32_t i = 0; i < n; ++i) {
    TerminalDecode decode = TerminalDecode::none;
    const std::string command = terminal_prepare_command(commands[static_cast<std::size_t>(i)], decode);
    const std::string reply = get_reply(command, k_reply_timeout_ms);
    if (i > 0) result += "\r\n";
    result += terminal_result_line(command, reply, decode);
    // The third character is the new address. It is set before the next command of the same input
    // goes out.
    if (command.size() == 3 && command.compare(0, 2, AXO_ID) == 0 && reply == AXO_OK) {
      rs232_set_id(command.substr(2));
      do_events_sleep(-1);
    }
  }
  return result;
}

void rs232_f7_send_message() {
  if (!user_input_lists("|", "Input Message", "", "Send Message", " ", "Send|Exit")) return;
  for (;;) {
    std::string input;
    user_input_get_value(0, input);
    // An empty input ends the terminal without sending anything.
    if (input.empty()) return;
    user_input_set_comment(0, terminal_send(input));
    if (!user_input_show_again()) return;
  }
}

}  // namespace qor
