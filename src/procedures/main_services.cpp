/*
 * Gives the procedures access to the main window's state through replaceable callbacks held in one
 * shared set. Each accessor looks up its callback at every call and uses a fallback while that one
 * is empty.
 */
#include "procedures/main_services.h"

#include "link/axo_commands.h"
#include "link/readers.h"
#include "link/rs232.h"

namespace qor {
namespace {

constexpr std::int32_t kTechColour = 0x20E0E0;

ProcMainServices& services() {
  static ProcMainServices s;
  return s;
}

}  // namespace

// Replaces the whole set, so a callback left empty in s returns to its fallback.
void proc_set_main_services(ProcMainServices s) { services() = std::move(s); }

std::string proc_ao_msg() { return services().ao_msg ? services().ao_msg() : AXO_AD; }

bool proc_mode_is_tech() { return services().mode_is_tech ? services().mode_is_tech() : false; }

std::int32_t proc_mode_color_tech() {
  return services().mode_color_tech ? services().mode_color_tech() : kTechColour;
}

std::string proc_data_dir() { return services().data_dir ? services().data_dir() : std::string(); }

void proc_get_osmftune(std::int32_t& os_state, std::int32_t& mf_state, std::int32_t& tune_signal) {
  if (services().get_osmftune) {
    services().get_osmftune(os_state, mf_state, tune_signal);
    return;
  }
  // Without a callback both words are read over the link.
  os_state = get_si32(AXO_OS, RS232_MIN_TIMEOUT);
  mf_state = get_si32(AXO_MF, RS232_MIN_TIMEOUT);
  tune_signal = 0;
}

}  // namespace qor
