#pragma once
// The OSPIR family's configuration check: the model, the A/D and DAC gains and
// zeros, the filter, the temperature compensation, the shunt shifts, the A/D
// limits and the identity numbers, as one flat list of lines, then the
// real-time conversion the instrument runs. Called by the configuration check
// run for an OSPIR instrument.
namespace qor {

void tcc_check_ospir();

// The installation's OSPIR model classes by bridge sensitivity at full scale,
// tried in order against the start of the model (case-sensitive).
struct OspirFsClass {
  const char* prefix;
  double lo;  // uV/V at full scale
  double hi;
};
inline constexpr int OSPIR_FS_CLASS_COUNT = 4;
const OspirFsClass* ospir_fs_classes();

}  // namespace qor
