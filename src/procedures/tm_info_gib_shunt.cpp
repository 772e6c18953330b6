// The shunt calibration.
#include <cmath>
#include <vector>

#include "link/adjust.h"
#include "link/calpoints.h"
#include "link/config_loader.h"
#include "link/config_writer.h"
#include "link/connect.h"
#include "link/constants.h"
#include "link/families.h"
#include "link/filters.h"
#include "link/inst_settings.h"
#include "link/noise.h"
#include "link/readings.h"
#include "link/shunt.h"
#include "link/shunt_cal.h"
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

// Measures the shunt spans of the connected instrument and, once the operator accepts the report,
// writes them as its shunt adjustment. The steps alternate zero and shunt readings, so an odd
// index is a shunt reading and the element before it is its zero. The configuration is saved
// first; then come the filter, the readings, switching the shunt off, the report box and the
// filter's return. Cancel uploads the saved configuration, acceptance writes the new values, and
// both ways end in the flash write.
struct Step {
  RunningStats stats = stts_new();
  std::int32_t shunt = TMI_SHUNT_NONE;
  std::string name;
  double temperature_f = 0;
};

constexpr double kWaitBoxSeconds = 3.8;
constexpr double kSampleSeconds = 3.0;

Step zero_step() { return {stts_new(), TMI_SHUNT_NONE, "Zero"}; }
Step positive_step() { return {stts_new(), TMI_SHUNT_POS, "Positive Shunt"}; }
Step negative_step() { return {stts_new(), TMI_SHUNT_NEG, "Negative Shunt"}; }

// The box is modeless, so the caller goes on to switch or sample while it stands; each use is
// followed by gmb_close.
void wait_box(const std::string& text, std::int32_t style) {
  gmb_box(text, "OK", style + gmb_modeless, "", "Courier New", kWaitBoxSeconds, 8, 36);
}

}  // namespace

