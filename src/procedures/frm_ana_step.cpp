/*
 * Steps the analog output through fixed levels, one radio button per level. form_load reads the
 * five calibration codes once and turns them into per-level tables of converter codes and
 * divisors, so a click just looks up its index and sends the result. The window is disabled while
 * it loads and while a click's commands go out; a single timer tick enables it after loading.
 * Leaving goes through btn_exit_click, which releases the forced outputs before the dialog ends.
 */
#include "procedures/frm_ana_step.h"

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
#include "link/tmi_record.h"
#include "platform/open_modals.h"
#include "platform/prompts.h"
#include "platform/screen.h"
#include "procedures/tool_window_util.h"
#include "shared/dialogs/layout.h"
#include "shared/numfmt.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {
namespace {

constexpr double kMin = RS232_MIN_TIMEOUT;
constexpr std::int16_t kTries = 3;
// Nominal code of the top level, ten above what may be sent; rb_val_click clamps it to kCodeMax.
constexpr std::int32_t kCodeTop = 655360;
constexpr std::int32_t kCodeMax = 655350;  // the most "AX" takes
// The level indexes where 16 - i gives 0 V and +1 V; both must move if ast_level_volts changes.
constexpr int kZeroVolts = 16;
constexpr int kPlusOneVolt = 15;

std::int32_t whole(double twips) { return static_cast<std::int32_t>(twips); }

const bool registered =
    proc_register_window<frm_ana_step>(AST_WINDOW_NAME, [](frm_ana_step& w) { w.btn_exit_click(); });

}  // namespace

void ast_show() { proc_show_form(AST_WINDOW_NAME); }

double ast_level_volts(int i) { return 16 - i; }

std::int32_t ast_level_code(int i, const std::array<std::int32_t, 5>& codes) {
  if (i <= 0) return kCodeTop;
  if (i >= AST_LEVELS - 1) return 0;
  const double d = ast_level_volts(i);
  // Picks the pair of points around d: s = 0 spans +10 to +5 V, s = 3 spans -5 to -10 V, and
  // voltages outside that range reuse the outer pair. At exactly 5, 0 or -5 V the lower segment is
  // taken, whose first point is that voltage.
  const int s = d > 5 ? 0 : d > 0 ? 1 : d > -5 ? 2 : 3;
  const double v0 = (2 - s) * 5.0, v1 = (1 - s) * 5.0;
  const double c0 = codes[static_cast<std::size_t>(s)], c1 = codes[static_cast<std::size_t>(s + 1)];
  // With codes 500000 at +10 V and 400000 at +5 V, level 8 (8 V) gives (8 - 10) x 100000 / 5 +
  // 500000 = 460000, and level 3 (13 V) extends the same line to 560000.
  return clng((d - v0) * (c0 - c1) / (v0 - v1) + c0);
}

std::int32_t ast_level_divisor(int i) {
  const double f = i >= AST_LEVELS - 1 ? AST_CLOCK_HZ / 32767 : (32 - i) * 2000.0;
  std::int32_t n = clng(AST_CLOCK_HZ / f);
  if (n < 1) n = 1;
  // Frequency is not linear in the divisor, so a quotient rounded down can miss the nearer
  // frequency by one step. Level 1 wants 62000 Hz: 60 MHz / 62000 = 967.7 rounds to 968, which
  // gives 61983 Hz and stays.
  if (AST_CLOCK_HZ / n - f > f - AST_CLOCK_HZ / (n + 1)) ++n;
  return n;
}

std::string ast_level_caption(int i, bool with_frequency, std::int32_t divisor) {
  std::string text;
  if (i <= 0) {
    text = "    MAX V";
  } else if (i >= AST_LEVELS - 1) {
    text = "    MIN V";
  } else {
    text = format_number(ast_level_volts(i), 7, 3, true, " ") + " V";
  }
  // form_load stores divisor 0 when there is no frequency output, so the test also prevents a
  // division by zero.
  if (with_frequency && divisor > 0)
    text += " or " + pad_text(format_pattern(AST_CLOCK_HZ / divisor / 1000, "#0.000") + " kHz", 10, " ");
  return text;
}

frm_ana_step::frm_ana_step() : QDialog(nullptr) {
  // fixed single border and no control box: Exit is the way out
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setWindowTitle("Analog Output Stepper");
  Frame1 = new QGroupBox("Volts", this);
  auto* first = new QRadioButton(Frame1);
  set_font(first, "Courier New", 8.25f, 0);
  // The other options are made in form_load and copy this one's font.
  rb_val.push_back(first);
  btn_exit = new QPushButton("E&xit", this);
  btn_exit->setAutoDefault(false);
  connect(btn_exit, &QPushButton::clicked, this, [this] { btn_exit_click(); });
  lb_info = new QLabel(this);
  lb_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Timer1 = new QTimer(this);
  Timer1->setSingleShot(true);
  Timer1->setInterval(50);
  connect(Timer1, &QTimer::timeout, this, [this] { timer1_timer(); });
}

