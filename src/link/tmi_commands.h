#pragma once
// Commands every instrument family answers the same way; a family's own
// vocabulary is its own header (link/axo_commands.h).

namespace qor {

inline constexpr char TMI_VR[] = "VR";  // version text; the AXO's is "<prefix>i<io>m<main>r<rotor>"

}  // namespace qor
