// The RUVO "made" profile: a rotor-frequency torque meter of 5000 lbf-in with its
// load points just under full scale, adjusted analog output, temperature and span
// compensation measured, and no calibration history.
#include <string>
#include <utility>

#include "sim/family_profile_text.h"
#include "sim/instrument.h"

namespace qor::sim {

namespace {

// The parameter dump "RP": 18 fields of 8 hex digits; fields 6 and 8 are integers.
std::string ruvo_parameter_dump() {
  const float fields[] = {1.0f, 0.9987f, 0.0021f, 65480.0f, 65410.0f, 0.0019f, 0.0f, 2400.0f, 0.0f,
                          0.5f, 0.25f,   0.125f,  1.2e-6f,  0.0023f,  1.01f,   0.0f, 0.1025f, 1.0015f};
  std::string out;
  for (int i = 0; i < 18; ++i) {
    if (i == 6)
      out += hex_text(1, 8);
    else if (i == 8)
      out += hex_text(static_cast<unsigned long long>(-6200LL) & 0xFFFFFFFFu, 8);
    else
      out += profile_hex_single(fields[i]);
  }
  return out;
}

}  // namespace

void Instrument::load_ruvo_profile() {
  const std::pair<const char*, std::string> made[] = {
      {"CCC", profile_hex_single(4950.0f)},
      {"CCD", profile_hex_single(-4950.0f)},
      // zero at 8312 Hz, +3386 Hz and -3391 Hz at the load points
      {"CIA", "8312"},
      {"CIB", "60000000"},
      {"CIC", "11698"},
      {"CID", "60000000"},
      {"CIE", "4921"},
      {"CIF", "60000000"},
      {"DS", profile_hex_single(1.0f)},
      // lbf-in per count of "X3" each side (983040000 counts at full scale)
      {"SC",
       profile_hex_single(5000.0f / 983040000.0f) + profile_hex_single(5000.0f / 983040000.0f * 1.0015f)},
      {"AIA", "0"},
      {"AIB", "0"},
      {"AIC", "0"},
      {"AID", "0"},
      {"AIE", "0"},
      // technician DAC counts at +10, +5, 0, -5, -10 V, a few counts off the defaults
      {"AJA", "19840"},
      {"AJB", "9918"},
      {"AJC", "1"},
      {"AJD", "-9916"},
      {"AJE", "-19836"},
      // pairs of (degrees C, value): temperature A/D, span (mV), zero compensation (Hz)
      {"TCA", profile_hex_single(23.9f)},
      {"TCB", profile_hex_single(2210.0f)},
      {"TCC", profile_hex_single(65.5f)},
      {"TCD", profile_hex_single(2815.0f)},
      {"TCE", profile_hex_single(22.0f)},
      {"TCF", profile_hex_single(10000.2f)},
      {"TCG", profile_hex_single(71.0f)},
      {"TCH", profile_hex_single(10145.73f)},
      {"TCI", profile_hex_single(24.0f)},
      {"TCJ", profile_hex_single(8313.5f)},
      {"TCK", profile_hex_single(65.0f)},
      {"TCL", profile_hex_single(8310.2f)},
      {"TCM", profile_hex_single(46.0f)},
      {"TCN", profile_hex_single(8311.4f)},
      {"TCO", profile_hex_single(0.0f)},
      {"TCP", profile_hex_single(0.0f)},
      {"TZA", "2226"},
      {"PMA", "0"},
      {"PMB", "1"},
      {"PMC", "250"},
      {"PMD", "-250"},
      {"CF", "1"},
      {"NS", "1"},
      {"FH", "0"},
      {"HSA", std::string(88, '0')},
      {"HSB", std::string(88, '0')},
      {"HSC", std::string(88, '0')},
      {"RP", ruvo_parameter_dump()},
  };
  for (const auto& [name, value] : made) nvm_[name] = value;
}

}  // namespace qor::sim
