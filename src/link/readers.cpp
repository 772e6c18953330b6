/*
 * Turns the instrument's text replies into typed values and sends settings that must be answered
 * with "OK". Most readers hand a decimal or a hexadecimal exchange loop a small function that
 * checks and decodes each reply; the loop asks again until that function accepts or the user or
 * the leaving flag ends it. The outcome then passes through one routine that substitutes the
 * give-up value and updates a shared flag and counter. The next typed read overwrites the flag, so
 * a caller must look at it before reading again. Writers append the value to the command text and
 * leave flag and counter alone.
 */
#include "link/readers.h"

#include <cstdlib>

#include "link/axo_commands.h"
#include "link/rs232.h"
#include "shared/hexcodec.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {
namespace {

constexpr char k_kind_f32[] = "32-bit floating point number";
constexpr char k_kind_f64[] = "64-bit floating point number";
constexpr char k_kind_long[] = "long number";
constexpr char k_kind_int[] = "integer number";
constexpr char k_kind_ok[] = "\"OK\"";
// Tries in one series before the failure dialog, for the writers whose caller passes no number of
// its own.
constexpr std::int16_t k_set_tries = 3;

bool g_last_read_gave_up = false;
// Only ever grows, so a give-up in the middle of a group of reads still shows after later reads
// have succeeded.
std::int64_t g_read_give_ups = 0;

// Every reader ends through here, so the flag always tells of the last read.
template <typename T>
T read_result(bool ok, T value, T give_up) {
  g_last_read_gave_up = !ok;
  if (!ok) ++g_read_give_ups;
  return ok ? value : give_up;
}

// The whole text one decimal integer within +-limit; the empty text is 0.
bool whole_integer(const std::string& reply, std::int32_t limit, std::int32_t& value) {
  std::int16_t next = 1;
  std::int32_t sign = 1;
  const std::int32_t v = parse_long(reply, next, sign);
  // next counts from 1 and must stand one past the last character: a reply of three characters
  // passes only with next at 4, so trailing text is refused.
  if (static_cast<std::size_t>(next) != reply.size() + 1) return false;
  // Widened to 64 bits first, because the absolute value of -2147483648 does not fit in 32. The
  // limit is symmetric, so that number is refused, as is -32768 under a limit of 32767.
  if (std::abs(static_cast<std::int64_t>(v)) > limit) return false;
  value = v;
  return true;
}

// The decimal readers' rule: port reset after every second bad reply, the
// failure dialog after every third; false when the user or the leaving flag
// gives up. accept() sees each reply and says whether it has the right form.
template <typename Accept>
bool decimal_exchange(const std::string& command, double timeout_ms, const std::string& kind, Accept accept) {
  // bad counts the refused replies of this call: resets fall on 2, 4, 6 and dialogs on 3, 6, so on
  // the sixth the port is reset before the user is asked. The leaving flag is looked at only after
  // a refused reply; a good one is still returned while the program is leaving.
  for (std::int32_t bad = 1;; ++bad) {
    const std::string reply = get_reply(command, timeout_ms);
    if (accept(reply)) return true;
    if (bad % 2 == 0) rs232_reset_port();
    if (bad % 3 == 0 && rs232_comm_failure_dialog(command, reply, bad, timeout_ms, kind) == 2) return false;
    if (rs232_get_exit_flag()) return false;
  }
}

// The hexadecimal readers' rule: the failure dialog after every bad reply.
// accept() also decodes, and a reply the codec cannot convert is bad.
template <typename Accept>
bool hex_exchange(const std::string& command, double timeout_ms, const std::string& kind, Accept accept) {
  for (std::int32_t bad = 1;; ++bad) {
    const std::string reply = get_reply(command, timeout_ms);
    // The order matters: empty or non-hexadecimal text is refused before accept() can pass it to
    // the codec.
    if (!reply.empty() && hexstr_is_hex(reply) && accept(reply)) return true;
    if (rs232_comm_failure_dialog(command, reply, bad, timeout_ms, kind) == 2) return false;
    if (rs232_get_exit_flag()) return false;
  }
}

bool digits_within(const std::string& reply, std::size_t low, std::size_t high) {
  return reply.size() >= low && reply.size() <= high;
}

// get_si32 that tells a give-up (Skip, leaving, or an empty reply, which a
// Skip inside the reply routine also gives) from a value read.
bool read_si32(const std::string& command, double timeout_ms, std::int32_t& value) {
  bool empty = false;
  value = 0;
  const bool ok = decimal_exchange(command, timeout_ms, k_kind_long, [&](const std::string& r) {
    empty = r.empty();
    return whole_integer(r, 2147483647, value);
  });
  // An empty reply satisfies whole_integer and so ends the loop without a repeat; here it is
  // turned into a give-up.
  return ok && !empty;
}

bool modify_bits(const std::string& command, std::int32_t mask, double timeout_ms, bool set) {
  std::int32_t value = 0;
  // A word that could not be read is left alone: writing the mask alone
  // would wipe the instrument's other flags.
  if (!read_si32(command, timeout_ms, value)) return false;
  // Only the mask's bits change: with word 5, setting mask 2 writes 7 and clearing mask 4 writes
  // 1. The new word goes out in decimal behind the same command that read it.
  const std::int32_t updated = set ? (value | mask) : (value & ~mask);
  return expect_ok(command + std::to_string(updated), timeout_ms, k_set_tries);
}

}  // namespace

