#include "link/shunt.h"

#include <string>
#include <vector>

#include "link/families.h"
#include "link/inst_settings.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "shared/hexcodec.h"
#include "shared/runtime.h"
#include "shared/timing.h"

namespace qor {
namespace {

constexpr int k_verify_attempts = 30;

bool switchable_family(std::int32_t family) { return family >= TM_TYPE_RUVO && family <= TM_TYPE_K95P; }

bool ruvo_old_firmware() {
  std::string vr;
  return tmi_is_old_firmware(vr);
}

// "RCR" reply: seven 16-bit words, each low byte first; the fifth word's low two
// bits are the shunt (3 positive, 1 negative, 0 or 2 off).
std::int32_t axo_rotor_shunt_state() {
  const std::string reply = get_reply2("RCR", RS232_MIN_TIMEOUT);
  if (reply.size() < 24 || !hexstr_is_hex(reply)) return TMI_SHUNT_UNDETERMINED;
  std::vector<std::string> words;
  hexstr_unpack("s7", hexstr_swap_words(reply), words);
  if (words.size() < 5) return TMI_SHUNT_UNDETERMINED;
  switch (static_cast<std::int32_t>(val(words[4])) & 3) {
    case 3:
      return TMI_SHUNT_POS;
    case 1:
      return TMI_SHUNT_NEG;
    default:
      return TMI_SHUNT_NONE;
  }
}

std::int32_t state_after_switch(std::int32_t requested) {
  switch (tmi_get_tm_type()) {
    case TM_TYPE_AXO:
      return axo_rotor_shunt_state();
    case TM_TYPE_LUT:
    case TM_TYPE_K95P:
      return tmi_get_shunt_state();
    case TM_TYPE_RUVO:
      return ruvo_old_firmware() ? tmi_get_shunt_state() : requested;
    case TM_TYPE_FELK:
    case TM_TYPE_OSPIR:
    case TM_TYPE_K95:
      return requested;  // these families cannot report it
    default:
      return TMI_SHUNT_UNDETERMINED;
  }
}

}  // namespace

void tmi_set_shunt(std::int32_t state) {
  const std::string letter = state == TMI_SHUNT_POS ? "B" : state == TMI_SHUNT_NEG ? "C" : "A";
  const std::int32_t family = tmi_get_tm_type();
  if (!switchable_family(family)) return;
  expect_ok("AS" + letter, RS232_MIN_TIMEOUT, 3);
  if (family == TM_TYPE_AXO) sleep_sliced(100, 0);
  if (family == TM_TYPE_LUT) sleep_sliced(50, 0);
}

std::int32_t tmi_get_shunt_state() {
  switch (tmi_get_tm_type()) {
    case TM_TYPE_AXO: {
      const std::int16_t bits = get_si16("AS", RS232_MIN_TIMEOUT);
      if ((bits & 1) == 0) return TMI_SHUNT_NONE;
      return (bits & 2) ? TMI_SHUNT_POS : TMI_SHUNT_NEG;
    }
    case TM_TYPE_LUT: {
      // bit 7 the positive and bit 6 the negative shunt, swapped on an inverted bridge
      const bool inverted = tmi_record().inverted_cal_flag;
      switch (get_si16("AS", RS232_MIN_TIMEOUT) & 192) {
        case 0:
          return TMI_SHUNT_NONE;
        case 128:
          return inverted ? TMI_SHUNT_NEG : TMI_SHUNT_POS;
        case 64:
          return inverted ? TMI_SHUNT_POS : TMI_SHUNT_NEG;
        default:
          return TMI_SHUNT_UNDETERMINED;
      }
    }
    case TM_TYPE_RUVO: {
      if (ruvo_old_firmware()) return TMI_SHUNT_NONE;
      double v = 0;
      if (!to_double(get_reply2("AS", RS232_MIN_TIMEOUT), v) || v == 0) return TMI_SHUNT_NONE;
      return v > 0 ? TMI_SHUNT_POS : TMI_SHUNT_NEG;
    }
    case TM_TYPE_K95P: {
      const std::string reply = get_reply2("AS", RS232_MIN_TIMEOUT);
      if (reply == "A") return TMI_SHUNT_NONE;
      return reply == "C" ? TMI_SHUNT_NEG : TMI_SHUNT_POS;
    }
    case TM_TYPE_FELK:
    case TM_TYPE_OSPIR:
    case TM_TYPE_K95:
      return TMI_SHUNT_NONE;
    default:
      return TMI_SHUNT_UNDETERMINED;
  }
}

bool tmi_set_shunt_verified(std::int32_t state) {
  for (int attempt = 0; attempt < k_verify_attempts; ++attempt) {
    tmi_set_shunt(state);
    if (state_after_switch(state) == state) return true;
    if (rs232_link_ended()) return false;
  }
  return false;
}

}  // namespace qor
