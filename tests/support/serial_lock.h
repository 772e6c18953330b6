#pragma once
// The lock files the serial port takes for a device while it is open:
// "LCK.." and the device's name ("/dev/" left out, every "/" as "_") in the
// first of the system's lock folders it may write, else the temporary folder.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qor::test {

// Those that exist now, in any folder the port may have chosen.
inline std::vector<std::string> serial_lock_files(const std::string& device) {
  std::string name = device.rfind("/dev/", 0) == 0 ? device.substr(5) : device;
  std::replace(name.begin(), name.end(), '/', '_');
  std::vector<std::string> folders{"/var/lock", "/etc/locks", "/var/spool/locks", "/var/spool/uucp",
                                   "/run/lock", "/tmp",       "/var/tmp",         "/var/lock/lockdev"};
  if (const char* tmp = std::getenv("TMPDIR")) folders.emplace_back(tmp);
  std::vector<std::string> out;
  for (const std::string& folder : folders) {
    const std::string path = folder + "/LCK.." + name;
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) out.push_back(path);
  }
  return out;
}

}  // namespace qor::test
