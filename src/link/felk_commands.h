#pragma once
// The FELK instrument's own command vocabulary. Values are hexadecimal text;
// channel commands put the channel's digit after the mnemonic ("CC" "1" "A").
// What it sends the same as an AXO (the model, filter, unit, display scaling,
// scale factors "SC", tare "TR", maximum/minimum "MX", data words) is an AXO_
// constant (link/axo_commands.h).

namespace qor {

// Identity and calibration.
inline constexpr char FELK_SE[] = "SE";      // serial number, text
inline constexpr char FELK_GN[] = "GN";      // gain, 16-bit
inline constexpr char FELK_CR[] = "CR";      // calibration resistor, ohm, text
inline constexpr char FELK_EN[] = "EN";      // channel configuration: "0001", "0002" or another
inline constexpr char FELK_FS1[] = "FS1";    // channel 1 full scale, lbf-in, single
inline constexpr char FELK_FS[] = "FS";      // full scale of a channel (+ digit), single
inline constexpr char FELK_CC[] = "CC";      // load values of a channel (+ digit + letter), single
inline constexpr char FELK_CC1A[] = "CC1A";  // channel 1 positive load value, single
inline constexpr char FELK_CC1B[] = "CC1B";  // channel 1 negative load value, single
inline constexpr char FELK_CC2A[] = "CC2A";
inline constexpr char FELK_CC2B[] = "CC2B";
inline constexpr char FELK_CF[] = "CF";  // of a channel (+ digit), text
inline constexpr char FELK_CF2[] = "CF2";
inline constexpr char FELK_OF[] = "OF";    // offset, 16-bit
inline constexpr char FELK_TC[] = "TC";    // temperature compensation record "ffss"
inline constexpr char FELK_MR[] = "MR";    // maximum/minimum reset
inline constexpr char FELK_DS1[] = "DS1";  // channel 1 display scaling, hexadecimal single
inline constexpr char FELK_XC1[] = "XC1";  // channel 1 data word, 16-bit hexadecimal

// Outputs and history.
inline constexpr char FELK_AC[] = "AC";         // analog output setup (+ digit), record "ssbb"
inline constexpr char FELK_AI[] = "AI";         // analog output calibration (+ digit), record
inline constexpr char FELK_AI_ADJUST[] = "Ai";  // analog output calibration (+ digit), "sssssss"
inline constexpr char FELK_AX[] = "AX";         // analog output record (+ digit), "sllssss"
inline constexpr char FELK_HS[] = "HS";         // history slot (+ digit), record
inline constexpr char FELK_HS0[] = "HS0";       // the first history slot

}  // namespace qor
