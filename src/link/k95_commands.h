#pragma once
// The K95 and K95+ instruments' own command vocabulary. Channel commands put
// the channel's digit after the mnemonic ("FS" "1"); the filter, unit, scale
// factors and data words they send as an AXO does are AXO_ constants
// (link/axo_commands.h).

namespace qor {

// Channels.
inline constexpr char K95_FS1[] = "FS1";  // channel 1 full scale, single
// linear range of a channel (+ digit + letter "C" or "E"), fraction of full scale
inline constexpr char K95_CC[] = "CC";
inline constexpr char K95_CF[] = "CF";      // type flags of a channel (+ digit), hexadecimal
inline constexpr char K95_TY[] = "TY";      // type of a channel (+ digit), text; "NONE" for none
inline constexpr char K95_DX[] = "DX";      // maximum of a channel (+ digit), single
inline constexpr char K95_DN[] = "DN";      // minimum of a channel (+ digit), single
inline constexpr char K95_CL1A[] = "CL1A";  // calibration step of channel 1; acknowledged within 30 s

// Tare and memory.
// sent before a filter write and before the maximum and minimum are read
inline constexpr char K95_T0[] = "T0";
inline constexpr char K95_T1[] = "T1";  // the maximum/minimum reset, then K95_KYF
inline constexpr char K95_KYF[] = "KYF";
inline constexpr char K95_AT[] = "@";  // record of an output (+ digit)
// scaling record of a channel (+ digit): plus and minus scaling (singles), zero offset (16-bit)
inline constexpr char K95_AT_A[] = "@A";
inline constexpr char K95_AT_B[] = "@B";  // record of a channel (+ digit)
inline constexpr char K95_MM[] = "mm";    // memory read: "mm" + 4-digit hexadecimal address

}  // namespace qor
