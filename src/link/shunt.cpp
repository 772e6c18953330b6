#include "link/shunt.h"

#include <array>
#include <string>
#include <vector>

#include "link/axo_commands.h"
#include "link/axo_rotor_power.h"
#include "link/families.h"
#include "link/inst_settings.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "shared/runtime.h"
#include "shared/timing.h"

namespace qor {
namespace {

constexpr int k_verify_attempts = 30;

bool ruvo_old_firmware() {
  std::string vr;
  return tmi_is_old_firmware(vr);
}

// "RCR" reply: the rotor's status words; the fifth word's low two bits are the
// shunt (3 positive, 1 negative, 0 or 2 off).
std::int32_t axo_rotor_shunt_state() {
  std::vector<std::int32_t> words;
  if (!axo_rotor_words(get_reply2(AXO_RCR, RS232_MIN_TIMEOUT), words) || words.size() < 5)
    return TMI_SHUNT_UNDETERMINED;
  switch (words[4] & 3) {
    case 3:
      return TMI_SHUNT_POS;
    case 1:
      return TMI_SHUNT_NEG;
    default:
      return TMI_SHUNT_NONE;
  }
}

// "AS": bit 0 on, bit 1 the positive side.
std::int32_t axo_shunt_state() {
  const std::int16_t bits = get_si16(AXO_AS, RS232_MIN_TIMEOUT);
  if ((bits & 1) == 0) return TMI_SHUNT_NONE;
  return (bits & 2) ? TMI_SHUNT_POS : TMI_SHUNT_NEG;
}

// "AS": bit 7 the positive and bit 6 the negative shunt, swapped on an inverted bridge.
std::int32_t lut_shunt_state() {
  const bool inverted = tmi_record().inverted_cal_flag;
  switch (get_si16(AXO_AS, RS232_MIN_TIMEOUT) & 192) {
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

// "AS": a signed number, 0 off; firmware too old to have it reads as off.
std::int32_t ruvo_shunt_state() {
  if (ruvo_old_firmware()) return TMI_SHUNT_NONE;
  double v = 0;
  if (!to_double(get_reply2(AXO_AS, RS232_MIN_TIMEOUT), v) || v == 0) return TMI_SHUNT_NONE;
  return v > 0 ? TMI_SHUNT_POS : TMI_SHUNT_NEG;
}

// "AS": the letter last switched to ("A" off, "C" negative, else positive).
std::int32_t k95p_shunt_state() {
  const std::string reply = get_reply2(AXO_AS, RS232_MIN_TIMEOUT);
  if (reply == "A") return TMI_SHUNT_NONE;
  return reply == "C" ? TMI_SHUNT_NEG : TMI_SHUNT_POS;
}

// One family's shunt. A family without a row has no shunt to switch and its
// state is undetermined.
struct ShuntRow {
  std::int32_t family;
  std::int32_t settle_ms;  // waited after a switch without pumping events
  // null: the family cannot report its state, which then reads as off
  std::int32_t (*state)();
  // the state after a switch to requested; null: taken to be the requested one
  std::int32_t (*after_switch)(std::int32_t requested);
};

const std::array<ShuntRow, 7> kShuntRows = {{
    {TM_TYPE_RUVO, 0, ruvo_shunt_state,
     [](std::int32_t requested) { return ruvo_old_firmware() ? tmi_get_shunt_state() : requested; }},
    {TM_TYPE_AXO, 100, axo_shunt_state, [](std::int32_t) { return axo_rotor_shunt_state(); }},
    {TM_TYPE_LUT, 50, lut_shunt_state, [](std::int32_t) { return tmi_get_shunt_state(); }},
    {TM_TYPE_FELK, 0, nullptr, nullptr},
    {TM_TYPE_OSPIR, 0, nullptr, nullptr},
    {TM_TYPE_K95, 0, nullptr, nullptr},
    {TM_TYPE_K95P, 0, k95p_shunt_state, [](std::int32_t) { return tmi_get_shunt_state(); }},
}};

const ShuntRow* shunt_row() { return tmi_family_row(kShuntRows, tmi_get_tm_type()); }

std::int32_t state_after_switch(std::int32_t requested) {
  const ShuntRow* row = shunt_row();
  if (!row) return TMI_SHUNT_UNDETERMINED;
  return row->after_switch ? row->after_switch(requested) : requested;
}

}  // namespace

void tmi_set_shunt(std::int32_t state) {
  const ShuntRow* row = shunt_row();
  if (!row) return;
  expect_ok(state == TMI_SHUNT_POS   ? AXO_AS_POS
            : state == TMI_SHUNT_NEG ? AXO_AS_NEG
                                     : AXO_AS_NONE,
            RS232_MIN_TIMEOUT, 3);
  if (row->settle_ms > 0) sleep_sliced(row->settle_ms, 0);
}

std::int32_t tmi_get_shunt_state() {
  const ShuntRow* row = shunt_row();
  if (!row) return TMI_SHUNT_UNDETERMINED;
  return row->state ? row->state() : TMI_SHUNT_NONE;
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