std::string get_text(const std::string& command, double timeout_ms) {
  const std::string reply = get_reply(command, timeout_ms);
  // Asked once, with no check of form. On a give-up the caller still receives whatever text came
  // back.
  return read_result<std::string>(!rs232_last_reply_gave_up(), reply, reply);
}

std::string get_numeric(const std::string& command, double timeout_ms, const std::string& expected_kind) {
  std::string out = "0";
  const bool ok = decimal_exchange(command, timeout_ms, expected_kind, [&](const std::string& r) {
    if (!is_numeric(r)) return false;
    out = r;
    return true;
  });
  return read_result<std::string>(ok, out, "0");
}

float get_f32(const std::string& command, double timeout_ms) {
  // The give-up text "0" converts to 0, and get_numeric has already recorded the outcome.
  return static_cast<float>(cdbl(get_numeric(command, timeout_ms, k_kind_f32)));
}

double get_f64(const std::string& command, double timeout_ms) {
  return cdbl(get_numeric(command, timeout_ms, k_kind_f64));
}

std::int32_t get_si32(const std::string& command, double timeout_ms) {
  std::int32_t value = 0;
  const bool ok = read_si32(command, timeout_ms, value);
  return read_result<std::int32_t>(ok, value, 0);
}

bool get_f32_checked(const std::string& command, double timeout_ms, float& value) {
  value = 0;
  const bool ok = decimal_exchange(command, timeout_ms, k_kind_f32, [&](const std::string& r) {
    if (!is_numeric(r)) return false;
    value = static_cast<float>(cdbl(r));
    return true;
  });
  return read_result(ok, true, false);
}

bool get_si32_checked(const std::string& command, double timeout_ms, std::int32_t& value) {
  value = 0;
  std::int32_t v = 0;
  if (!decimal_exchange(command, timeout_ms, k_kind_long,
                        [&](const std::string& r) { return whole_integer(r, 2147483647, v); })) {
    return read_result(false, true, false);
  }
  value = v;
  return read_result(true, true, false);
}

std::int16_t get_si16(const std::string& command, double timeout_ms) {
  std::int32_t value = 0;
  bool empty = false;
  const bool ok = decimal_exchange(command, timeout_ms, k_kind_int, [&](const std::string& r) {
    empty = r.empty();
    // The limit keeps the value within 16 bits, so the cast below loses nothing.
    return whole_integer(r, 32767, value);
  });
  return read_result<std::int16_t>(ok && !empty, static_cast<std::int16_t>(value), 0);
}

float get_hex_float(const std::string& command, double timeout_ms) {
  float value = 0;
  const bool ok = hex_exchange(command, timeout_ms, "hex-float", [&](const std::string& r) {
    bool ok = true;
    value = hexstr_to_single(r, &ok);
    return r.size() == 8 && ok;
  });
  // value may still hold the decoding of a refused reply, so the give-up 0 is passed separately.
  return read_result<decltype(value)>(ok, value, 0);
}

