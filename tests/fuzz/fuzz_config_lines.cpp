// Lines of a configuration file and instrument replies as the typed readers
// and the configuration writer take them: commands, identity lines, and a
// reply decoded through a template comment's layout.
#include "fuzz_support.h"
#include "link/config_loader.h"
#include "link/config_writer.h"
#include "shared/hexcodec.h"
#include "shared/runtime.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::quiet_platform();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qor;
  std::string line, reply;
  fuzz::split_first_line(fuzz::text_of(data, size), line, reply);
  try {
    (void)config_command_of(line);
    ConfigFileIdentity id;
    for (IdentityRules rules : {IdentityRules::axo, IdentityRules::ruvo, IdentityRules::model_lines_only})
      config_identity_from_line(line, rules, id);
    (void)parse_template_entry(line);
    (void)config_param_line("RB", "=", reply,
                            "# words ??s" + int_text(static_cast<std::int64_t>(reply.size() / 4)));
  } catch (const fuzz::Ended&) {
  }
  // what the typed readers make of a reply
  bool ok = false;
  double v = 0;
  (void)to_double(reply, v);
  (void)hexstr_to_single(reply, &ok);
  (void)hexstr_to_long(reply, &ok);
  (void)hexstr_to_int16(reply, &ok);
  (void)hexstr_is_hex(reply);
  return 0;
}
