/*
 * Turns the simulator's command line into one SimOptions and holds its help text.
 * parse_sim_options() walks the arguments once from left to right, writes each accepted value
 * straight into its field, and hands each --fault text to parse_fault(). A later option overwrites
 * an earlier one for the same field, while planted faults and the error and mute commands add up.
 * Both parsers stop at the first bad text with a message; nothing is opened or started here.
 */
#include "sim/sim_options.h"

#include <algorithm>

#include "sim/sim_text.h"

namespace qor::sim {

namespace {

// A share from 0 to 1, both ends allowed. The number is stored before the range test, so out may
// already hold a value such as 1.5 when the result is false; callers must go by the result.
bool fraction(const std::string& text, double& out) { return parse_real(text, out) && out >= 0 && out <= 1; }

}  // namespace

// Plain text kept by hand: nothing ties it to the two parsers, so a new option, range or default
// has to be entered here as well. The quoted defaults for the reply delay (2 ms) and the linger
// time (10 s) repeat the initial values of ServerOptions::processing_ms and SimOptions::linger_s.
std::string sim_usage() {
  return "Usage: axo-sim [options]\n"
         "Simulates a torque meter on a pseudo-terminal. The first line of output is the\n"
         "device path of the serial side; open it as a serial port. Serves until SIGTERM or\n"
         "SIGINT, or until the other side has closed the device and not reopened it.\n"
         "\n"
         "Instrument:\n"
         "  --family NAME       AXO (default), RUVO, LUT, FELK, OSPIR, K95, K95+ or GEV\n"
         "  --baud N            line rate for pacing (default: the family's own, 115200 for AXO)\n"
         "  --address L         bus address letter at first power-up (default A)\n"
         "  --vr TEXT           version reply (default for AXO: i78m165r1005)\n"
         "  --crlf              end replies in CR LF instead of CR\n"
         "  --lf-delay MS       end replies in CR LF, the LF MS milliseconds after the CR\n"
         "  --seed N            seed of the noise and of random fault choices (default 1)\n"
         "  --signal KIND       torque: const (default), step (0, then LEVEL, each half PERIOD)\n"
         "                      or sine (LEVEL x sin(2 pi t / PERIOD))\n"
         "  --level LBFIN       torque level, step height or sine amplitude in lbf-in (default 0)\n"
         "  --period S          step and sine period in seconds (default 2)\n"
         "  --noise LEVEL       normal (inside the noise limits), high (too high), low (too low)\n"
         "                      or a standard deviation in uV/V of one unfiltered sample\n"
         "  --temperature F     rotor temperature in degrees F (default 77)\n"
         "  --password TEXT     protection password at first power-up (default 0000)\n"
         "  --reset-flash-word W  AXO: the command word that resets the flash memory\n"
         "  --profile made      AXO, LUT, OSPIR, FELK, RUVO, K95: a well-made, factory-fresh\n"
         "                      instrument that passes the program's configuration check\n"
         "  --plant FAULT       plant a fault into the profile (several times): AXO cal-range,\n"
         "                      old-firmware, other-family, noisy or hot; LUT default-shunt,\n"
         "                      io-changed or vemq-model; OSPIR equal-gains or no-serial; FELK "
         "old-firmware,\n"
         "                      no-history or tech-output; RUVO old-firmware, stock or\n"
         "                      default-dac; K95 long-formula\n"
         "  --nvm FILE          keep the non-volatile memory in FILE (NAME=value lines): loaded at\n"
         "                      start (made when missing) and written by every \"@@\"\n"
         "\n"
         "Line:\n"
         "  --link PATH         also make a symbolic link to the device at PATH\n"
         "  --no-pacing         send replies at once instead of at the baud rate\n"
         "  --reply-delay MS    time before a reply starts, besides the command's wire time (default 2);\n"
         "                      past the link's wait (77 ms at 115200) every reply is late\n"
         "  --processing-ms MS  the same as --reply-delay\n"
         "  --strict-baud       ignore commands while the port is set to another baud rate\n"
         "  --transcript FILE   write every command received to FILE (emptied at start), one a\n"
         "                      line: milliseconds since start, TAB, the command\n"
         "  --linger S          after the other side closes, wait S seconds for a reopen before\n"
         "                      ending (default 10; negative: never end on close)\n"
         "\n"
         "Faults (--fault may be given several times):\n"
         "  --fault silent          no reply at all\n"
         "  --fault silent-after=N  answer the first N commands, then nothing\n"
         "  --fault silent-spell=N:MS  answer the first N commands, then nothing for MS\n"
         "                          milliseconds, then answer again\n"
         "  --fault drop=F          drop a fraction F (0..1) of the replies\n"
         "  --fault garble=F        replace one character in a fraction F of the replies\n"
         "  --fault error=CMD       answer \"!\" to every command starting with CMD\n"
         "  --fault mute=CMD        never answer the command CMD itself (its settings are answered)\n"
         "  --fault crlf            end replies in CR LF\n"
         "  --fault close-after=N   close the device after N commands (cable pulled)\n"
         "\n"
         "  --help              this text\n";
}

// A bad number makes its own condition false, so every refused text falls through to the last
// branch. Since out is changed only inside an accepting branch, a refused fault leaves it as it
// was. error may be null.
bool parse_fault(const std::string& fault_text, SimOptions& out, std::string* error) {
  // Splits at the first "=" only, so "error=A=B" gives the name "error" and the value "A=B".
  // Without "=", eq is npos and substr(0, npos) yields the whole text as the name.
  auto eq = fault_text.find('=');
  std::string name = fault_text.substr(0, eq);
  std::string value = eq == std::string::npos ? std::string() : fault_text.substr(eq + 1);
  long long n = 0;
  double f = 0;
  // eq is tested rather than the value, so that "silent=" with nothing after it is refused too.
  if (name == "silent" && eq == std::string::npos) {
    out.faults.silent = true;
  } else if (name == "crlf" && eq == std::string::npos) {
    // Sets the instrument's own line ending, the same field as --crlf, and not a member of Faults.
    out.instrument.crlf = true;
  } else if (name == "silent-after" && parse_long(value, n) && n >= 0) {
    out.faults.silent_after = static_cast<int>(n);
  } else if (name == "silent-spell" && value.find(':') != std::string::npos &&
             parse_long(value.substr(0, value.find(':')), n) && n >= 0 &&
             parse_real(value.substr(value.find(':') + 1), f) && f >= 0) {
    // "silent-spell=5:250" arrives here with n = 5 and f = 250. The condition looks for the ":"
    // first, because both substr calls depend on its position.
    out.faults.silent_spell_after = static_cast<int>(n);
    out.faults.silent_spell_ms = f;
  } else if (name == "close-after" && parse_long(value, n) && n >= 0) {
    out.faults.close_after = static_cast<int>(n);
  } else if (name == "drop" && fraction(value, f)) {
    out.faults.drop_fraction = f;
  } else if (name == "garble" && fraction(value, f)) {
    out.faults.garble_fraction = f;
  } else if (name == "error" && !value.empty()) {
    // Added to a list, so several commands can be given. An empty text is refused above: as a
    // prefix it would match every command.
    out.faults.error_commands.push_back(value);
  } else if (name == "mute" && !value.empty()) {
    out.faults.mute_commands.push_back(value);
  } else {
    if (error) *error = "bad fault: " + fault_text;
    return false;
  }
  return true;
}

// Options read before a bad one stay in out, so the caller must not rely on it after false. --help
// only sets its flag and parsing goes on, so a bad argument after it still gives false.
bool parse_sim_options(const std::vector<std::string>& args, SimOptions& out, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the option and moves i onto it, so that the loop does not read it
    // as an option. Whatever follows is taken, even with leading dashes: "--level --crlf" fails as
    // a bad level. At the end of the list it returns false and leaves i alone.
    auto value = [&](std::string& v) {
      if (i + 1 >= args.size()) return false;
      v = args[++i];
      return true;
    };
    std::string v;
    long long n = 0;
    double d = 0;
    if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--crlf") {
      out.instrument.crlf = true;
    } else if (a == "--no-pacing") {
      out.server.pacing = false;
    } else if (a == "--strict-baud") {
      out.server.strict_baud = true;
    } else if (!value(v)) {
      // Calling value() in the condition splits the chain: options without a value must stand
      // above it, those with one below it, where v is already filled. An unknown option ends here
      // when it is the last argument, and in the final branch when something follows it.
      return fail("unknown option or missing value: " + a);
    } else if (a == "--family") {
      auto family = family_from_name(v);
      if (!family) return fail("unknown family: " + v);
      out.instrument.family = *family;
    } else if (a == "--baud") {
      // n means something only once parse_long() has succeeded, hence the order of the tests. The
      // upper bound also keeps the cast to int in range.
      if (!parse_long(v, n) || n <= 0 || n > 4000000) return fail("bad baud rate: " + v);
      out.instrument.baud = static_cast<int>(n);
    } else if (a == "--address") {
      if (v.size() != 1 || !((v[0] >= 'A' && v[0] <= 'Z') || (v[0] >= 'a' && v[0] <= 'z')))
        return fail("bad address: " + v);
      out.instrument.address = v[0];
    } else if (a == "--vr") {
      out.instrument.vr = v;
    } else if (a == "--seed") {
      // A negative seed is refused because the cast to an unsigned type would wrap it to a huge
      // number.
      if (!parse_long(v, n) || n < 0) return fail("bad seed: " + v);
      out.instrument.seed = static_cast<std::uint64_t>(n);
    } else if (a == "--signal") {
      if (v == "const" || v == "constant") {
        out.instrument.signal = Signal::constant;
      } else if (v == "step") {
        out.instrument.signal = Signal::step;
      } else if (v == "sine") {
        out.instrument.signal = Signal::sine;
      } else {
        return fail("bad signal: " + v);
      }
    } else if (a == "--level") {
      if (!parse_real(v, d)) return fail("bad level: " + v);
      out.instrument.level_lbfin = d;
    } else if (a == "--period") {
      if (!parse_real(v, d) || d <= 0) return fail("bad period: " + v);
      out.instrument.period_s = d;
    } else if (a == "--noise") {
      if (v == "normal") {
        out.instrument.noise = NoiseLevel::normal;
      } else if (v == "high") {
        out.instrument.noise = NoiseLevel::high;
      } else if (v == "low") {
        out.instrument.noise = NoiseLevel::low;
      } else if (parse_real(v, d) && d > 0) {
        // The names are tried first, so only other texts are read as a number. It goes to
        // noise_uvpv and leaves the named noise level as it was.
        out.instrument.noise_uvpv = d;
      } else {
        return fail("bad noise level: " + v);
      }
    } else if (a == "--temperature") {
      if (!parse_real(v, d)) return fail("bad temperature: " + v);
      out.instrument.temperature_f = d;
    } else if (a == "--password") {
      out.instrument.password = v;
    } else if (a == "--reset-flash-word") {
      out.instrument.reset_flash_word = v;
    } else if (a == "--profile") {
      if (v != "made") return fail("unknown profile: " + v);
      out.instrument.profile = v;
    } else if (a == "--plant") {
      bool known = false;
      // The first three lists apply whatever the family, but the fourth belongs to the family set
      // so far, so --family has to come before a --plant that needs that list.
      for (const auto* names : {&profile_fault_names(), &lut_profile_fault_names(),
                                &ospir_profile_fault_names(), &family_fault_names(out.instrument.family)})
        known = known || std::find(names->begin(), names->end(), v) != names->end();
      if (!known) return fail("unknown fault to plant: " + v);
      out.instrument.profile_faults.push_back(v);
    } else if (a == "--nvm") {
      out.instrument.nvm_file = v;
    } else if (a == "--link") {
      out.server.link_path = v;
    } else if (a == "--processing-ms" || a == "--reply-delay") {
      if (!parse_real(v, d) || d < 0) return fail("bad reply delay: " + v);
      out.server.processing_ms = d;
    } else if (a == "--lf-delay") {
      if (!parse_real(v, d) || d < 0) return fail("bad LF delay: " + v);
      out.server.lf_delay_ms = d;
      // A delayed LF needs an LF to delay, so this option turns the CR LF ending on by itself.
      out.instrument.crlf = true;
    } else if (a == "--transcript") {
      out.server.transcript_file = v;
    } else if (a == "--linger") {
      if (!parse_real(v, d)) return fail("bad linger time: " + v);
      out.linger_s = d;
    } else if (a == "--fault") {
      // parse_fault() has already written its message; calling fail() here would replace it.
      if (!parse_fault(v, out, error)) return false;
    } else {
      return fail("unknown option: " + a);
    }
  }
  return true;
}

}  // namespace qor::sim