// True means that the operator accepted the report, also when apply is false or the write returned
// an error text. Cancelling the first prompt returns before the filter, the shunt or the flash is
// touched.
bool tig_get_shunt_values(std::int32_t& code, bool& apply, bool& skip_prompt, bool& tech,
                          bool& pass_through) {
  // Taken before anything on the instrument changes, because Cancel after the measurement uploads
  // exactly this text.
  std::string snapshot = tmi_download_config();
  const double fs = tmi_get_number(TMI_FS_LBFIN);
  std::vector<Step> steps;
  std::string instruction;
  switch (code) {
    case TMI_SHUNT_POS:
      steps = {zero_step(), positive_step()};
      instruction = "UnLoad transducer to get + Shunt Value";
      break;
    case TMI_SHUNT_NEG:
      steps = {zero_step(), negative_step()};
      instruction = "UnLoad transducer to get - Shunt Value";
      break;
    case TMI_SHUNT_BOTH:
      steps = {zero_step(), positive_step(), zero_step(), negative_step()};
      instruction = "UnLoad transducer to get Shunt Values";
      break;
    default:
      tig::unknown_cal("", code);
  }
  std::string value_format = sigdig_format(fs, 7, false);

  if (!skip_prompt) {
    std::string warning;
    std::int32_t mask = DDAT_MASK_OK_CANCEL;
    // OK leaves the loop only when the present load is below 1% of full scale: with 1000 lbf-in a
    // reading of 9 passes, while 10 shows the prompt again with the warning. For a technician that
    // second prompt offers Continue in place of OK, and Continue leaves without a new check.
    for (;;) {
      std::string info =
          instruction + "\r\n" + "          Full Scale=" + tig::full_scale_text(fs) + " lbf-in" + warning;
      std::string units = "lbf-in";
      std::string caption = "Shunt Adjustment";
      std::string no_input;
      std::string no_label;
      const std::int32_t pressed = ddat_show(info, units, mask, caption, no_input, no_label, value_format);
      if (pressed == DDAT_CANCEL || pressed < 0) return false;  // no button: a close request
      if (pressed == DDAT_CONTINUE) break;
      warning.clear();
      if (0.01 * std::fabs(fs) > std::fabs(tmi_read_data_lbfin())) break;
      warning = "\r\n\r\nWARNING: 1% OF FULL SCALE < CURRENT DATA";
      mask |= 1 << DDAT_WARNING_BIT;
      if (tech) {
        mask |= 1 << DDAT_CONTINUE;
        mask &= ~(1 << DDAT_OK);
      }
    }
  }

  // Kept in a variable so that the pop after the report box matches the push made here.
  const bool filter_pushed = !tmi_has_shunt();
  if (filter_pushed) tmi_push_filter(-1);
  const double uvpv_per_raw = tmi_get_number(TMI_UVPV_PER_RAW);
  const std::string raw_name = tmi_get_text(TMI_RAW_NAME);
  const double start = ms_counter();
  double end = start;
  std::string report;
  std::string buttons = "OK|Cancel";
  std::int32_t style = 0;
  double spans[2] = {0, 0};

  for (std::size_t j = 0; j < steps.size(); ++j) {
    Step& step = steps[j];
    wait_box("Please wait for " + tmi_shunt_name(step.shunt) + "...", style);
    const bool switched = tmi_set_shunt_verified(step.shunt);
    gmb_close();
    if (!switched) {
      // With "Cancel" as the only button the report can't be accepted, so a failed switch ends in
      // the snapshot's upload.
      report += "ERROR:Unable to set desired shunt state:" + tmi_shunt_name(step.shunt);
      buttons = "Cancel";
      break;
    }
    wait_box((report.empty() ? "" : report + "\r\n") + "Please wait for " + step.name + " Reading", style);
    const double before_f = tmi_read_temperature_f();
    double seconds = kSampleSeconds;
    double filter_hz = 0;
    std::string log_error;
    step.stats = tmi_sample_noise_raw(seconds, filter_hz, log_error);
    end = ms_counter();
    // The mean of the temperatures before and after sampling, 71 for 70 and 72; the last step's
    // value goes out with the adjustment.
    step.temperature_f = (before_f + tmi_read_temperature_f()) / 2;
    gmb_close();

    report += step.name + " Reading" + " finished." + "\r\n";
    const bool second_of_pair = j % 2 == 1;
    // Step 1 is reported against step 0 and step 3 against step 2, so each shunt reading uses the
    // zero taken just before it. Zero readings themselves get no offset.
    const double offset = second_of_pair ? stts_mean(steps[j - 1].stats) : 0;
    const double percent = tig::percent_fs_scale(tmi_point_raw(TMI_POINT_POS));
    report += stts_report_block(step.stats, raw_name, 1, 0, sym_uvpv(), uvpv_per_raw, offset, "%FS", percent,
                                offset, "", 0, 0);
    report += tmi_noise_warnings(step.stats, uvpv_per_raw, false, TMI_NO_TEMPERATURE);
    // The whole report so far is searched, so a warning from an early step still colours the box
    // and changes the buttons at the end.
    if (tig::has_error_or_warning(report)) {
      buttons = "Continue Anyway|?!Cancel";
      style = gmb_style_yellow;
    }
    // a run that gave up has no mean to take a span from
    if (stts_count(step.stats) <= 0) {
      report += "Too few samples taken (" + general_text(stts_count(step.stats)) + ")";
      buttons = "Cancel";
      break;
    }
    if (second_of_pair) {
      const double span = stts_mean(step.stats) - stts_mean(steps[j - 1].stats);
      // Steps 1 and 3 fill spans[0] and spans[1]. With a single direction, negative included, the
      // span is in spans[0] and spans[1] stays 0.
      spans[j / 2] = span;
      report += step.name + " Span=" + format_pattern(span, "0.000") + " units" + " (" +
                format_pattern(span * uvpv_per_raw, "0.0000") + sym_uvpv_sp() + ")" + "\r\n";
      if (j == 3) {
        report += "   ";
        // Equal and opposite spans add up to zero: 5000 and -4990 leave 10, which is 0.2% of the
        // first span.
        report += spans[0] != 0
                      ? format_pattern((spans[1] + spans[0]) / spans[0], "0.000%") + " +/- Shunt Asymmetry"
                      : std::string("Shunt Asymmetry undefined (zero first span)");
        report += "\r\n";
      }
      // one empty line after each span
      report += "\r\n";
    }
  }
  // Also reached after a break, so the shunt is switched off before the report box waits for the
  // operator.
  tmi_set_shunt(TMI_SHUNT_NONE);

  const double elapsed = (end - start) * 0.001;
  report = tig_report_header() + "\r\n" + report;
  // the rate is the instrument's averaging count over the whole measurement, waits included
  const std::string title =
      tig::title_line(elapsed, tig::rate_of(tmi_get_number(TMI_NUMBER_TO_AVERAGE), elapsed));
  // shown only: the sampling runs have logged their statistics already
  const std::int16_t pressed = gmb_box(report, buttons, style, title, "Courier New", 0, 8, 36);
  if (filter_pushed) tmi_pop_filter();

  // Cancel is the second button in every two-button list used here and index 0 when it stands
  // alone.
  const std::int16_t cancel_index = buttons.find('|') != std::string::npos ? 1 : 0;
  bool accepted = false;
  // a box ended without a button (a close request) is Cancel: nothing is written
  if (pressed == cancel_index || pressed < 0) {
    tmi_upload_config(snapshot);
  } else {
    accepted = true;
    if (apply) {
      // The zero belonging to the last shunt reading: index 0 of two steps, index 2 of four.
      const Step& zero = steps[steps.size() - 2];
      const std::string not_written = tmi_write_shunt_adjust(
          code, stts_mean(zero.stats), spans[0], spans[1], steps.back().temperature_f, pass_through ? 1 : 0);
      // an accepted report must not pass for written when the instrument kept its old values
      if (!not_written.empty()) gmb_warn(not_written, "OK", "");
      std::int32_t keep = TM_TYPE_KEEP;
      tmi_get_data_ini(keep, -1, 0, "", true, false);
    }
  }
  // Comes after both branches, so it follows either the restored configuration or the new
  // adjustment.
  tmi_flash_write();
  return accepted;
}

}  // namespace qor
