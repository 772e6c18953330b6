#include "link/identify.h"

#include <bit>
#include <cmath>
#include <utility>

#include "link/axo_commands.h"
#include "link/families.h"
#include "link/felk_commands.h"
#include "link/inst_settings.h"
#include "link/k95_commands.h"
#include "link/lut_commands.h"
#include "link/ospir_commands.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/ruvo_commands.h"
#include "link/ruvo_points.h"
#include "link/tmi_commands.h"
#include "link/tmi_record.h"
#include "shared/hexcodec.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {
namespace {

constexpr double k_t = RS232_MIN_TIMEOUT;
// The "RCT" and "TC" replies are in degrees F.
constexpr double k_degf_to_c_scale = 0.5555555555555556;
constexpr double k_degf_to_c_offset = -17.777777777777743;

std::string text(const std::string& command) { return get_text(command, k_t); }

// Names the command in `unread` when a read since `give_ups` gave up, unless
// an earlier read of the field did.
void note_unread(std::int64_t give_ups, const std::string& command, std::string& unread) {
  if (read_give_ups() != give_ups && unread.empty()) unread = command;
}

// A text for a field that a configuration file's header shows.
std::string text(const std::string& command, std::string& unread) {
  const std::int64_t give_ups = read_give_ups();
  std::string reply = text(command);
  note_unread(give_ups, command, unread);
  return reply;
}

std::string channel() { return std::to_string(tmi_get_channel()); }

// What a family's record is called, how its readings are asked for and what
// its files end in.
struct RecordNames {
  std::string tm_name;
  std::string msg_p4;  // the data word
  std::int32_t dtp;
  std::string temp_msg;
  std::string raw_name;
  std::string file_extension;
};

void name_record(InstrumentRecord& w, RecordNames names) {
  w.tm_name = std::move(names.tm_name);
  w.msg_p4 = std::move(names.msg_p4);
  w.dtp = names.dtp;
  w.temp_msg = std::move(names.temp_msg);
  w.raw_name = std::move(names.raw_name);
  w.file_extension = std::move(names.file_extension);
}

// A version reply kept whole as the main and the full version, then the
// firmware from a second "VR".
void read_whole_version(InstrumentRecord& w) {
  const std::string vr = text(TMI_VR, w.unread.version_reply);
  w.version_numbers[3] = w.version_numbers[1] = vr;
  w.firmware = text(TMI_VR);
}

// Pieces of a version reply cut at the given letters in turn ("|i|m|r").
PieceArray cut(const std::string& reply, const std::string& delims, std::int32_t& n) {
  PieceArray parts(1);
  n = split_by_delims(reply, delims, parts);
  return parts;
}

}  // namespace

void identify_axo(InstrumentRecord& w) {
  name_record(w, {"AXO", AXO_P4, TMI_DTP_DEC_INT, AXO_RCT, "A/D", ".r23"});
  w.model = text(AXO_MD, w.unread.model);
  w.serial = text(AXO_SN, w.unread.serial);
  w.shaft = text(AXO_SH, w.unread.shaft);
  w.identifier = text(AXO_ID, w.unread.identifier);
  w.customer_name = text(AXO_CN);
  w.fs_lbfin = get_f64(AXO_CEA, k_t);
  w.plv_lbfin = get_f64(AXO_CEB, k_t);
  w.nlv_lbfin = get_f64(AXO_CEC, k_t);
  // "FS" is the full-scale count in units of 32768 raw counts.
  const double counts = static_cast<double>(get_si32(AXO_FS, k_t)) * 32768.0;
  w.plbfin_per_px = w.nlbfin_per_px = counts == 0 ? 1.0 : w.fs_lbfin / counts;
  w.temp_degc_per_px = k_degf_to_c_scale;
  w.temp_degc_at_px0 = k_degf_to_c_offset;
  w.zero_raw_nominal = 0;
  w.samples_per_second = 2700;
  w.factor_for_raw = 1.0;
  const std::string vr = text(TMI_VR, w.unread.version_reply);
  w.version_numbers[3] = vr;
  w.version_numbers[2] = "0";
  w.unread.raw_per_uvpv = w.unread.version_reply;  // the rotor board's constants
  std::int32_t n = 0;
  const PieceArray p = cut(vr, "|i|m|r", n);
  if (n == 4 && is_numeric(p[1]) && is_numeric(p[2]) && is_numeric(p[3])) {
    w.version_numbers[0] = p[1];
    w.version_numbers[1] = p[2];
    w.version_numbers[2] = p[3];
  }
  if (val(w.version_numbers[2]) >= 1000) {
    w.uvpv_per_raw = 0.02989137906525998;
    w.min_uvpv_noise = 0.1;
    w.max_uvpv_noise = 0.4;
    w.a2d_gain = 255.23728813559322;
  } else {
    w.uvpv_per_raw = 0.030079856059620404;
    w.min_uvpv_noise = 0.3;
    w.max_uvpv_noise = 0.7;
    w.a2d_gain = 253.638;
  }
  w.filter_frequency = 20000;
  w.history_count = 0;
  w.firmware = text(TMI_VR);
}

