// The parameter dialogs of the main window, over the multi-field input
// dialog: read the values, ask, check, show the problems, ask again until the
// values pass or the user cancels, then send.
#include <QDateTime>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "config/check_report.h"
#include "config/checks.h"
#include "link/axo_window.h"
#include "link/constants.h"
#include "link/inst_settings.h"
#include "link/model_rules.h"
#include "link/tmi_record.h"
#include "main/access.h"
#include "main/frm_main.h"
#include "main/settings_names.h"
#include "shared/dialogs/gmb.h"
#include "shared/dialogs/user_input.h"
#include "shared/numfmt.h"
#include "shared/numlib.h"
#include "shared/runtime.h"
#include "shared/timing.h"

namespace qor {

namespace ms = main_settings;

namespace {

// Runs the parameter dialogs: values are read from the instrument or from the window's own
// settings, joined with a delimiter into lists and shown by the shared input dialog. That dialog
// keeps the entries, and field() fetches them by index for checking and sending, so the order in
// which the lists are built decides which parameter a value belongs to. A failed check shows a
// message and then the same dialog again, until the entries pass or the user gives up. Three
// dialogs are split into an edit and a write method; the write reads the same entries again, so it
// must run before another input dialog replaces them.
const std::string kDelim = "`";
const std::string kCrLf = "\r\n";

// Returns the place of the chosen button counted from 0, so with "Yes|No" a result of 0 is Yes,
// and with "Cancel|Reenter Data" a result of 1 is the second button.
std::int16_t error_box(const std::string& text, const std::string& buttons) {
  return gmb_box(text, buttons, 0, "", "Courier New", 0, 8, 36);
}

// The text comes from the dialog at each call, so after user_input_show_again the same index gives
// the new entry.
std::string field(std::int16_t index) {
  std::string value;
  user_input_get_value(index, value);
  return value;
}

// One field of the grouped form and the empty item that ends it. An empty
// item ends a field where it stands, so an empty value or comment goes as a
// blank, which the dialog trims away.
std::string grouped_field(const std::string& label, const std::string& value, const std::string& comment) {
  // Writing | for the delimiter, the label Slope with the value 0.5 and no comment becomes
  // "Slope|0.5| ||". The blank keeps the empty comment from being taken for the end of the field.
  auto piece = [](const std::string& s) { return s.empty() ? std::string(" ") : s; };
  return label + kDelim + piece(value) + kDelim + piece(comment) + kDelim + kDelim;
}

// The grouped form of these fields; the last one's end mark would make an empty field.
bool ask_grouped(std::string list, const std::string& title) {
  // The two delimiters that close the last field are cut off, while those between fields stay.
  list.resize(list.size() - 2 * kDelim.size());
  return user_input_grouped(kDelim, list, title);
}

// The label of the field goes in front and a line end behind, so several problems can be joined
// into one message with a line for each.
std::string numeric_problem(std::int16_t index, const std::string& text) {
  return user_input_get_label(index) + text + kCrLf;
}

}  // namespace

// Values are shown multiplied by the display scaling and sent divided by it. With a scaling of
// 0.5, a value read as 200 is shown as 100, and an entry of 100 goes back as 200.
void frm_main::main_adjustment_setup_dialog() {
  static const std::array<const char*, 3> names = {"Full Scale", "Positive Load Value",
                                                   "Negative Load Value"};
  const AxoAdjustmentSetup setup = axo_read_adjustment_setup();
  const float d = setup.display_scaling;
  const std::array<float, 3>& read_value = setup.values;
  const std::string& unit = setup.unit;
  // The entries are divided by this scaling later, so a zero ends the dialog before anything is
  // shown or written.
  if (d == 0) {
    // every value is shown and sent scaled by the display scaling
    error_box(
        "The display scaling (\"DS\") reads 0:" + kCrLf + "the adjustment values cannot be shown or set.",
        "OK");
    main_refresh_unit_captions();
    return;
  }

  std::string labels;
  std::string values;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      labels += kDelim;
      values += kDelim;
    }
    labels += std::string(names[i]) + " (" + unit + ")";
    const std::string shown = general_text_single(d * read_value[i]);
    // The leading ")" goes to the dialog as part of the value text, and only for the first field
    // when mode_is_tech() is false.
    values += i == 0 && !mode_is_tech() ? ")" + shown : shown;
  }

  if (user_input_lists(kDelim, labels, values, "Adjustment Setup", "")) {
    for (;;) {
      std::string problems;
      // The first two values may not be negative and the third may not be positive. The numeric
      // test comes first, so cdbl sees only text that passed it.
      for (std::int16_t i = 0; i < 3; ++i) {
        const std::string v = field(i);
        if (!is_numeric(v)) {
          problems += numeric_problem(i, "must be numeric");
        } else if (i < 2 && cdbl(v) < 0) {
          problems += numeric_problem(i, " greater than 0");
        } else if (i == 2 && cdbl(v) > 0) {
          problems += numeric_problem(i, " less than 0");
        }
      }
      // An entry left without a value marks a parameter that is not to be written, which is
      // different from sending a zero or an empty text.
      std::array<std::optional<std::string>, 3> sent;
      if (problems.empty()) {
        for (std::int16_t i = 0; i < 3; ++i)
          sent[static_cast<std::size_t>(i)] = general_text(cdbl(field(i)) / d);
        axo_write_adjustment_setup(sent);
        break;
      }
      error_box(problems, "OK");
      // Giving up after a failed check writes back what was read. Those numbers are still
      // unscaled, so they are not divided by the display scaling. Cancelling the very first
      // showing writes nothing.
      if (!user_input_show_again()) {
        // a value whose read was given up is not known, so it is not sent back
        for (std::size_t i = 0; i < sent.size(); ++i)
          if (setup.read[i]) sent[i] = general_text_single(read_value[i]);
        axo_write_adjustment_setup(sent);
        break;
      }
    }
  }
  // The captions are refreshed after a cancel as well as after a write.
  main_refresh_unit_captions();
}

