/*
 * Takes an instrument from a port to a filled record. tmi_get_data_ini selects the record, opens
 * the port and probes when asked to, lets the family's routine fill a local InstrumentRecord, then
 * adds the names and sensitivities derived from it. The local record is stored twice, because the
 * sensitivity reads are given an index and not the local copy. tmi_identify_again wraps that call
 * and may put the earlier record back, while tmi_close ends the connection.
 */
#include "link/connect.h"

#include <string>

#include "link/calpoints.h"
#include "link/families.h"
#include "link/identify.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/selcom.h"
#include "link/tmi_record.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {

namespace {

// Strips whole runs at both ends, not a single character; the result tells whether anything was
// removed.
bool strip_one(std::string& s, const std::string& chars) {
  bool changed = false;
  while (!s.empty() && chars.find(s.front()) != std::string::npos) s.erase(0, 1), changed = true;
  while (!s.empty() && chars.find(s.back()) != std::string::npos) s.pop_back(), changed = true;
  return changed;
}

// Empty parts leave doubled or dangling separators, which the last steps remove: with model base
// X1, extension .cfg and no customer, serial or shaft, ".X1-..cfg" ends as "X1.cfg".
std::string default_file_name(const InstrumentRecord& w) {
  std::string name = trim(w.customer_name + "." + tmi_model_base(w.model, 0) + "-" + w.serial + "." +
                          w.shaft + w.file_extension);
  for (char& c : name) {
    if (std::string(" ?\\/:*<>|\"").find(c) != std::string::npos) c = '_';
  }
  strip_one(name, "-.");
  name = str_replace(name, "..", ".");
  name = str_replace(name, "-.", ".");
  return name;
}

// Nothing the new identification read says that it met another instrument than
// the one `earlier` was read from; a field whose read gave up says nothing.
bool same_instrument(const InstrumentRecord& earlier, const InstrumentRecord& now) {
  const UnreadIdentity& u = now.unread;
  auto agrees = [](const std::string& was, const std::string& is, const std::string& unread) {
    return !unread.empty() || was == is;
  };
  // Family and port have no unread mark, so they must be equal even when the other fields gave up.
  return earlier.tm_type == now.tm_type && earlier.port_name == now.port_name &&
         agrees(earlier.model, now.model, u.model) && agrees(earlier.serial, now.serial, u.serial) &&
         agrees(earlier.shaft, now.shaft, u.shaft) &&
         agrees(earlier.identifier, now.identifier, u.identifier) &&
         agrees(earlier.version_numbers[3], now.version_numbers[3], u.version_reply);
}

}  // namespace

std::string tmi_uid(const std::string& model, const std::string& serial, const std::string& shaft,
                    const std::string& identifier, const std::string& port) {
  std::string uid = model + "-" + serial;
  if (!shaft.empty()) uid += "." + shaft;
  if (!identifier.empty()) uid += "-ID:" + identifier;
  return uid + "-" + port;
}

void tmi_open_port(std::int32_t& ret_tm_type, std::int16_t cmmprt, const std::string& target_id,
                   bool override_commport) {
  if (cmmprt < 0) {
    selcom_show_modal();
  } else if (cmmprt > 0) {
    selcom_set_commport(cmmprt);
  }
  // The call does all the work; with no retry limit here, control returns only once it reports an
  // instrument talking.
  while (!selcom_opened_and_talking(ret_tm_type, target_id, override_commport)) {
  }
}

void tmi_close() {
  selcom_close();
  tmi_set_record_tm_type(TM_TYPE_NONE, -1);
  selcom_unload();
}

std::int16_t tmi_get_data_ini(std::int32_t& tm_type, std::int16_t which, std::int16_t cmmprt,
                              const std::string& target_id, bool override_commport, bool reopen) {
  tmi_select(which);
  // Must follow tmi_select, so that -1 means the record just chosen.
  if (!tmi_is_valid_tm_type(tm_type) && tm_type != TM_TYPE_NONE) tm_type = tmi_record(-1).tm_type;

  InstrumentRecord w;
  w.tm_type = tm_type;
  w.testtime_s = 3.0;
  w.tempf_min = 65.0;
  w.tempf_max = 90.0;
  w.filter_affects_data = false;

  if (reopen) {
    tmi_open_port(w.tm_type, cmmprt, target_id, override_commport);
    tm_type = w.tm_type;
  }
  rs232_load_relaxed_cpu();

  // Looked up after the open, since probing may have changed w.tm_type.
  const TmiFamily* family = tmi_family(w.tm_type);
  // A snapshot: a read that gives up later moves the counter, and the record then counts as
  // incomplete.
  const std::int64_t give_ups = read_give_ups();
  (family ? family->identify : identify_placeholder)(w);
  w.complete = family != nullptr && read_give_ups() == give_ups;

  w.file_name = default_file_name(w);
  w.number_to_average = static_cast<std::int32_t>(round_half_even(w.samples_per_second * w.testtime_s));
  // Set before uid and regy_keyy, which both contain it.
  w.port_name = rs232_port_name_safe();
  w.uid = tmi_uid(w.model, w.serial, w.shaft, w.identifier, w.port_name);
  w.regy_keyy = w.tm_name + "-" + w.port_name;
  tmi_store_record(w, -1);

  w.uvpv_at_0lbfin = tmi_point_uvpv(TMI_POINT_ZERO, -1);
  w.fs_uvpv = tmi_point_uvpv(TMI_POINT_POS, -1);
  const double neg_uvpv = tmi_point_uvpv(TMI_POINT_NEG, -1);
  w.puvpv_per_lbfin = w.fs_lbfin == 0 ? 0 : w.fs_uvpv / w.fs_lbfin;
  // A negative reading over a negative load keeps the sign of the positive side: -200 at -100
  // gives 2. A full scale of 0 gives 0 instead of a division by zero.
  w.nuvpv_per_lbfin = w.fs_lbfin == 0 ? 0 : neg_uvpv / (-w.fs_lbfin);
  w.puvpv_per_px = w.plbfin_per_px * w.puvpv_per_lbfin;
  w.nuvpv_per_px = w.nlbfin_per_px * w.nuvpv_per_lbfin;
  w.inverted_cal_flag = w.puvpv_per_lbfin < 0;
  // the sensitivities come from reads of their own, after the family's
  w.complete = w.complete && read_give_ups() == give_ups;
  tmi_store_record(w, -1);
  return tmi_get_index();
}

std::int16_t tmi_identify_again(std::int32_t& tm_type) {
  // A copy, because the next call overwrites the stored record.
  const InstrumentRecord earlier = tmi_record(-1);
  const std::int16_t index = tmi_get_data_ini(tm_type, -1, 0, "", true, false);
  const InstrumentRecord& now = tmi_record(-1);
  if (!now.complete && earlier.complete && same_instrument(earlier, now)) tmi_store_record(earlier, -1);
  return index;
}

}  // namespace qor