void identify_ruvo(InstrumentRecord& w) {
  w.tm_name = "RUVO";
  w.raw_name = "Hz";
  w.file_extension = ".r17";
  w.temp_msg = RUVO_AD;
  w.fs_lbfin = get_hex_float(RUVO_CCA, k_t);
  w.plv_lbfin = get_hex_float(RUVO_CCC, k_t);
  w.nlv_lbfin = get_hex_float(RUVO_CCD, k_t);
  w.model = text(AXO_MD, w.unread.model);
  w.serial = text(AXO_SN, w.unread.serial);
  const std::int64_t give_ups = read_give_ups();
  w.shaft = tmi_sp_item(AXO_WO);
  note_unread(give_ups, RUVO_SP, w.unread.shaft);
  w.customer_name = tmi_sp_item(AXO_CN);
  std::string vr = text(TMI_VR);
  double divisor = 0;
  if (tmi_is_old_firmware(vr)) {
    w.msg_p4 = AXO_XC;
    w.dtp = TMI_DTP_HEX16_ANY;
    w.samples_per_second = 1600;
    w.factor_for_raw = 1.0;
    w.history_count = 10;
    w.filter_affects_data = true;
    divisor = 15000;
  } else {
    w.msg_p4 = RUVO_X3;
    w.dtp = TMI_DTP_HEX32_ANY;
    w.samples_per_second = 2100;
    w.factor_for_raw = 0.01;
    w.history_count = 3;
    divisor = 983040000;
  }
  w.uvpv_per_raw = 1 / 3.3400133600534403;  // 0.2994 uV/V per Hz
  w.min_uvpv_noise = 0.2;
  w.max_uvpv_noise = 2.0;
  w.plbfin_per_px = w.nlbfin_per_px = w.fs_lbfin / divisor;
  w.testtime_s = ((vr > "3.000" && vr < "3.048") || vr < "2.048") ? 1.0 : 3.0;
  w.zero_raw_nominal = 8300;
  const double tca = get_hex_float(RUVO_TCA, k_t);
  const double tcb = get_hex_float(RUVO_TCB, k_t);
  const double tcc = get_hex_float(RUVO_TCC, k_t);
  const double tcd = get_hex_float(RUVO_TCD, k_t);
  w.temp_degc_per_px = tcd == tcb ? 0 : (tcc - tca) / (tcd - tcb);
  w.temp_degc_at_px0 = tcc - w.temp_degc_per_px * tcd;
  w.filter_frequency = 10000;
  read_whole_version(w);
}

namespace {

void lut_temperature_range(InstrumentRecord& w) {
  // The two characters before the first "V" code the rotor's temperature range;
  // the "V" of an optional leading "VEMQ" is not that one.
  const std::string model = tmi_model_base(w.model, 0);
  const std::size_t v = model.find('V');
  if (v == std::string::npos || v < 2) {
    w.tempf_min = 95;
    w.tempf_max = 120;
    return;
  }
  const std::string pair = model.substr(v - 2, 2);
  if (pair == "01" || pair == "02") {
    w.tempf_min = 74, w.tempf_max = 99;
  } else if (pair == "03") {
    w.tempf_min = 72, w.tempf_max = 95;
  } else if (pair == "04") {
    w.tempf_min = 67, w.tempf_max = 85;
  } else if (pair == "06" || pair == "07") {
    w.tempf_min = 67, w.tempf_max = 77;
  } else if (pair == "00") {
    w.tempf_min = 95, w.tempf_max = 120;
  } else {
    w.tempf_min = 67, w.tempf_max = 85;
  }
}

}  // namespace