void frm_main::main_analog_output_setup_dialog() {
  // replies are microvolts and millihertz; the dialog shows volts and hertz
  static const std::array<double, 4> factors = {0.000001, 0.000001, 0.001, 0.001};
  // The result holds four replies in a fixed order, volts at zero, volts at full scale, frequency
  // at zero and frequency at full scale; labels, factors and fields all use that order.
  const AxoAnalogOutputs outputs = axo_read_analog_outputs();
  const std::array<std::string, 4>& replies = outputs.replies;
  const std::string zero_text = "(0 " + outputs.unit_at_zero + ")";
  const std::string fs_text =
      "(" + format_number(cdbl(outputs.full_scale) * outputs.display_scaling, 7, -2, false, " ") + " " +
      outputs.unit_at_fs + ")";

  const std::string labels = "Volts Out At 0 " + zero_text + kDelim + "Volts Out At FS " + fs_text + kDelim +
                             "Frequency at 0 " + zero_text + kDelim + "Frequency at FS " + fs_text;
  std::string values;
  for (std::size_t i = 0; i < replies.size(); ++i) {
    if (i > 0) values += kDelim;
    // A reply of 5000000 microvolts is shown as 5, and 10000000 millihertz as 10000.
    values += general_text(clng(val(replies[i])) * factors[i]);
  }
  // The comments are one literal that carries the delimiter itself, so a change of kDelim has to
  // be made here too.
  if (!user_input_lists(kDelim, labels, values, "Analog Output Setup", "(V)`(V)`(Hz)`(Hz)")) return;

  for (;;) {
    std::string problems;
    for (std::int16_t i = 0; i < 4; ++i)
      if (!is_numeric(field(i))) problems += numeric_problem(i, " must be numeric");
    if (!problems.empty()) {
      error_box(problems, "OK");
    } else {
      const double v0 = cdbl(field(0));
      const double vfs = cdbl(field(1));
      const double f0 = cdbl(field(2));
      const double ffs = cdbl(field(3));
      // The output is taken as a straight line, so the value at negative full scale lies as far
      // from zero on the other side: with 2.5 V at zero and 5 V at full scale it is 2 * 2.5 - 5 =
      // 0 V. Each helper returns an empty text when its value is in range.
      const std::string ranges =
          main_check_volts_out_range(v0, "0") + main_check_volts_out_range(vfs, "+FS") +
          main_check_volts_out_range(2 * v0 - vfs, "-FS") + main_check_frequency_out_range(f0, "0") +
          main_check_frequency_out_range(ffs, "+FS") + main_check_frequency_out_range(2 * f0 - ffs, "-FS");
      // Range problems are only a warning: Yes sends the values all the same, and another answer
      // leads back to the dialog.
      const bool accepted =
          ranges.empty() ||
          error_box("Range Problems:" + kCrLf + ranges + kCrLf + "Is this what you want to do?", "Yes|No") ==
              0;
      if (accepted) {
        std::array<std::optional<std::string>, 4> sent;
        for (std::int16_t i = 0; i < 4; ++i) {
          const auto at = static_cast<std::size_t>(i);
          // The instrument gets whole numbers in its small units, so 5 V goes out as 5000000.
          sent[at] = int_text(clng(cdbl(field(i)) / factors[at]));
        }
        axo_write_analog_outputs(sent);
        return;
      }
    }
    // Reached after a text that is not numeric and also after a refused range warning.
    if (!user_input_show_again()) {
      // only what the instrument actually answered goes back
      std::array<std::optional<std::string>, 4> sent;
      // The reply goes back as the text that came in, with no conversion; one that is not numeric
      // leaves its parameter unset.
      for (std::size_t i = 0; i < replies.size(); ++i)
        if (is_numeric(replies[i])) sent[i] = replies[i];
      axo_write_analog_outputs(sent);
      return;
    }
  }
}

