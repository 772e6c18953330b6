#pragma once
// Per-user settings store addressed by application, section and key.
// Values are text; names compare case-insensitively, and a "/" or "\" in a
// name is part of the name (it never opens a sub-group).
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qor::platform {

using SettingsPairs = std::vector<std::pair<std::string, std::string>>;

class SettingsBackend {
 public:
  virtual ~SettingsBackend() = default;
  // Returns false when the key does not exist.
  virtual bool get(const std::string& app, const std::string& section, const std::string& key,
                   std::string& value) = 0;
  virtual void save(const std::string& app, const std::string& section, const std::string& key,
                    const std::string& value) = 0;
  virtual void delete_key(const std::string& app, const std::string& section, const std::string& key) = 0;
  virtual void delete_section(const std::string& app, const std::string& section) = 0;
  virtual SettingsPairs list_section(const std::string& app, const std::string& section) = 0;
  virtual std::vector<std::string> list_sections(const std::string& app) = 0;
  virtual std::vector<std::string> list_apps() = 0;
};

// INI files, one per application, in <user config folder>/qor-settings/.
// Each file is read once and the folder listed once; what another program
// changed there shows after this program next writes to the store.
std::unique_ptr<SettingsBackend> make_ini_settings_backend(const std::string& folder = "");
std::unique_ptr<SettingsBackend> make_memory_settings_backend();

// The backend in use (the INI backend unless a test installed another).
SettingsBackend& settings();
void set_settings_backend(std::unique_ptr<SettingsBackend> backend);

std::string settings_get(const std::string& app, const std::string& section, const std::string& key,
                         const std::string& default_value);
bool settings_exists(const std::string& app, const std::string& section, const std::string& key);
void settings_save(const std::string& app, const std::string& section, const std::string& key,
                   const std::string& value);
void settings_delete_key(const std::string& app, const std::string& section, const std::string& key);
void settings_delete_section(const std::string& app, const std::string& section);
SettingsPairs settings_list_section(const std::string& app, const std::string& section);
std::vector<std::string> settings_list_sections(const std::string& app);
std::vector<std::string> settings_list_apps();

}  // namespace qor::platform