void identify_lut(InstrumentRecord& w) {
  name_record(w, {"LUT", LUT_DX + channel(), TMI_DTP_HEX32_ANY, LUT_TC, "A/D", ".r31"});
  w.model = text(LUT_UIA, w.unread.model);
  w.serial = text(LUT_UIB, w.unread.serial);
  w.shaft = text(LUT_UID, w.unread.shaft);
  w.customer_name = text(LUT_UIC);
  w.identifier = text(AXO_ID, w.unread.identifier);
  const double uca = get_si32(LUT_UCA, k_t);
  w.fs_lbfin = get_f64(LUT_CE1A, k_t);
  w.plv_lbfin = get_f64(LUT_CE1B, k_t) * w.fs_lbfin;
  w.nlv_lbfin = get_f64(LUT_CE1C, k_t) * w.fs_lbfin;
  w.plbfin_per_px = w.nlbfin_per_px = uca == 0 ? 1.0 : w.fs_lbfin / uca;
  w.temp_degc_per_px = k_degf_to_c_scale;
  w.temp_degc_at_px0 = k_degf_to_c_offset;
  lut_temperature_range(w);
  w.samples_per_second = 4000;
  w.factor_for_raw = 1.0;
  w.uvpv_per_raw = 0.024635402112829115;
  w.min_uvpv_noise = 0.3;
  w.max_uvpv_noise = 1.0;
  w.a2d_gain = 154.84615384615384;
  const std::string vr = text(TMI_VR, w.unread.version_reply);
  w.version_numbers[3] = vr;
  std::int32_t n = 0;
  const PieceArray p = cut(vr, "|s|r", n);
  if (n == 3 && is_numeric(p[1]) && is_numeric(p[2])) {
    w.version_numbers[1] = p[1];
    w.version_numbers[2] = p[2];
  }
  w.filter_frequency = 7812.5;
  w.history_count = 0;
  w.firmware = text(TMI_VR);
}

void identify_felk(InstrumentRecord& w) {
  name_record(w, {"FELK", FELK_XC1, TMI_DTP_HEX16, AXO_TP, "Counts", ".r35"});
  w.filter_affects_data = true;
  w.model = text(AXO_MD, w.unread.model);
  w.serial = text(FELK_SE, w.unread.serial);
  w.fs_lbfin = get_hex_float(FELK_FS1, k_t);
  // "SC" packs two singles, 8 digits each: lbf-in per count positive, negative.
  const std::string sc = text(AXO_SC);
  w.plbfin_per_px = hexstr_to_single(mid(sc, 1, 8));
  w.nlbfin_per_px = hexstr_to_single(mid(sc, 9, 8));
  w.plv_lbfin = get_hex_float(FELK_CC1A, k_t);
  w.nlv_lbfin = get_hex_float(FELK_CC1B, k_t);
  w.temp_degc_per_px = 0.0625;
  w.temp_degc_at_px0 = 0;
  w.samples_per_second = 200;
  w.factor_for_raw = 1.0;
  const std::int64_t give_ups = read_give_ups();
  const double gn = get_hex_int16(FELK_GN, k_t, false);
  note_unread(give_ups, FELK_GN, w.unread.raw_per_uvpv);
  const double k = std::bit_cast<double>(std::uint64_t{0x409E1AE6614008FAull});  // about 1926.725
  w.uvpv_per_raw = gn == 0 ? 0 : k / gn;
  if (w.model == "No-Model-Number") {
    w.min_uvpv_noise = w.max_uvpv_noise = -1;
  } else {
    w.min_uvpv_noise = 7.0;
    w.max_uvpv_noise = 25.0;
  }
  w.filter_frequency = 2000;
  w.history_count = 9;
  read_whole_version(w);
}

void identify_ospir(InstrumentRecord& w) {
  name_record(w, {"OSPIR", OSPIR_DATA, TMI_DTP_DEC_INT, AXO_TP, "A/D", ".r52"});
  w.fs_lbfin = get_si32(OSPIR_CK, k_t);
  w.model = text(OSPIR_CR, w.unread.model);
  w.serial = text(OSPIR_CP, w.unread.serial);
  w.shaft = text(OSPIR_CQ, w.unread.shaft);
  if (text(TMI_VR) > "201") w.customer_name = text(OSPIR_CS);
  const double cd = get_si32(OSPIR_CD, k_t);
  const double ce = get_si32(OSPIR_CE, k_t);
  w.plbfin_per_px = cd == 0 ? 1.0 : w.fs_lbfin / (cd * 156.25);
  w.nlbfin_per_px = ce == 0 ? 1.0 : w.fs_lbfin / (ce * 156.25);
  w.plv_lbfin = get_si32(OSPIR_CK, k_t);
  w.nlv_lbfin = -w.plv_lbfin;
  w.temp_degc_per_px = 1 / 18221073.3769697;
  w.temp_degc_at_px0 = -8.928571428571429;
  w.samples_per_second = 300;
  w.factor_for_raw = 1.0;
  w.uvpv_per_raw = 0.0007698563160259098;
  w.min_uvpv_noise = 0.5;
  w.max_uvpv_noise = 1.0;
  w.a2d_gain = 154.84615384615384;
  w.filter_frequency = 7812.5;
  w.history_count = 0;
  read_whole_version(w);
}

