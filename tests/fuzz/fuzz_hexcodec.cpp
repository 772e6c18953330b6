// The hexadecimal codec: a layout (first line) over an instrument's record
// (the rest), packed back again, and the single conversions on the record.
#include <cmath>
#include <vector>

#include "fuzz_support.h"
#include "shared/hexcodec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::quiet_platform();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qor;
  std::string layout, hex;
  fuzz::split_first_line(fuzz::text_of(data, size), layout, hex);
  if (layout.size() > 64) layout.resize(64);  // layouts are the program's own, short texts
  try {
    std::vector<std::string> values;
    bool ok = false;
    const std::int16_t n = hexstr_unpack(layout, hex, values, &ok);
    if (n < 0 || static_cast<std::size_t>(n) > values.size()) __builtin_trap();
    (void)hexstr_pack(layout, values);
  } catch (const fuzz::Ended&) {
    // a malformed layout ends the program: a programming error, shown and ended
  }
  bool ok = false;
  (void)hexstr_to_single(hex, &ok);
  (void)hexstr_to_long(hex, &ok);
  (void)hexstr_to_ulong(hex, &ok);
  (void)hexstr_to_int16(hex, &ok);
  (void)hexstr_to_byte(hex, &ok);
  (void)hexstr_to_ascii(hex, true);
  (void)hexstr_swap_words(hex);
  (void)hexstr_swap_dwords(hex);
  return 0;
}
