// Number text: the numeric test, conversions and Val on any text, and a
// number (the first line read as one) formatted with a pattern (the rest).
#include <cmath>

#include "fuzz_support.h"
#include "shared/runtime.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::quiet_platform();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qor;
  const std::string text = fuzz::text_of(data, size);
  double v = 0;
  const bool numeric = to_double(text, v);
  if (numeric && !std::isfinite(v)) __builtin_trap();  // a number text never reads as infinity
  if (numeric && !is_numeric(text)) __builtin_trap();
  (void)val(text);
  std::string first, pattern;
  fuzz::split_first_line(text, first, pattern);
  if (pattern.size() > 256) pattern.resize(256);
  const double x = val(first);
  (void)format_pattern(x, pattern);
  (void)format_pattern(x * 1e300, pattern);
  (void)fixed_text(x, static_cast<int>(size % 20));
  (void)general_text(x);
  return 0;
}