namespace {

// The firmware text after the first "v" of the version reply (the whole reply without one).
std::string k95_firmware(const std::string& vr) {
  const std::size_t v = vr.find('v');
  return v == std::string::npos ? vr : vr.substr(v + 1);
}

void no_temperature(InstrumentRecord& w) {
  w.temp_msg.clear();
  w.temp_degc_per_px = 1.0;
  w.temp_degc_at_px0 = 0;
}

// What sets the two K95 models apart; the rest of their identification is one.
struct K95Model {
  const char* tm_name;
  const char* file_extension;
  const char* model;            // then "t" when the channel's unit name starts "dF", else "c"
  bool raw_named_by_unit;       // raw readings carry the channel's unit name, else "A/D"
  bool wide_on_every_firmware;  // the 32-bit data word, not the 16-bit one below firmware 7.2
  double raw_counts_at_fs;      // raw readings are counts, this many at full scale; 0: raw is the data
  bool linear_range_read;       // the linear range's ends "CC<n>C" and "CC<n>E" as fractions of full scale
  double filter_frequency;
};

constexpr K95Model k_k95{"K95 Series", ".K95", "K95", true, false, 0, false, 2000};
constexpr K95Model k_k95p{"K95+ Series", ".K95+", "K95+", false, true, 4e6, true, 7812.5};

void identify_k95_model(InstrumentRecord& w, const K95Model& k) {
  w.tm_name = k.tm_name;
  w.file_extension = k.file_extension;
  w.filter_affects_data = true;
  const std::string unit = text(AXO_UN + channel(), w.unread.model);
  w.raw_name = k.raw_named_by_unit ? unit : "A/D";
  w.model = std::string(k.model) + (unit.compare(0, 2, "dF") == 0 ? "t" : "c");
  const std::string vr = text(TMI_VR, w.unread.version_reply);
  w.firmware = k95_firmware(vr);
  w.version_numbers[3] = w.version_numbers[1] = vr;
  const std::int64_t give_ups = read_give_ups();
  w.fs_lbfin = get_f32(K95_FS1, k_t);
  // the firmware chooses the data word, and with it the uV/V per raw unit
  if (!k.wide_on_every_firmware) w.unread.raw_per_uvpv = w.unread.version_reply;
  if (k.wide_on_every_firmware || w.firmware >= "7.2") {
    w.dtp = TMI_DTP_HEX32_ANY;
    w.msg_p4 = AXO_P4 + channel();
    w.plbfin_per_px = w.nlbfin_per_px = w.fs_lbfin / 6.5536e8;
    w.uvpv_per_raw = w.fs_lbfin / 32768;
    note_unread(give_ups, K95_FS1, w.unread.raw_per_uvpv);
  } else {
    w.dtp = TMI_DTP_HEX16;
    w.msg_p4 = AXO_XC + channel();
    w.plbfin_per_px = w.nlbfin_per_px = 1.0;
    w.uvpv_per_raw = 1.0;
  }
  w.factor_for_raw = 1.0;
  if (k.raw_counts_at_fs != 0) {
    // A blank instrument (full scale 0) keeps raw readings unscaled.
    if (w.fs_lbfin != 0) w.factor_for_raw = k.raw_counts_at_fs / w.fs_lbfin;
    w.uvpv_per_raw = 2000 / k.raw_counts_at_fs;  // full scale is 2000 uV/V
    w.unread.raw_per_uvpv.clear();
  }
  if (k.linear_range_read) {
    w.plv_lbfin = get_f32(K95_CC + channel() + "C", k_t) * w.fs_lbfin;
    w.nlv_lbfin = get_f32(K95_CC + channel() + "E", k_t) * w.fs_lbfin;
  } else {
    w.plv_lbfin = w.nlv_lbfin = 1.0;
  }
  w.samples_per_second = 300;
  no_temperature(w);
  w.min_uvpv_noise = 0.01;
  w.max_uvpv_noise = 0.5;
  w.filter_frequency = k.filter_frequency;
  w.history_count = 0;
}

}  // namespace

void identify_k95(InstrumentRecord& w) { identify_k95_model(w, k_k95); }

void identify_k95p(InstrumentRecord& w) { identify_k95_model(w, k_k95p); }

void identify_placeholder(InstrumentRecord& w) {
  w.tm_name = "???";
  w.model = "NoModel";
  w.serial = "NoSerial";
  w.raw_name = "A/D";
  w.file_extension = "????";
  w.dtp = TMI_DTP_NONE;
  w.plbfin_per_px = w.nlbfin_per_px = 1.0;
  w.fs_lbfin = 100;
  w.plv_lbfin = w.nlv_lbfin = 1.0;
  w.samples_per_second = 100;
  no_temperature(w);
  w.min_uvpv_noise = 0.1;
  w.max_uvpv_noise = 0.2;
  w.history_count = 0;
  w.firmware = "None";
}

std::string tmi_model_base(const std::string& model, std::int16_t n) {
  std::string base = model.compare(0, 4, "VEMQ") == 0 ? model.substr(4) : model;
  if (n > 0) base = left(base, n);
  return base;
}

}  // namespace qor
