#pragma once
// The calibration shunt: switching it in and out, reading the state back in
// each family's own way, and a switch repeated until the instrument follows.
#include <cstdint>

#include "link/calpoints.h"

namespace qor {

// Sends "ASA" (off), "ASB" (1401) or "ASC" (1402; any other code switches off),
// then waits for the bridge to settle (AXO 100 ms, LUT 50 ms) without pumping
// events. Nothing is sent for a code outside the families RUVO to K95+.
void tmi_set_shunt(std::int32_t state);
// The state from "AS" (TMI_SHUNT_NONE, _POS, _NEG or _UNDETERMINED); families
// without a read-back report none, unknown families undetermined.
std::int32_t tmi_get_shunt_state();
// Switches and reads back, at most 30 times; true when the last state read
// back equals state.
bool tmi_set_shunt_verified(std::int32_t state);

}  // namespace qor
