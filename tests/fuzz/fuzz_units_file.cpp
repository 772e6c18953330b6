// The units file as a user may edit it: loaded at start-up, it must give a
// table of finite factors or the built-in one, and never crash.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "platform/environment.h"
#include "shared/units.h"

namespace {
std::string g_dir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::quiet_platform();
  g_dir = qor::fuzz::scratch_dir("units");
  qor::platform::set_program_dir(g_dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qor;
  {
    std::ofstream f(g_dir + "/" + UNITS_FILE_NAME, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    units_load("TORQUE|TEMPERATURE");
  } catch (const fuzz::Ended&) {
    return 0;  // an undefined word: the message, then the end
  }
  for (std::int16_t c = 0; c < 2; ++c) {
    for (std::int16_t u = 0; u < units_count(c); ++u) {
      if (!std::isfinite(units_factor(u, c)) || !std::isfinite(units_offset(u, c))) __builtin_trap();
    }
  }
  return 0;
}
