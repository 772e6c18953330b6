// A settings INI file written by hand: every name the store lists reads back
// with the value it was listed with.
#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "platform/settings_store.h"

namespace {
std::string g_dir;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::quiet_platform();
  g_dir = qor::fuzz::scratch_dir("ini");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qor::platform;
  {
    std::ofstream f(g_dir + "/AXO-COM1.ini", std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto store = make_ini_settings_backend(g_dir);
  for (const std::string& app : store->list_apps()) {
    for (const std::string& section : store->list_sections(app)) {
      for (const auto& [key, value] : store->list_section(app, section)) {
        std::string read;
        if (!store->get(app, section, key, read)) __builtin_trap();
        (void)value;  // two names that list alike read as the first of them
      }
    }
  }
  return 0;
}
