/*
 * Turns the replies about rotor status, power and coils into numbers. axo_rotor_words and
 * axo_coil_counts work on reply text alone and send nothing, so a caller may hand them a reply it
 * fetched itself. The axo_read_ functions make the exchange and return the result, and no state is
 * kept between calls.
 */
#include "link/axo_rotor_power.h"

#include "link/axo_commands.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "shared/hexcodec.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

namespace {

constexpr double kMin = RS232_MIN_TIMEOUT;

}  // namespace

bool axo_rotor_words(const std::string& reply, std::vector<std::int32_t>& words) {
  words.clear();
  if (reply.size() <= 23 || !hexstr_is_hex(reply)) return false;
  std::vector<std::string> texts;
  // Each word is four digits, so a 24-digit reply gives the format "s6". The bytes are swapped
  // first because each word arrives low byte first.
  hexstr_unpack("s" + int_text(static_cast<std::int64_t>(reply.size() / 4)), hexstr_swap_words(reply), texts);
  for (const std::string& t : texts) words.push_back(clng(cdbl(t)));
  return true;
}

std::vector<std::int32_t> axo_read_rotor_config() {
  std::vector<std::int32_t> words;
  axo_rotor_words(get_reply(AXO_RCR, kMin), words);
  return words;
}

std::int32_t axo_read_power_rate(AxoWidth width) {
  return width == AxoWidth::bits16 ? get_si16(AXO_PR, kMin) : get_si32(AXO_PR, kMin);
}

AxoPowerDrive axo_read_power_drive(AxoWidth width) {
  AxoPowerDrive d;
  d.rate = axo_read_power_rate(width);
  d.duty = width == AxoWidth::bits16 ? get_si16(AXO_PD, kMin) : get_si32(AXO_PD, kMin);
  return d;
}

// A rate of 3000 ticks gives 60000000 / 3000000 = 20 kHz.
double axo_power_khz(double rate_ticks) { return 60000000.0 / (rate_ticks * 1000.0); }

AxoPowerCoefficients axo_read_power_coefficients() {
  AxoPowerCoefficients c;
  c.a = get_si32(AXO_PWA, kMin);
  c.b = get_si32(AXO_PWB, kMin);
  return c;
}

std::optional<std::array<std::int16_t, 3>> AxoCoilCounts::all() const {
  if (pieces != 3 || !counts[0] || !counts[1] || !counts[2]) return std::nullopt;
  return std::array<std::int16_t, 3>{*counts[0], *counts[1], *counts[2]};
}

AxoCoilCounts axo_coil_counts(const std::string& reply) {
  AxoCoilCounts c;
  PieceArray parts(4);
  c.pieces = split(reply, ",", parts);
  for (std::size_t i = 0; i < c.counts.size() && i < static_cast<std::size_t>(c.pieces); ++i) {
    std::int16_t value = 0;
    std::int16_t next = 0;
    if (!parts[i].empty() && parse_int16_all(parts[i], value, next)) c.counts[i] = value;
  }
  if (c.pieces >= 2 && !parts[1].empty()) {
    std::int16_t next = 1;
    std::int32_t sign = 1;
    const std::int32_t value = parse_long(parts[1], next, sign);
    // next is a position counted from 1, so the piece was used up only when next lies past its
    // size: "24000" must bring it to 6. An empty piece would pass this test at once, hence the
    // check for it above.
    if (static_cast<std::size_t>(next) > parts[1].size()) c.supply_32 = value;
  }
  return c;
}

}  // namespace qor
