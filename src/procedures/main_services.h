#pragma once
// What the tool windows read of the main window, which this folder cannot
// include: the analog-output prefix, the access level, the data folder and
// the RF state. The main window installs its own getters before it opens a
// tool window; until then the defaults below stand (prefix "AD", not
// technician, no data folder, "OS" and "MF" read from the instrument with
// range mode 0).
#include <cstdint>
#include <functional>
#include <string>

namespace qor {

struct ProcMainServices {
  std::function<std::string()> ao_msg;
  std::function<bool()> mode_is_tech;
  std::function<std::int32_t()> mode_color_tech;
  std::function<std::string()> data_dir;
  std::function<void(std::int32_t& os_state, std::int32_t& mf_state, std::int32_t& tune_signal)> get_osmftune;
};

// An empty member keeps its default.
void proc_set_main_services(ProcMainServices services);

std::string proc_ao_msg();
bool proc_mode_is_tech();
std::int32_t proc_mode_color_tech();
std::string proc_data_dir();
void proc_get_osmftune(std::int32_t& os_state, std::int32_t& mf_state, std::int32_t& tune_signal);

}  // namespace qor
