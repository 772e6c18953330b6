/*
 * Trims the analog output's calibration points and shows each change on the output at once.
 * form_load saves the starting values, works out the step sizes, lays out the controls and starts
 * the timer, whose single tick stays in a loop until the window ends. Clicks leave a request in
 * aoc_state, and the loop carries it out through aoc_step_point, so the handlers themselves send
 * no commands. A newer request overwrites one not yet taken. Both ways out of the loop release the
 * output before the dialog closes.
 */
#include "procedures/frm_anaout_cal.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>

#include "link/axo_commands.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "platform/clock.h"
#include "platform/open_modals.h"
#include "platform/prompts.h"
#include "platform/screen.h"
#include "platform/text_qt.h"
#include "procedures/main_services.h"
#include "procedures/tool_window_util.h"
#include "shared/dialogs/layout.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {
namespace {

constexpr double kMin = RS232_MIN_TIMEOUT;
constexpr std::int16_t kTries = 3;
// Index order matters: entry i belongs to the point with letter_of(i), the same index used for the
// saved values and for state 40 + i.
constexpr const char* kPointCaptions[AOC_POINTS] = {"+10V", "+5V", "+0V", "-5V", "-10V"};

std::int32_t whole(double twips) { return static_cast<std::int32_t>(twips); }

// The callback asks the loop to leave but keeps a pending Cancel (80), which must still write the
// saved values back.
const bool registered = proc_register_window<frm_anaout_cal>(AOC_WINDOW_NAME, [](frm_anaout_cal& w) {
  if (w.aoc_state != 80) w.aoc_state = 60;
});

}  // namespace

void aoc_show() { proc_show_form(AOC_WINDOW_NAME); }

// The span from ada to adc stands for 10000 mV. With ada 530000 and adc 330000, 1000 mV becomes
// 20000 and 0.1 mV becomes 2, while 0.01 mV would round to 0, so entries 5 and 6 are set to one
// unit instead. The last entry stays 0 and acts as a step that changes nothing.
std::array<std::int32_t, AOC_STEPS + 1> aoc_dac_steps(const std::array<float, AOC_STEPS>& mv, double ada,
                                                      double adc) {
  std::array<std::int32_t, AOC_STEPS + 1> out{};
  for (int i = 0; i < AOC_STEPS; ++i)
    out[static_cast<std::size_t>(i)] = clng(mv[static_cast<std::size_t>(i)] * (ada - adc) / 10000.0);
  out[5] = 1;
  out[6] = -1;
  return out;
}

std::int32_t aoc_limit_value(std::int32_t value, std::int64_t delta) {
  // The sum is taken in 64 bits so it cannot wrap: 655000 + 1000 becomes 655350, and -200 - 100
  // stays -300. The lower bound just keeps the cast in range.
  const std::int64_t v = std::min<std::int64_t>(static_cast<std::int64_t>(value) + delta, AOC_CODE_MAX);
  return static_cast<std::int32_t>(std::max<std::int64_t>(v, INT32_MIN));
}

frm_anaout_cal::frm_anaout_cal() : QDialog(nullptr) {
  // close box, no minimise or maximise button
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  fr_choice = new QGroupBox(this);
  fr_choice->setTitle("What to Adjust");
  // One option and one step button exist from the start; form_load makes the rest with their
  // fonts.
  rb_volts.push_back(new QRadioButton(fr_choice));
  btn_ch.push_back(new QPushButton(this));
  btn_cancel = new QPushButton("Cancel", this);
  btn_exit = new QPushButton("Exit", this);
  lb_info = new QLabel(this);
  lb_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  for (QPushButton* b : {btn_cancel, btn_exit}) b->setAutoDefault(false);
  connect(btn_cancel, &QPushButton::clicked, this, [this] { aoc_state = 80; });
  connect(btn_exit, &QPushButton::clicked, this, [this] { aoc_state = 60; });
  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { timer1_timer(); });
}

double frm_anaout_cal::aoc_text_height(const std::string& text, QWidget* control) {
  // Leaves the control's font on the form, so later measurements against the form depend on which
  // control was measured last.
  copy_font_to_form(this, control);
  return text_height(this, text);
}

