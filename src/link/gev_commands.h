#pragma once
// The GEV instrument's command vocabulary, as far as the program talks to it.

namespace qor {

// Identity.
inline constexpr char GEV_V[] = "v";  // version text, beginning "Marsk"

}  // namespace qor
