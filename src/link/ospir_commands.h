#pragma once
// The OSPIR instrument's own command vocabulary: its parameters "CA" to "CS"
// (other parameters than the AXO's of the same letters), its override words
// and its memory words "@A" to "@J". The tare "TR", temperature "TP" and
// maximum/minimum reset are AXO_ constants (link/axo_commands.h).

namespace qor {

// Parameters, 32-bit unless said.
inline constexpr char OSPIR_C[] = "C";    // the parameters "CA" to "CS", by letter
inline constexpr char OSPIR_CA[] = "CA";  // A/D zero
inline constexpr char OSPIR_CB[] = "CB";  // A/D positive gain
inline constexpr char OSPIR_CC[] = "CC";  // A/D negative gain
inline constexpr char OSPIR_CD[] = "CD";  // DAC positive gain
inline constexpr char OSPIR_CE[] = "CE";  // DAC negative gain
inline constexpr char OSPIR_CF[] = "CF";  // DAC zero
inline constexpr char OSPIR_CG[] = "CG";  // filter shift number
inline constexpr char OSPIR_CH[] = "CH";  // temperature at zero
inline constexpr char OSPIR_CI[] = "CI";  // zero temperature compensation
inline constexpr char OSPIR_CJ[] = "CJ";  // span temperature compensation
inline constexpr char OSPIR_CK[] = "CK";  // full scale, lbf-in
inline constexpr char OSPIR_CL[] = "CL";  // positive shunt
inline constexpr char OSPIR_CM[] = "CM";  // negative shunt
inline constexpr char OSPIR_CN[] = "CN";  // A/D minimum
inline constexpr char OSPIR_CO[] = "CO";  // A/D maximum
inline constexpr char OSPIR_CP[] = "CP";  // serial number, text
inline constexpr char OSPIR_CQ[] = "CQ";  // shaft, text
inline constexpr char OSPIR_CR[] = "CR";  // model, text
inline constexpr char OSPIR_CS[] = "CS";  // customer name, text (firmware above 201)

// Override, data and memory.
// override mask: 1 A/D, 2 DAC adjustment, 4 500 Hz (OSPIR_FAST_MASK), 8 A/D override
inline constexpr char OSPIR_RA[] = "RA";
inline constexpr char OSPIR_RB[] = "RB";    // override value
inline constexpr char OSPIR_RC[] = "RC";    // override noise
inline constexpr char OSPIR_DATA[] = "c";   // data word, 32-bit
inline constexpr char OSPIR_RAW[] = "aa";   // raw A/D word, 32-bit
inline constexpr char OSPIR_MXX[] = "MXX";  // maximum, raw
inline constexpr char OSPIR_MXN[] = "MXN";  // minimum, raw
inline constexpr char OSPIR_AT[] = "@";     // memory words "@A" to "@J", by letter, 32-bit
inline constexpr char OSPIR_AT_A[] = "@A";
inline constexpr char OSPIR_AT_B[] = "@B";
inline constexpr char OSPIR_AT_C[] = "@C";
inline constexpr char OSPIR_AT_D[] = "@D";
inline constexpr char OSPIR_AT_E[] = "@E";
inline constexpr char OSPIR_AT_F[] = "@F";
inline constexpr char OSPIR_AT_G[] = "@G";
inline constexpr char OSPIR_AT_H[] = "@H";
inline constexpr char OSPIR_AT_I[] = "@I";
inline constexpr char OSPIR_AT_J[] = "@J";

}  // namespace qor
