#pragma once
// The RUVO instrument's own command vocabulary; what it sends the same as an AXO
// (the identity texts, filter, unit, display scaling, scale factors "SC", the
// data words "XC" and "DC", the maximum/minimum "MX") is an AXO_ constant
// (link/axo_commands.h). Letters after a group mnemonic select one member
// ("TC" + 'A' is "TCA").

namespace qor {

// Calibration.
// full scale, lbf-in, hexadecimal single; the probe's reply is 9 characters
inline constexpr char RUVO_CCA[] = "CCA";
inline constexpr char RUVO_CCB[] = "CCB";  // zero load value (left at 0), hexadecimal single
inline constexpr char RUVO_CCC[] = "CCC";  // positive load value, hexadecimal single
inline constexpr char RUVO_CCD[] = "CCD";  // negative load value, hexadecimal single
// pulse and tick counts A..F: A/B at zero, C/D at +load, E/F at -load, 32-bit
inline constexpr char RUVO_CI[] = "CI";
inline constexpr char RUVO_CIA[] = "CIA";  // ignored pulses at zero
inline constexpr char RUVO_CIB[] = "CIB";  // clock ticks at zero
inline constexpr char RUVO_CIC[] = "CIC";  // ignored pulses at +load
inline constexpr char RUVO_CID[] = "CID";  // clock ticks at +load
inline constexpr char RUVO_CIE[] = "CIE";  // ignored pulses at -load
inline constexpr char RUVO_CIF[] = "CIF";  // clock ticks at -load
inline constexpr char RUVO_CF[] = "CF";    // calibration flags, text
inline constexpr char RUVO_TZA[] = "TZA";  // zero counts; set "TZA" + counts
// identity items (work order, customer name, ...) separated by TM_RUVO_SP_DELIM
inline constexpr char RUVO_SP[] = "SP";

// Temperature compensation (group mnemonic takes a letter).
inline constexpr char RUVO_TC[] = "TC";  // compensation table A..P, hexadecimal singles
inline constexpr char RUVO_TCA[] = "TCA";
inline constexpr char RUVO_TCB[] = "TCB";
inline constexpr char RUVO_TCC[] = "TCC";
inline constexpr char RUVO_TCD[] = "TCD";
inline constexpr char RUVO_TCE[] = "TCE";
inline constexpr char RUVO_TCF[] = "TCF";
inline constexpr char RUVO_TCG[] = "TCG";
inline constexpr char RUVO_TCH[] = "TCH";
inline constexpr char RUVO_TCI[] = "TCI";
inline constexpr char RUVO_TCK[] = "TCK";
inline constexpr char RUVO_TCM[] = "TCM";
inline constexpr char RUVO_AD[] = "AD";  // temperature reading, "a,b,..."

// Outputs, data and history.
inline constexpr char RUVO_AA[] = "AA";  // analog output range, 16-bit: not 0 is 5 V
inline constexpr char RUVO_AI[] = "AI";  // user's analog output tweak A..E
inline constexpr char RUVO_AJ[] = "AJ";  // technician's analog output tweak A..E, 32-bit
inline constexpr char RUVO_PM[] = "PM";  // parameters A..D, 32-bit
inline constexpr char RUVO_RP[] = "RP";  // parameter dump, text
inline constexpr char RUVO_TV[] = "TV";  // tare raw count, 32-bit
inline constexpr char RUVO_X3[] = "X3";  // data word of firmware from 3, 32-bit hexadecimal
inline constexpr char RUVO_HS[] = "HS";  // history slot A.., text

}  // namespace qor
