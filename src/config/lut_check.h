#pragma once
// The LUT family's configuration check: the identity block, then the torque
// channel with its temperature compensation, the speed and power channels (when
// the instrument has them), the three analog outputs, the eight digital I/O
// lines and the rotor power delivery, each judged into the check report.
// Called by the configuration check run for a LUT instrument.
#include <string>

namespace qor {

void tcc_check_lut();

// The installation's LUT model numbers, matched against the start of the model
// without its "VEMQ" (case-sensitive).
struct LutFsGroup {
  const char* prefixes_a;  // "|"-separated
  const char* prefixes_b;  // the same group at half the sensitivity
  double lo;               // uV/V at full scale
  double hi;
};
inline constexpr int LUT_FS_GROUP_COUNT = 3;
const LutFsGroup* lut_fs_groups();
extern const char* const LUT_MODEL_HALF_COUNTS;   // three characters: full-scale counts halved
extern const char* const LUT_MODEL_SMALL_ROTOR;   // five characters: shunt span and rotor power
extern const char* const LUT_MODEL_SPEED_OUTPUT;  // one character: analog outputs 2 and 3 drive speed
extern const char* const LUT_MODEL_FINE_TEETH;    // characters 4 and 5: a 200-tooth speed wheel

}  // namespace qor
