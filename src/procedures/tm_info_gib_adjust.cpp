// The zero and load adjustment and the gain agreement check.
#include <cmath>
#include <vector>

#include "link/adjust.h"
#include "link/calpoints.h"
#include "link/config_loader.h"
#include "link/config_writer.h"
#include "link/connect.h"
#include "link/families.h"
#include "link/inst_settings.h"
#include "link/tmi_record.h"
#include "procedures/display_data.h"
#include "procedures/tig_parts.h"
#include "procedures/tm_info_gib.h"
#include "shared/dialogs/gmb.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"
#include "shared/stats.h"
#include "shared/timing.h"

namespace qor {
namespace {

// Wording of the step prompt for one calibration point; input_label is empty for the zero point.
struct PointTexts {
  std::string name;
  std::string instruction;
  std::string input_label;
};

PointTexts point_texts(std::int32_t code) {
  switch (code) {
    case TMI_POINT_ZERO:
      return {"Zero Adjustment", "Unload transducer to Zero", ""};
    case TMI_POINT_POS:
      return {"Positive Load Adjustment", "Load transducer in the " + tig_direction_word(true) + " direction",
              "Positive Load Adjustment Value"};
    case TMI_POINT_NEG:
      return {"Negative Load Adjustment",
              "Load transducer in the " + tig_direction_word(false) + " direction",
              "Negative Load Adjustment Value"};
    // Serves the other codes of the accepted range. The caller has already ended the program for
    // codes outside it.
    default:
      return {"Point N Load Adjustment", "Load transducer in the appropriate direction",
              "Point N Load Adjustment Value"};
  }
}

}  // namespace

std::string tig_direction_word(bool positive) {
  const TmiFamily* family = tmi_family(tmi_get_tm_type());
  // A family that is not found counts as not positive_ccw, so positive then reads "CW" and
  // negative "CCW".
  const bool positive_ccw = family != nullptr && family->positive_ccw;
  return positive_ccw == positive ? "CCW" : "CW";
}

// The order matters: the configuration is saved first, then the operator is prompted, the
// adjustment runs, and the report's button decides whether the saved configuration goes back.
std::int32_t tig_adjust_zero_or_load(std::int32_t& code, double load, double& tolerance, std::int32_t& mask,
                                     bool& skip_prompt) {
  // kept for the whole call: a later download replaces the link's own copy
  std::string snapshot = tmi_download_config();
  const double fs = tmi_get_number(TMI_FS_LBFIN);
  // unknown_cal does not return, so the code below can rely on a code within the range.
  if (code < TMI_POINT_ZERO || code > TMI_POINT_NEG2) tig::unknown_cal(":", code);
  const PointTexts texts = point_texts(code);
  std::string value_format = sigdig_format(fs, 7, false);

  if (!skip_prompt) {
    std::string info =
        texts.instruction + "\r\n" + "         Full Scale=" + tig::full_scale_text(fs) + " lbf-in";
    std::string units = "lbf-in";
    std::string caption = texts.name;
    std::string input_value = format_number(load, 8, -2, false, " ");
    std::string input_label = texts.input_label;
    const std::int32_t pressed =
        ddat_show(info, units, mask, caption, input_value, input_label, value_format);
    // Nothing has been adjusted yet, so leaving here needs no restore and no flash write.
    if (pressed != DDAT_OK) return pressed;
    // The operator's entry replaces the caller's load; with skip_prompt the load passed in is used
    // as it is.
    load = val(ddat_input_value());
  }

  // These three feed the countdown and the plausibility checks. 100 readings at 10 per second give
  // 100 * 1.1 / 10 + 0.5 = 11.5 seconds, a tenth more than the nominal time plus half a second.
  const double to_average = tmi_get_number(TMI_NUMBER_TO_AVERAGE);
  const double per_second = tmi_get_number(TMI_SAMPLES_PER_SECOND);
  const double uvpv_per_raw = tmi_get_number(TMI_UVPV_PER_RAW);
  // without a data rate there is nothing to count down; the box stays until closed
  const double countdown = per_second > 0 ? to_average * 1.1 / per_second + 0.5 : 0;
  const double t0 = ms_counter();
  gmb_box("Please wait for " + texts.name, "", gmb_modeless, "", "Courier New", countdown, 8, 36);
  RunningStats stats = stts_new();
  const std::string messages = tmi_adjust(code, load, stats);
  const double t1 = ms_counter();
  gmb_close();

  // reference is the raw value that stands for 100 %FS, and offset is the raw value the report
  // block is given as its zero. The zero adjustment has no load point of its own and borrows the
  // positive one as its reference.
  double reference = 0;
  double offset = 0;
  std::string span_text;
  if (code == TMI_POINT_ZERO) {
    reference = tmi_point_raw(TMI_POINT_POS);
    offset = tmi_get_number(TMI_ZERO_RAW_NOMINAL);
  } else {
    reference = tmi_point_raw(code);
    const TmiFamily* family = tmi_family(tmi_get_tm_type());
    offset = family != nullptr ? family->raw_at_zero : 0;
    // Shows the point's raw value converted to uV/V, beside the result of a load adjustment.
    span_text = " (" + format_number(reference * uvpv_per_raw, 8, -2, false, " ") + sym_uvpv_sp() + "@FS)";
  }
  const double percent = tig::percent_fs_scale(reference);
  const std::string block = stts_report_block(stats, tmi_get_text(TMI_RAW_NAME), 1, 0, sym_uvpv(),
                                              uvpv_per_raw, offset, "%FS", percent, offset, "", 0, 0);
  std::string text =
      "\r\n" + block + "\r\n" + (messages.empty() ? texts.name + " finished." : messages) + span_text;

  // buttons and cancel_index belong together: cancel_index names the button that restores the
  // snapshot. The checks below run from weak to strong, and a later one overrides the buttons of
  // an earlier one.
  std::string buttons = "OK|Cancel";
  std::int16_t cancel_index = 1;
  bool warn = false;
  if (tig::has_error_or_warning(text)) {
    buttons = "Continue Anyway|?!Cancel";
    warn = true;
  }
  // The adjustment left the configuration as it was. The single button has index 0, which is also
  // cancel_index, so the call takes the restore path and returns 4.
  if (tmi_download_config() == snapshot) {
    buttons = "OK (no change)";
    cancel_index = 0;
  }

  const double elapsed = (t1 - t0) * 0.001;
  const double count = stts_count(stats);
  const double rate = tig::rate_of(count, elapsed);
  const std::string title = tig::title_line(elapsed, rate);
  // An average over fewer readings than asked for must not be kept, so Cancel is the one button
  // left and pressing it restores the snapshot.
  if (count < to_average) {
    text += "\r\nToo few samples taken (" + general_text(count) + ")";
    buttons = "Cancel";
    cancel_index = 0;
  }
  // More than twice the nominal data rate is not plausible: at 10 per second, 120 readings in 5
  // seconds make 24, above the limit of 20, and the adjustment can only be cancelled.
  if (rate > 2 * per_second) {
    text += "\r\nToo many samples / second (" + general_text(rate) + ")";
    buttons = "Cancel";
    cancel_index = 0;
  }

  const std::string report = title + "\r\n" + tig_report_header() + "\r\n" + text;
  const std::int16_t pressed =
      tig_show_and_log_report(report, buttons, warn, title, TIG_NOISE_LOG_PREFIX, false);
  std::int32_t result = 3;
  // a box ended without a button (a close request) is Cancel: nothing of the adjustment stays
  if (pressed == cancel_index || pressed < 0) {
    tmi_upload_config(snapshot);
    result = 4;
  } else if (tolerance > 0 && code != TMI_POINT_ZERO) {
    // Comes after the adjustment is accepted, since the other gains are compared with the new one.
    // A tolerance of 0 or less turns the check off.
    tig_check_gain_agreement(code, tolerance);
  }
  // Both outcomes pass here, so the flash write follows a restored configuration as well as a kept
  // one, including gains changed by the agreement check.
  std::int32_t keep = TM_TYPE_KEEP;
  tmi_get_data_ini(keep, -1, 0, "", true, false);
  tmi_flash_write();
  return result;
}

void tig_check_gain_agreement(std::int32_t& code, double& tolerance) {
  std::vector<double> gains;
  const std::int32_t n = tmi_read_span_gains(gains);
  const std::int32_t k = tmi_point_index(code);
  // k must lie within both the reported count and the vector, as the two may differ; otherwise
  // there is no adjusted gain to compare with.
  if (k < 0 || k >= n || k >= static_cast<std::int32_t>(gains.size())) return;
  const double gk = gains[static_cast<std::size_t>(k)];
  // an adjusted gain of 0 gives no ratio to compare against
  if (gk == 0) return;
  std::string text;
  std::string names;
  int disagreeing = 0;
  for (std::int32_t i = 0; i < n && i < static_cast<std::int32_t>(gains.size()); ++i) {
    if (i == k) continue;
    const double gi = gains[static_cast<std::size_t>(i)];
    // Relative difference to the adjusted gain: 2.02 against 2.00 gives 0.01, which exceeds a
    // tolerance of 0.005 and is reported as 1.000%.
    const double d = gi / gk - 1;
    // Written as a negation so that a difference that is not a number is skipped as well.
    if (!(std::fabs(d) > std::fabs(tolerance))) continue;
    text += tmi_point_name(k) + " gain (" + general_text(gk) + ")" + "\r\n" + " and " + tmi_point_name(i) +
            " gain (" + general_text(gi) + ")" + " disagree by more than " +
            format_pattern(tolerance * 100, "0.000") + "% (" + format_pattern(d * 100, "0.000") + "%)" +
            "\r\n";
    names += (disagreeing ? ", " : "") + tmi_point_name(i);
    ++disagreeing;
  }
  if (disagreeing == 0) return;
  const std::string question =
      disagreeing == 1 ? "Change the " + names + " gain?" : "Change these (" + names + ") gains";
  // Index 0 is "Yes"; with another result the gains stay as they are.
  if (gmb_warn(text + "\r\n" + question, "Yes|No", "") == 0) tmi_copy_span(code);
}

}  // namespace qor