std::int32_t get_hex_long32(const std::string& command, double timeout_ms, bool any_size) {
  std::int32_t value = 0;
  const bool ok = hex_exchange(command, timeout_ms, "hex-long32", [&](const std::string& r) {
    // any_size lifts only the length test; the codec must still accept the digits.
    if (!any_size && !digits_within(r, 1, 8)) return false;
    bool ok = true;
    value = hexstr_to_long(r, &ok);
    return ok;
  });
  return read_result<decltype(value)>(ok, value, 0);
}

std::int16_t get_hex_int16(const std::string& command, double timeout_ms, bool any_size) {
  std::int16_t value = 0;
  const bool ok = hex_exchange(command, timeout_ms, "hex-int16", [&](const std::string& r) {
    if (!any_size && !digits_within(r, 1, 4)) return false;
    bool ok = true;
    value = hexstr_to_int16(r, &ok);
    return ok;
  });
  return read_result<decltype(value)>(ok, value, 0);
}

std::int16_t get_hex_int(const std::string& command, double timeout_ms) {
  std::int16_t value = 0;
  const bool ok = hex_exchange(command, timeout_ms, "hex-int", [&](const std::string& r) {
    bool ok = true;
    value = hexstr_to_int16(r, &ok);
    return ok;
  });
  return read_result<decltype(value)>(ok, value, 0);
}

std::int16_t get_hex_int8(const std::string& command, double timeout_ms) {
  std::int16_t value = 0;
  const bool ok = hex_exchange(command, timeout_ms, "hex-int8", [&](const std::string& r) {
    // Two digits kept in 16 bits stay positive: "FF" gives 255, not -1.
    if (r.size() != 2) return false;
    bool ok = true;
    value = hexstr_to_int16(r, &ok);
    return ok;
  });
  return read_result<decltype(value)>(ok, value, 0);
}

std::string get_hexstr(const std::string& command, double timeout_ms) {
  // Has its own loop because hex_exchange refuses the empty reply, which is a valid answer here.
  for (std::int32_t bad = 1;; ++bad) {
    const std::string reply = get_reply(command, timeout_ms);
    // an exchange given up is no empty reply
    if (rs232_last_reply_gave_up()) return read_result<std::string>(false, {}, {});
    // An empty reply passes this test; lower-case digits do not and are asked again.
    if (reply.find_first_not_of("0123456789ABCDEF") == std::string::npos)
      return read_result<std::string>(true, reply, {});
    // Asked again without end before; now the user can Skip or Abort.
    if (bad % 3 == 0 && rs232_comm_failure_dialog(command, reply, bad, timeout_ms, "") == 2)
      return read_result<std::string>(false, {}, {});
    if (rs232_get_exit_flag()) return read_result<std::string>(false, {}, {});
  }
}

// The whole command is sent again on each try, so it may reach the instrument more than once and
// should carry a complete value, not a step. After the dialog, any answer but Skip starts a new
// series.
bool expect_ok(const std::string& command, double timeout_ms, std::int16_t tries) {
  for (;;) {
    std::string reply;
    for (std::int16_t t = 1; t <= tries; ++t) {
      reply = get_reply(command, timeout_ms);
      if (reply == AXO_OK) return true;
    }
    if (rs232_comm_failure_dialog(command, reply, tries + 1, timeout_ms, k_kind_ok) == 2) return false;
  }
}

bool set_hex_float(const std::string& command, float value, double timeout_ms, std::int16_t tries) {
  return expect_ok(command + hexstr_from_single(value), timeout_ms, tries);
}

bool set_hex(const std::string& command, std::int32_t value, std::int16_t digits) {
  // digits sets the width of the hexadecimal text and must match what the command expects.
  return expect_ok(command + hexstr_fixed(value, digits), RS232_MIN_TIMEOUT, k_set_tries);
}

bool set_bits(const std::string& command, std::int32_t mask, double timeout_ms) {
  return modify_bits(command, mask, timeout_ms, true);
}

bool clear_bits(const std::string& command, std::int32_t mask, double timeout_ms) {
  return modify_bits(command, mask, timeout_ms, false);
}

// set_bits and clear_bits do not change this: their read bypasses read_result, and they report
// failure by their own result.
bool last_read_gave_up() { return g_last_read_gave_up; }

std::int64_t read_give_ups() { return g_read_give_ups; }

}  // namespace qor