void frm_ana_step::form_load() {
  Timer1->stop();
  setEnabled(false);
  std::array<std::int32_t, 5> codes{};
  for (int k = 0; k < 5; ++k) codes[static_cast<std::size_t>(k)] = get_si32(AXO_AD + letter_of(k), kMin);
  std::int16_t io = 0;
  cint16_checked(val(tmi_get_version(TMI_VERSION_IO)), io);
  ast_has_freq = io > 48;

  double h = 0, w = 0;
  // Level 1's caption, measured with its frequency part, sets the width for all options.
  text_extent(this, rb_val[0], ast_level_caption(1, true, ast_level_divisor(1)), h, w);
  option_height_ = 1.3 * h;
  double width = w + 3 * h;  // the option's circle and a little room
  // Without the frequency part the caption is roughly half as long.
  if (!ast_has_freq) width /= 2;
  const double top0 = 1.5 * h;
  for (int i = 0; i < AST_LEVELS; ++i) {
    if (static_cast<std::size_t>(i) >= rb_val.size()) {
      auto* r = new QRadioButton(Frame1);
      r->setFont(rb_val[0]->font());
      rb_val.push_back(r);
    }
    QRadioButton* r = rb_val[static_cast<std::size_t>(i)];
    Geometry g;
    g.left = whole(layout_margin());
    g.top = whole(top0 + i * option_height_);
    g.height = whole(option_height_);
    g.width = whole(width);
    set_control_geometry(r, g);
    ast_dac[static_cast<std::size_t>(i)] = ast_level_code(i, codes);
    ast_divisor[static_cast<std::size_t>(i)] = ast_has_freq ? ast_level_divisor(i) : 0;
    set_caption(r, ast_level_caption(i, ast_has_freq, ast_divisor[static_cast<std::size_t>(i)]));
    connect(r, &QRadioButton::clicked, this, [this, i] { rb_val_click(i); });
    r->show();
  }
  form_resize();
  Timer1->start();
}

void frm_ana_step::form_resize() {
  // setFixedSize below can raise another resize event, which the flag stops from re-entering.
  // Before form_load has made all the options, rb_val[kZeroVolts] would be out of range.
  if (ast_resizing || rb_val.size() < static_cast<std::size_t>(AST_LEVELS)) return;
  ast_resizing = true;
  const double m = layout_margin();
  const Geometry first = control_geometry(rb_val[0]);
  const double client_h = first.top + AST_LEVELS * option_height_ + 5 * m;
  Geometry frame;
  frame.top = whole(m);
  frame.left = whole(m);
  frame.height = whole(client_h - 2 * m);
  frame.width = whole(first.width + 3 * m);
  set_control_geometry(Frame1, frame);

  double bh = 0, bw = 0;
  text_extent(this, btn_exit, "Exit", bh, bw);
  Geometry exit_g;
  exit_g.height = whole(2 * bh);
  exit_g.width = whole(bw * 3);
  exit_g.left = frame.right() + whole(m);
  const Geometry zero = control_geometry(rb_val[kZeroVolts]);
  // Centres Exit on the 0 V option; zero.top is relative to the frame, so the frame's own top is
  // added.
  exit_g.top = frame.top + zero.top + (zero.height - exit_g.height) / 2;
  set_control_geometry(btn_exit, exit_g);
  double ih = 0, iw = 0;
  // Sample text with the longest expected lines, so the label need not grow when a level is
  // chosen.
  text_extent(this, lb_info, "(-655360)\r\nFREQ=32767\r\n(1831.10 Hz)\r\nDAC=655350", ih, iw);
  Geometry info;
  info.left = exit_g.left;
  info.top = exit_g.bottom() + whole(m);
  info.width = whole(std::max<double>(iw + m, exit_g.width));
  info.height = whole(ih + m);
  set_control_geometry(lb_info, info);
  const double client_w = std::max(exit_g.right(), info.right()) + m;
  setFixedSize(platform::twips_to_px(client_w), platform::twips_to_px(client_h));
  const int left = platform::twips_to_px((platform::screen_width_twips() - client_w) / 2);
  const int top = platform::twips_to_px((platform::screen_height_twips() - client_h) / 2);
  move(std::max(0, left), std::max(0, top));
  ast_resizing = false;
}

void frm_ana_step::timer1_timer() {
  Timer1->stop();
  setEnabled(true);
  btn_exit->setEnabled(true);
  // Focus is set after enabling because Qt ignores it on a disabled widget. It sends nothing:
  // commands go out on a click.
  rb_val[1]->setFocus();
}

void frm_ana_step::rb_val_click(int index) {
  if (index < 0 || index >= AST_LEVELS) return;
  setEnabled(false);
  btn_exit->setEnabled(false);
  // Besides the top level's 655360, the extended outer lines can run below 0 or above the limit.
  // The table keeps the unclamped code.
  const std::int32_t a = std::clamp(ast_dac[static_cast<std::size_t>(index)], 0, kCodeMax);
  expect_ok(AXO_AX + int_text(a), kMin, kTries);
  std::string text =
      "DAC=" + int_text(a) + "\r\n(" +
      int_text(static_cast<std::int64_t>(a) - ast_dac[static_cast<std::size_t>(kPlusOneVolt)]) + ")";
  if (ast_has_freq) {
    const std::int32_t n = ast_divisor[static_cast<std::size_t>(index)];
    expect_ok(AXO_FX + int_text(n), kMin, kTries);
    // n is at least 1 here, since form_load fills the divisors whenever ast_has_freq is set.
    text += "\r\nFREQ=" + int_text(n) + "\r\n(" + format_pattern(AST_CLOCK_HZ / n, "0.00") + " Hz)";
  }
  proc_set_caption(lb_info, text);
  setEnabled(true);
  btn_exit->setEnabled(true);
}

void frm_ana_step::btn_exit_click() {
  if (unloading_) return;
  // Set before the commands and done(0): a repeated call returns at once, and closeEvent accepts a
  // close from here on.
  unloading_ = true;
  expect_ok(AXO_AX_RELEASE, kMin, kTries);
  if (ast_has_freq) expect_ok(AXO_FX_RELEASE, kMin, kTries);
  done(0);
}

void frm_ana_step::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  form_resize();
}

void frm_ana_step::closeEvent(QCloseEvent* event) {
  // no control box: only Exit closes the window
  if (!unloading_) event->ignore();
}

// Qt calls reject on Escape; the empty override keeps that key from closing the dialog with the
// outputs still forced.
void frm_ana_step::reject() {}

}  // namespace qor