// The fields alternate: span i stands in field 2 * i and its count in field 2 * i + 1, so the
// third pair fills fields 4 and 5. Labels, values and comments must all keep this order.
void frm_main::main_calibration_setup_dialog() {
  const AxoCalibrationValues read = axo_read_calibration_values();
  std::string labels;
  std::string values;
  for (std::size_t i = 0; i < read.spans.size(); ++i) {
    if (i > 0) {
      labels += kDelim;
      values += kDelim;
    }
    // the fields are named by their mnemonics
    labels += axo_calibration_word(2 * i) + kDelim + axo_calibration_word(2 * i + 1);
    values += read.spans[i] + kDelim + int_text(read.counts[i]);
  }
  const std::string unit = tmi_model_unit(read.model);
  const std::string comments =
      "Full Scale(" + unit + ")`Zero (mRRC)`+Load (" + unit + ")`+Reading (mRRC) 39893808`-Load (" + unit +
      ")`-Reading (mRRC) -39893808`+Shunt (" + unit + ")`+SReading (mRRC) 117177784`-Shunt (" + unit +
      ")`-SReading (mRRC) -117177784";
  // Unlike the two dialogs above, a cancel at any stage here leaves the instrument as it is and
  // writes nothing back.
  if (!user_input_lists(kDelim, labels, values, "Calibration", comments)) return;
  for (;;) {
    std::string problems;
    for (std::int16_t i = 0; i < 10; ++i)
      if (!is_numeric(field(i))) problems += numeric_problem(i, " must be numeric");
    if (problems.empty()) {
      std::array<std::string, 10> sent;
      // The entries are sent as the typed text; is_numeric is the only test they go through.
      for (std::int16_t i = 0; i < 10; ++i) sent[static_cast<std::size_t>(i)] = field(i);
      axo_write_calibration_values(sent);
      return;
    }
    error_box(problems, "OK");
    if (!user_input_show_again()) return;
  }
}

// These limits belong to the program and not to the instrument: they are kept in torque_limits and
// saved as a setting.
void frm_main::main_edit_torque_limits() {
  const std::string list = grouped_field("High Limit", general_text_single(torque_limits.high), "") +
                           grouped_field("Lower Limit", general_text_single(torque_limits.low), "");
  if (!ask_grouped(list, "Torque Limits")) return;
  // Local copies take the conversions, so the limits in use do not change until both entries have
  // passed.
  float high = 0;
  float low = 0;
  // a number beyond the single's range is refused as a text is
  while (!to_single(field(0), high) || !to_single(field(1), low)) {
    error_box("Input needs to be numeric!", "OK");
    // Giving up here leaves the old limits in force and the saved setting untouched.
    if (!user_input_show_again()) return;
  }
  torque_limits.high = high;
  torque_limits.low = low;
  // The setting holds the lower limit first, the reverse of the dialog's order: a high of 100 and
  // a low of -50 are saved as "-50,100".
  tmi_save_text_setting(
      ms::SEC_SETTINGS, ms::KEY_TORQUE_LIMITS,
      general_text_single(torque_limits.low) + "," + general_text_single(torque_limits.high));
}

