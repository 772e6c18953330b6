#pragma once
// The program's identity, environment variables and the user's folders.
// Paths are joined with "/".
#include <string>

namespace qor::platform {

std::string env_var(const std::string& name);  // empty when unset
void set_env_var(const std::string& name, const std::string& value);

std::string program_dir();   // folder of the running executable
std::string program_name();  // file name without folder and extension
int program_version_major();
int program_version_minor();
int program_version_revision();
// For tests and for tools that run beside another program.
void set_program_dir(const std::string& dir);
void set_program_name(const std::string& name);

std::string documents_dir();     // XDG Documents, else the home folder
std::string my_documents_dir();  // the home folder
std::string appdata_dir();       // the user's configuration folder (XDG_CONFIG_HOME or ~/.config)
std::string current_dir();
// The system's temporary folder (TMPDIR, else /tmp on this platform).
std::string system_temp_dir();

// Joins with exactly one "/" between the parts.
std::string path_join(const std::string& a, const std::string& b);

}  // namespace qor::platform