void frm_anaout_cal::form_load() {
  aoc_state = 0;
  Timer1->stop();
  aoc_step_mv = {1000.0f, 100.0f, 10.0f, 1.0f, 0.1f, 0.01f, -0.01f, -0.1f, -1.0f, -10.0f, -100.0f, -1000.0f};
  // Needs aoc_step_mv filled in first.
  aoc_compute_dac_steps();
  const bool tech = proc_mode_is_tech();
  const std::string prefix = proc_ao_msg();
  const double m = layout_margin();

  // points
  const double opt_h = 1.5 * aoc_text_height("Mj", rb_volts[0]);
  double opt_w = 0, opt_h_unused = 0;
  text_extent(this, rb_volts[0], "-10V", opt_h_unused, opt_w);
  opt_w += 3 * opt_h;  // the option's circle and a little room
  const double frame_title_h = aoc_text_height("Mj", fr_choice);
  for (int i = 0; i < AOC_POINTS; ++i) {
    if (static_cast<std::size_t>(i) >= rb_volts.size()) {
      auto* r = new QRadioButton(fr_choice);
      r->setFont(rb_volts[0]->font());
      rb_volts.push_back(r);
    }
    QRadioButton* r = rb_volts[static_cast<std::size_t>(i)];
    Geometry g;
    g.left = whole(m);
    g.top = whole(frame_title_h + m + i * (opt_h + m));
    g.height = whole(opt_h);
    g.width = whole(opt_w);
    set_control_geometry(r, g);
    r->setText(kPointCaptions[i]);
    // Qt does not let the checked button of an exclusive group be unchecked, so exclusivity is
    // lifted while clearing. The window thus opens with no point selected.
    r->setAutoExclusive(false);
    r->setChecked(false);
    r->setAutoExclusive(true);
    r->show();
    connect(r, &QRadioButton::clicked, this, [this, i] { aoc_state = 40 + i; });
    const std::string word = prefix + letter_of(i);
    aoc_saved[static_cast<std::size_t>(i)] = get_si32(word, kMin);
    // last_read_gave_up reports on the latest read, so it is asked before the next point is read.
    aoc_saved_read[static_cast<std::size_t>(i)] = !last_read_gave_up();
  }
  Geometry frame;
  frame.top = whole(m);
  frame.left = whole(m);
  // Six rows: the five options and one for the frame's title.
  frame.height = whole(6 * (opt_h + m) - m);
  // The title is measured in the font the form got from fr_choice above.
  frame.width = whole(std::max(opt_w + 2 * m, text_width(this, "What to Adjust") + 3 * m));
  if (tech) {
    // lb_info below the frame is as wide as it: wide enough for its longest line
    double ih = 0, iw = 0;
    text_extent(this, lb_info, "ADA -655350(-655350)", ih, iw);
    frame.width = std::max(frame.width, whole(iw + m));
  }
  set_control_geometry(fr_choice, frame);

  // steps
  const double step_h = 2 * aoc_text_height("Mj", btn_ch[0]);
  double cap_h = 0, cap_w = 0;
  text_extent(this, btn_ch[0], "-1000 mV Out", cap_h, cap_w);
  for (int i = 0; i < AOC_STEPS; ++i) {
    if (static_cast<std::size_t>(i) >= btn_ch.size()) {
      auto* b = new QPushButton(this);
      b->setFont(btn_ch[0]->font());
      btn_ch.push_back(b);
    }
    QPushButton* b = btn_ch[static_cast<std::size_t>(i)];
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, i] { aoc_state = 20 + i; });
    Geometry g;
    g.height = whole(step_h);
    g.width = whole(cap_w + 2 * m);
    if (i == 0) {
      g.top = frame.top;
      g.left = frame.right() + whole(m);
    } else {
      // Each button hangs from the previous one, so the geometry must be set in index order.
      const Geometry prev = control_geometry(btn_ch[static_cast<std::size_t>(i - 1)]);
      g.top = prev.bottom();
      g.left = prev.left;
    }
    set_control_geometry(b, g);
    b->setText(
        platform::to_qstring(general_text_single(aoc_step_mv[static_cast<std::size_t>(i)]) + " mV Out"));
    b->show();
  }
  // Entries 5 and 6 are one deci-DAC up and down rather than a voltage, so their mV captions are
  // replaced.
  btn_ch[5]->setText("+.1 D/A");
  btn_ch[6]->setText("-.1 D/A");
  btn_ch[5]->setVisible(tech);
  btn_ch[6]->setVisible(tech);

  const Geometry first = control_geometry(btn_ch[0]);
  Geometry cancel;
  cancel.height = whole(1.5 * first.height);
  cancel.width = first.width;
  cancel.top = first.top;
  cancel.left = first.right() + whole(m);
  set_control_geometry(btn_cancel, cancel);
  Geometry exit_g = cancel;
  exit_g.top = cancel.bottom() + whole(m);
  set_control_geometry(btn_exit, exit_g);

  // The title follows the prefix of the values being changed, while the extra controls follow the
  // technician mode.
  setWindowTitle(prefix == AXO_AC ? "User's Analog Output Tweak" : "Technician's Analog Output Adjustment");

  Geometry info;
  info.left = frame.left;
  info.width = frame.width;
  info.top = frame.bottom() + whole(m);
  info.height = whole(8 * aoc_text_height("Mj", lb_info));
  set_control_geometry(lb_info, info);
  lb_info->setVisible(tech);
  if (tech) proc_set_back_colour(lb_info, proc_mode_color_tech());

  double bottom = control_geometry(btn_ch[AOC_STEPS - 1]).bottom() + m;
  if (tech) bottom = std::max(bottom, info.bottom() + m);
  const double right = cancel.right() + m;
  setFixedSize(platform::twips_to_px(right), platform::twips_to_px(bottom));
  Timer1->start();
}

std::int32_t frm_anaout_cal::aoc_selected_point() const {
  for (std::size_t i = 0; i < rb_volts.size(); ++i)
    if (rb_volts[i]->isChecked()) return static_cast<std::int32_t>(i);
  // With no option checked, a step button acts on the first point, +10 V.
  return 0;
}