namespace {

// The label and the example text for one identity field; the row's place in the table is the index
// of its reply.
struct InfoRow {
  const char* label;
  const char* comment;
};

// In the order of axo_read_information's replies; the firmware decides how many are shown.
const std::array<InfoRow, 10> kInfoRows = {{
    {"Model Number", "Example:\r\n   VEMQ50505V(3-7)"},
    {"Serial Number", "for stock units\r\n   use Shaft SN"},
    {"Customer Name", "if no customer\r\n   type \"Stock\""},
    {"Work Order Number", "Example:\r\n   VA000001"},
    {"FullScale Counts", "Example:\r\n   20000"},
    {"Shaft Number", "Example:\r\n   22000"},
    {"Shunt Scaling", "Example:(Don't change from 1.000!)\r\n   1.0000"},
    {"Analog Ouput Scaling A", "Example:(Don't change from 1.000!)\r\n   1.000"},
    {"Analog Ouput Scaling B", "Example:\r\n   0.200"},
    {"Analog Ouput Scaling C", "Example:\r\n   0.100"},
}};

// Gathers all problems in one text, so the user sees them together; an empty result means that the
// entries pass.
std::string torquemeter_information_problems(std::size_t rows) {
  std::string problems;
  const std::string fs = field(4);
  if (!is_numeric(fs)) {
    problems += numeric_problem(4, " must be numeric");
  } else if (cdbl(fs) < 1000 || cdbl(fs) > 32766) {
    // Both ends are allowed, so 1000 and 32766 themselves pass.
    problems += numeric_problem(4, " must be between 1000 and 32766");
  }
  const std::string sh = field(5);
  if (!is_numeric(sh)) {
    problems += numeric_problem(5, " must be numeric");
  } else if (cdbl(sh) > 1000000) {
    problems += numeric_problem(5, " must be less than 1000000");
  }
  double capacity = 0;
  double unit_factor = 0;
  std::string unit_name;
  // Only the returned position is used: 0 means the model number could be read, another value is
  // the character where reading it failed. The capacity, factor and unit are dropped.
  const std::int32_t at = tmi_model_capacity(field(0), capacity, unit_factor, unit_name);
  if (at != 0) {
    problems += numeric_problem(0, " should be something like \"50507V(1-3)\"");
    problems += "   (problem at character " + int_text(at) + ")" + kCrLf;
  }
  // The scaling fields start at index 6, and rows says how many fields the dialog has. The test is
  // on the size without the sign, so 1.999 and -1.999 pass and 2 does not.
  for (std::size_t i = 6; i < rows; ++i) {
    const auto index = static_cast<std::int16_t>(i);
    const std::string v = field(index);
    if (!is_numeric(v)) {
      problems += numeric_problem(index, " must be numeric");
    } else if (std::fabs(cdbl(v)) >= 2) {
      problems += numeric_problem(index, " should be less than 2.0");
    }
  }
  return problems;
}

}  // namespace

// True means that the entries passed or were accepted and still stand in the dialog, ready for
// main_write_torquemeter_information; nothing is sent from here.
bool frm_main::main_edit_torquemeter_information() {
  const std::vector<std::string> replies = axo_read_information();
  // The shorter of the two lengths keeps both the replies and the table within bounds.
  const std::size_t rows = std::min(replies.size(), kInfoRows.size());
  std::string list;
  for (std::size_t i = 0; i < rows; ++i)
    list += grouped_field(kInfoRows[i].label, replies[i], kInfoRows[i].comment);
  if (!ask_grouped(list, "Torquemeter Information")) return false;
  // A count different from the number of rows shows that the text was split in other places than
  // intended, so the entries can no longer be matched by index.
  if (static_cast<std::size_t>(user_input_count()) != rows) {
    // a reply holding the list's delimiter would move every later value to the wrong parameter
    error_box("The instrument's identity replies could not be shown field by field;" + kCrLf +
                  "nothing is changed.",
              "OK");
    return false;
  }
  for (;;) {
    const std::string problems = torquemeter_information_problems(rows);
    if (problems.empty()) {
      // Only the first four fields are searched, and the search stops at the first hit, so the
      // question names one field even if several contain the sign.
      std::int16_t hash_field = -1;
      for (std::int16_t i = 0; i < 4 && hash_field < 0; ++i)
        if (field(i).find('#') != std::string::npos) hash_field = i;
      if (hash_field < 0) return true;
      if (error_box(user_input_get_label(hash_field) + " has a \"#\" in it which might cause " +
                        "problems for the configuration files." + kCrLf + "Proceed anyway?",
                    "Yes|?!No") == 0) {
        return true;
      }
    } else {
      error_box(problems, "OK");
    }
    if (!user_input_show_again()) return false;
  }
}

// Sends the entries by position, in the order in which axo_read_information gave them, and returns
// the first one, the model number, as it was entered.
std::string frm_main::main_write_torquemeter_information() {
  std::vector<std::string> fields;
  for (std::int16_t i = 0; i < user_input_count(); ++i) fields.push_back(field(i));
  axo_write_information(fields);
  return field(0);
}

