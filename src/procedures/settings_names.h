#pragma once
// Settings names of the operator procedures. Names that other subsystems
// store too come from shared/settings_names.h.
#include "shared/settings_names.h"

namespace qor::procedures_settings {

// The noise tests' run count and seconds per run, read when the caller passes none.
inline constexpr char APP_RI_VIDO[] = "qor-ri-vido";
using settings_names::SEC_SETTINGS;
inline constexpr char KEY_NOISE_TEST_REPS[] = "Noise-Test-Reps";
inline constexpr char KEY_NOISE_TEST_TIME[] = "Noise-Test-Time";

}  // namespace qor::procedures_settings