void frm_anaout_cal::aoc_compute_dac_steps() {
  // Step sizes come from the converter values even when the user's tweak is being trimmed, because
  // a tweak is added to them in the same units.
  const double adc = get_si32(axo_member(AXO_AD, 'C'), kMin);
  const double ada = get_si32(axo_member(AXO_AD, 'A'), kMin);
  aoc_step_dac = aoc_dac_steps(aoc_step_mv, ada, adc);
}

// Reads the point, writes it back with the step added, then forces the output to the resulting
// code. A delta of 0, used when a point is selected, moves the output there without stepping the
// value.
void frm_anaout_cal::aoc_step_point(std::int32_t delta, std::int32_t point) {
  const std::string prefix = proc_ao_msg();
  const std::string letter = letter_of(point);
  // A point whose value could not be read is left as it is: the give-up value 0
  // plus the step written back would wipe it.
  const std::int32_t value = get_si32(prefix + letter, kMin);
  if (last_read_gave_up()) return;
  expect_ok(prefix + letter + int_text(aoc_limit_value(value, delta)), kMin, kTries);

  // Both parts are read again, so the sum is right whichever of them the prefix changed: tweak
  // -120 and converter 524000 give 523880.
  const std::int64_t tweak = get_si32(AXO_AC + letter, kMin);
  // Kept in a variable because the next read replaces the give-up state. If either read fails, no
  // partial sum reaches the output and the label keeps its old text.
  const bool tweak_read = !last_read_gave_up();
  const std::int64_t converter = get_si32(AXO_AD + letter, kMin);
  if (!tweak_read || last_read_gave_up()) return;
  const std::int64_t code = tweak + converter;
  expect_ok(AXO_AX + int_text(code), kMin, kTries);

  // Each listed value is followed by its distance from the 0 V point: 524000 with a centre of
  // 328000 shows 524000(196000).
  const std::int64_t centre = get_si32(prefix + "C", kMin);
  std::string text;
  for (int i = 0; i < AOC_POINTS; ++i) {
    const std::int64_t v = get_si32(prefix + letter_of(i), kMin);
    text += prefix + letter_of(i) + " " + int_text(v) + "(" + int_text(v - centre) + ")\r\n";
  }
  text += "AX " + int_text(code) + "\r\nDIFF:" + int_text(code - AOC_CODE_MIDDLE);
  proc_set_caption(lb_info, text);
}

void frm_anaout_cal::timer1_timer() {
  Timer1->stop();
  loop_running_ = true;
  for (;;) {
    // A copy, so one pass works on one request even if a click changes aoc_state meanwhile.
    const std::int32_t state = aoc_state;
    if (state == 60) break;
    if (state == 80) {
      const std::string prefix = proc_ao_msg();
      for (int i = 0; i < AOC_POINTS; ++i) {
        // A point that could not be read has no true value to restore, so it is left alone.
        if (!aoc_saved_read[static_cast<std::size_t>(i)]) continue;
        expect_ok(prefix + letter_of(i) + int_text(aoc_saved[static_cast<std::size_t>(i)]), kMin, kTries);
      }
      aoc_state = 60;
      break;
    }
    if (state >= 40 && state <= 59) {
      aoc_step_point(0, state - 40);
      // Cleared before events are pumped; a click delivered by pump_events then sets a new request
      // that is not wiped.
      aoc_state = 0;
      platform::pump_events();
    } else if (state >= 20 && state <= 39) {
      const std::int32_t point = aoc_selected_point();
      // State 23 is step 3, 1 mV. Anything past the last button lands on the spare zero entry,
      // which keeps the index inside aoc_step_dac.
      const std::size_t step = static_cast<std::size_t>(std::min(state - 20, AOC_STEPS));
      aoc_step_point(aoc_step_dac[step], point);
      if (state == 20) aoc_compute_dac_steps();
      aoc_state = 0;
      platform::pump_events();
    } else {
      // A state outside the known ranges is dropped, back to idle.
      if (state != 0) aoc_state = 0;
      // sleeps until a click or another event comes
      if (!platform::wait_for_events(100)) platform::pump_events();
    }
  }
  // Reached from Exit and Cancel alike; AX is read back after the release, so the label shows the
  // state that is left.
  expect_ok(AXO_AX_RELEASE, kMin, kTries);
  proc_set_caption(lb_info, "AX " + int_text(get_si32(AXO_AX, kMin)));
  platform::pump_events();
  loop_running_ = false;
  // Must be set before done(0), since closeEvent and reject let the window go only when it is set.
  unloading_ = true;
  done(0);
}

void frm_anaout_cal::closeEvent(QCloseEvent* event) {
  if (unloading_) return;
  // the close box acts as Exit: the loop releases the output and closes the window
  event->ignore();
  if (aoc_state != 80) aoc_state = 60;
}

void frm_anaout_cal::reject() {
  if (unloading_) {
    QDialog::reject();
    return;
  }
  // Escape arrives here and is treated like the close box; a pending Cancel is not downgraded to
  // Exit.
  if (aoc_state != 80) aoc_state = 60;
}

}  // namespace qor