// Temperatures are held in tenths of a degree, so 705 is shown as 70.5. The reading is also scaled
// by the uV/V per raw count: with 0.01, a stored 500 is shown as 0.5.
bool frm_main::main_edit_zero_temp_compensation() {
  const double uvpv_per_raw = tmi_get_number(TMI_UVPV_PER_RAW);
  const AxoZeroTempCompensation tc = axo_read_zero_temp_compensation();
  const std::string list =
      grouped_field("Ambient Temperature", general_text(tc.ambient * 0.1), sym_degf()) +
      grouped_field("Elevated Temperature", general_text(tc.elevated * 0.1), sym_degf()) +
      grouped_field("Elevated Reading", general_text(tc.reading * 0.1 * uvpv_per_raw), sym_uvpv());
  const std::string title =
      "TC-" + tmi_get_text(TMI_UID) + "  " + datetime_text(QDateTime::currentDateTime(), "T");
  if (!ask_grouped(list, title)) return false;
  struct Range {
    double low, high;
    std::string unit;
  };
  // The ranges follow the order of the fields: ambient, elevated, reading.
  const std::array<Range, 3> ranges = {{{67, 90, sym_degf()}, {170, 180, sym_degf()}, {-10, 10, sym_uvpv()}}};
  for (;;) {
    // Numeric entries are required, so this comes before the range test, whose conversion depends
    // on it. Only the first bad field is reported.
    std::int16_t bad = -1;
    for (std::int16_t i = 0; i < 3 && bad < 0; ++i)
      if (!is_numeric(field(i))) bad = i;
    if (bad >= 0) {
      if (error_box(user_input_get_label(bad) + " must be numeric!", "Cancel|Reenter Data") != 1)
        return false;
    } else {
      // The check report is shared, so it is reset before the three range checks add to it;
      // otherwise earlier failures could be mixed into this text.
      chk_reset();
      for (std::int16_t i = 0; i < 3; ++i) {
        const Range& r = ranges[static_cast<std::size_t>(i)];
        chk_range(cdbl(field(i)), r.low, r.high, user_input_get_label(i), r.unit, false, "");
      }
      const std::string failed = chk_fail_text();
      if (failed.empty()) return true;
      // A value out of range can still be accepted with Yes, whereas a text that is not numeric
      // cannot.
      if (error_box(failed + kCrLf + "Continue Anyway?", "Yes|No") == 0) return true;
    }
    if (!user_input_show_again()) return false;
  }
}

bool frm_main::main_write_zero_temp_compensation() {
  const double uvpv_per_raw = tmi_get_number(TMI_UVPV_PER_RAW);
  // The conversion below divides by this factor. The edit method only multiplies by it, so the
  // dialog can have been shown with a factor of 0.
  if (uvpv_per_raw == 0) {
    error_box("The instrument's uV/V per raw count is 0:" + kCrLf +
                  "the temperature compensation cannot be converted and was not written.",
              "OK");
    return false;
  }
  // temperatures in tenths of a degree F, the reading in raw counts over ten
  AxoZeroTempCompensation tc;
  tc.ambient = clng(cdbl(field(0)) / 0.1);
  tc.elevated = clng(cdbl(field(1)) / 0.1);
  // Undoes the scaling of the edit method: with 0.01 uV/V per raw count, an entry of 0.5 gives 0.5
  // / 0.1 / 0.01 = 500.
  tc.reading = clng(qor::round(cdbl(field(2)) / 0.1 / uvpv_per_raw));
  axo_write_zero_temp_compensation(tc);
  return true;
}

// The stored slope is in millionths, so 25 is shown as 0.000025. True leaves the entry in the
// dialog for the write method.
bool frm_main::main_edit_span_temp_compensation() {
  const std::string list =
      grouped_field("Slope", general_text(axo_read_span_temp_compensation() * 0.000001), "/" + sym_degf());
  if (!ask_grouped(list, "Temperature Span Compensation")) return false;
  while (!is_numeric(field(0))) {
    // Only the second button goes on to show the dialog again; another result ends the edit and
    // nothing is sent.
    if (error_box(field(0) + " must be numeric!", "Cancel|Reenter Data") != 1) return false;
    if (!user_input_show_again()) return false;
  }
  return true;
}

// Takes the slope from the dialog's first field, so it belongs directly after an edit that
// returned true. An entry of 0.000025 is sent as 25.
void frm_main::main_write_span_temp_compensation() {
  // the slope goes in parts per million per degree F
  axo_write_span_temp_compensation(clng(cdbl(field(0)) * 1000000));
}

}  // namespace qor
