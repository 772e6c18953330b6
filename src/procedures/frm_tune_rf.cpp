/*
 * Steps a frequency register through a band, reads the fidelity at each step and writes the middle
 * of the longest good stretch back to the register. form_load picks the band, marks the steps good
 * and starts Timer1; timer1_timer then runs the whole session, sweeping, waiting for a button and
 * saving a picture. The buttons only set flags, which that loop and tune_sweep test. Both
 * registers are read before the first sweep, because every step overwrites one of them and Cancel
 * or a failed search must restore it. The band and window arithmetic stands in free functions that
 * need no dialog.
 */
#include "procedures/frm_tune_rf.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "link/axo_commands.h"
#include "link/constants.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "link/tmi_commands.h"
#include "platform/clock.h"
#include "platform/open_modals.h"
#include "platform/prompts.h"
#include "platform/screen.h"
#include "platform/text_qt.h"
#include "procedures/main_services.h"
#include "procedures/tool_window_util.h"
#include "shared/dialogs/drawing.h"
#include "shared/dialogs/gmb.h"
#include "shared/dialogs/layout.h"
#include "shared/dialogs/plot.h"
#include "shared/folders.h"
#include "shared/runtime.h"
#include "shared/text.h"
#include "shared/timing.h"

namespace qor {
namespace {

constexpr double kMin = RS232_MIN_TIMEOUT;
constexpr std::int32_t kGreen = 0x00FF00;
// The vertical scale starts at 3000 and has a negative height, so values grow upwards and the
// bottom lies at 3000 - 3150 = -150. The part below zero holds the progress and good/bad strips.
constexpr double kPlotTop = 3000;
constexpr double kPlotHeight = -3150;
// the widest line a sweep's result can have (bands end below 100 MHz)
constexpr const char* kWidestResultLine = "100.00% max at 99.99-99.99 MHz";

std::int32_t whole(double twips) { return static_cast<std::int32_t>(twips); }

std::string mhz(double hz) { return format_pattern(hz / 1e6, "0.00"); }

// The handler acts like the Cancel button: the session sees the flag, restores the registers and
// closes the window itself.
const bool registered =
    proc_register_window<frm_tune_rf>(TUNE_WINDOW_NAME, [](frm_tune_rf& w) { w.cancel_flag = 1; });

// A vertical line drawn as dashes of `on` pixels with gaps of `off` pixels
// (a dash-dot line when dot is set).
void broken_line(DrawingSurface& box, double x, double y1, double y2, std::int32_t colour, int on, int off,
                 bool dot) {
  // The plot's scale runs upwards with a negative height, so only the size of a pixel is taken
  // here; the direction comes from dir.
  const double ph = std::abs(sprite_pixel_height(box));
  // With a pixel height of zero y would not advance and the loop would not end.
  if (ph <= 0) return;
  const double dir = y2 >= y1 ? 1 : -1;
  // Multiplying by dir lets the same test serve lines drawn up and down.
  for (double y = y1; (y2 - y) * dir > 0;) {
    const double end = y + dir * on * ph;
    // The last dash is cut off at y2.
    draw_line(box, x, y, (y2 - end) * dir > 0 ? end : y2, x, colour, 1);
    y = end + dir * off * ph;
    if (dot && (y2 - y) * dir > 0) {
      draw_line(box, x, y, y + dir * ph, x, colour, 1);
      // Skips the dot and its gap. With on 6 and off 3 the pattern repeats after 6 + 3 + 1 + 3 =
      // 13 pixels.
      y += dir * (1 + off) * ph;
    }
  }
}

}  // namespace

void tune_show() { proc_show_form(TUNE_WINDOW_NAME); }

// Gives start, stop and step in hertz. Signals 1 to 3 fix the band by themselves. For other values
// os_state 0 decides first, and bit 64 of mf_state counts only when it is not 0: os_state 0 gives
// 16 to 24 MHz whatever mf_state holds.
TuneBand tune_band(std::int32_t tune_signal, std::int32_t os_state, std::int32_t mf_state) {
  switch (tune_signal) {
    case 1:
      return {1000000, 65000000, 200000};
    case 2:
      return {1000000, 35000000, 200000};
    case 3:
      return {1000000, 35000000, 100000};
    default:
      if (os_state == 0) return {16000000, 24000000, 100000};
      if (mf_state & 64) return {28000000, 37000000, 100000};
      return {7000000, 12000000, 100000};
  }
}

std::int16_t tune_freq_to_step(const TuneBand& band, double frequency) {
  return band.step != 0 ? cint16((frequency - band.start) / band.step) : 0;
}

std::int32_t tune_step_to_freq(const TuneBand& band, std::int32_t index) {
  return index * band.step + band.start;
}

// Finds the longest run of good steps and returns its middle in hertz, with half its width in
// half_width. Without a run it returns -1 and a half width of 0.
std::int32_t tune_find_window(const TuneBand& band, const std::array<bool, TUNE_MAX_STEPS>& good,
                              std::int32_t& half_width) {
  const std::int32_t a = tune_freq_to_step(band, band.start);
  // A band with more steps than the array holds is searched only up to the array's last element.
  const std::int32_t b = std::min<std::int32_t>(tune_freq_to_step(band, band.stop), TUNE_MAX_STEPS - 1);
  std::int32_t best_low = 0, best_high = -1;
  // the band's first step has no bad step before it, so it never opens a window
  for (std::int32_t i = a + 1; i <= b;) {
    // A run needs a bad step before it, so a stretch that is good from step 0 on is passed over as
    // a whole: if steps 0 to 10 are good and 11 is bad, the search finds its first candidate after
    // 11.
    const bool starts = good[static_cast<std::size_t>(i)] && !good[static_cast<std::size_t>(i - 1)];
    if (!starts) {
      ++i;
      continue;
    }
    std::int32_t end = i;
    while (end + 1 <= b && good[static_cast<std::size_t>(end + 1)]) ++end;
    // The starting pair 0 and -1 counts as length -1, so even a single good step, with length 0,
    // is accepted. The comparison is strict: of two equally long runs the lower one stays.
    if (end - i > best_high - best_low) {
      best_low = i;
      best_high = end;
    }
    i = end + 1;
  }
  if (best_high < best_low) {
    half_width = 0;
    return -1;
  }
  const double f_low = tune_step_to_freq(band, best_low), f_high = tune_step_to_freq(band, best_high);
  // Steps at 16.2 and 16.5 MHz give a half width of 150000 and a middle of 16350000, so the result
  // can lie between two steps.
  half_width = clng((f_high - f_low) / 2);
  return clng((f_low + f_high) / 2);
}

// Counts down and wraps from 0 to 13, leaving out 10, the palette's pure green, which is the
// colour of the good-band strip. Successive sweeps take 0, 13, 12, 11, 9 and so on.
std::int16_t tune_next_colour(std::int16_t index) {
  std::int16_t next = static_cast<std::int16_t>(index - 1);
  if (next < 0) next = 13;
  if (next == 10) next = 9;
  return next;
}

std::int32_t tune_palette(std::int16_t index) {
  static const std::int32_t rgb[14][3] = {{0, 0, 0},       {0, 0, 128},   {0, 128, 0},   {0, 128, 128},
                                          {128, 0, 0},     {128, 0, 128}, {128, 128, 0}, {192, 192, 192},
                                          {128, 128, 128}, {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                                          {255, 0, 0},     {255, 0, 255}};
  // An index outside the table takes the nearest end instead of reading past it.
  const auto* c = rgb[std::clamp<int>(index, 0, 13)];
  // Red goes into the lowest byte: entry 12, {255, 0, 0}, becomes 0x0000FF.
  return c[0] | (c[1] << 8) | (c[2] << 16);
}

std::string tune_screenshot_path(const std::string& data_dir, const std::string& stator_shaft,
                                 std::int32_t rotor_shaft) {
  const std::string name = clean_file_name(stator_shaft + "-" + int_text(rotor_shaft) + ".bmp");
  std::string path = data_dir + "/" + name;
  // a folder that already ends in a separator
  for (std::size_t at; (at = path.find("//")) != std::string::npos;) path.erase(at, 1);
  return path;
}

frm_tune_rf::frm_tune_rf() : QDialog(nullptr) {
  // fixed single border and no control box: the buttons are the way out
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setWindowTitle("Tune RF");
  pic_graph = new PictureBox(this);
  pic_graph->back_color = 0xFFFFFF;
  pic_graph->setMouseTracking(true);
  // Moves over the plot reach pic_graph_mouse_move through eventFilter; the filter on the comment
  // lines catches their focus.
  pic_graph->installEventFilter(this);
  lb_rf = new QLabel(this);
  set_font(lb_rf, "Courier New", 9.75f, font_bold);
  lb_rf->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lb_info = new QLabel(this);
  set_font(lb_info, "Courier New", 9.75f, font_bold);
  lb_info->setAlignment(Qt::AlignCenter);
  lb_info->setFrameStyle(QFrame::Box | QFrame::Plain);
  for (std::size_t i = 0; i < 2; ++i) {
    lb_lim[i] = new QLabel(this);
    txt_comment[i] = new QLineEdit(this);
    txt_comment[i]->installEventFilter(this);
  }
  lb_lim[0]->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lb_lim[1]->setAlignment(Qt::AlignRight | Qt::AlignTop);
  lb_curr = new QLabel(this);
  lb_xy = new QLabel(this);
  lb_xy->setAlignment(Qt::AlignRight | Qt::AlignTop);
  btn_retune = new QPushButton("&Retune", this);
  btn_cancel = new QPushButton("&Cancel", this);
  btn_okay = new QPushButton("O&kay", this);
  // Otherwise Enter in a comment line would press one of these buttons.
  for (QPushButton* b : {btn_retune, btn_cancel, btn_okay}) b->setAutoDefault(false);
  // The three handlers only leave a flag. A click is handled while timer1_timer is still running,
  // and that loop has to end the window itself.
  connect(btn_okay, &QPushButton::clicked, this, [this] { okay_flag = 1; });
  connect(btn_cancel, &QPushButton::clicked, this, [this] { cancel_flag = 1; });
  connect(btn_retune, &QPushButton::clicked, this, [this] { retune_flag = 1; });
  Timer1 = new QTimer(this);
  // The session runs from a single timer event, so form_load has returned before the first sweep
  // begins.
  Timer1->setSingleShot(true);
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this] { timer1_timer(); });
}

void frm_tune_rf::form_load() {
  Timer1->stop();
  std::int32_t os = 0, mf = 0, tune_signal = 0;
  proc_get_osmftune(os, mf, tune_signal);
  band = tune_band(tune_signal, os, mf);
  lb_rf->show();
  for (std::size_t i = 0; i < 2; ++i) {
    lb_lim[i]->show();
    txt_comment[i]->show();
    txt_comment[i]->setFont(lb_info->font());
    txt_comment[i]->setText(platform::to_qstring("Comment " + int_text(static_cast<std::int64_t>(i) + 1)));
  }
  step_good.fill(false);
  // One step beyond the band is marked as well, within the array: 16 to 24 MHz in steps of 100 kHz
  // gives 80 + 1 = 81. A sweep only clears marks, so a step found bad stays bad through later
  // Retunes.
  const std::int32_t last =
      std::min<std::int32_t>(tune_freq_to_step(band, band.stop) + 1, TUNE_MAX_STEPS - 1);
  for (std::int32_t i = 0; i <= last; ++i) step_good[static_cast<std::size_t>(i)] = true;
  setWindowTitle(platform::to_qstring("Tune RF   " + datetime_text(QDateTime::currentDateTime(), "T") +
                                      "   v" + app_version()));
  okay_flag = cancel_flag = retune_flag = 0;
  sweep_colour = 0;
  pic_graph->setCursor(Qt::CrossCursor);
  // one read a statement: the operands of one "+" chain go out in no set order
  const std::string model = get_reply(AXO_MD, kMin);
  const std::string serial = get_reply(AXO_SN, kMin);
  const std::string customer = get_reply(AXO_CN, kMin);
  const std::string work_order = get_reply(AXO_WO, kMin);
  const std::string shaft = get_reply(AXO_SH, kMin);
  const std::string firmware = get_reply(TMI_VR, kMin);
  proc_set_caption(lb_info, "MODEL:" + model + "\r\nS/N:" + serial + "\r\nCUSTOMER:" + customer +
                                "\r\nWORK ORDER:" + work_order + "\r\nSHAFT NUMBER:" + shaft +
                                "\r\nFIRMWARE:" + firmware);
  // Needs the identity text set above, which it measures, and must come before the window's size
  // is taken from the plot and the buttons.
  tune_layout();
  const Geometry pic = control_geometry(pic_graph);
  const Geometry okay = control_geometry(btn_okay);
  const double m = layout_margin();
  setFixedSize(platform::twips_to_px(pic.width + 2 * m), platform::twips_to_px(okay.bottom() + m));
  const int left = platform::twips_to_px((platform::screen_width_twips() - pic.width - 2 * m) / 2);
  const int top = platform::twips_to_px((platform::screen_height_twips() - okay.bottom() - m) / 2);
  move(std::max(0, left), std::max(0, top));
  pic_graph->sync_size();
  // The horizontal unit is the hertz, so the sweep can draw with frequencies directly.
  pic_graph->set_scale(band.start, kPlotTop, band.stop - band.start, kPlotHeight);
  Timer1->start();
}

void frm_tune_rf::tune_layout() {
  const double m = layout_margin();
  copy_font_to_form(this, lb_info);
  const double W = 9600;  // the plot's width, twips
  double h = 0, w = 0;
  // the result keeps the room of its widest line; the identity box takes the rest of the row
  text_extent(this, lb_rf, kWidestResultLine, h, w);
  Geometry rf;
  rf.left = whole(m);
  rf.width = std::max(whole(W / 3), whole(w + m));
  const std::string identity = proc_caption_of(lb_info);
  text_extent(this, lb_info, identity, h, w);
  Geometry info;
  info.left = std::max(whole(W / 3 + m), rf.right() + whole(m));
  info.top = whole(m);
  info.width = whole(W / 3 - 2 * m);
  info.height = whole(1.05 * h + m);
  // a long identity widens the box to the left, up to the result; longer still, its type gets smaller
  if (w + m > info.width) {
    info.width = std::min(whole(w + 2 * m), whole(W + m) - (rf.right() + whole(m)));
    // Keeps the right edge at W + m, in line with the plot's, while the box grows to the left.
    info.left = whole(W - info.width + m);
  }
  set_control_geometry(lb_info, info);
  fit_caption(lb_info, identity);
  text_extent(this, lb_rf, "MM\r\nMM\r\nMM", h, w);
  rf.height = whole(1.1 * h);
  // The result stands on the same bottom line as the identity box, however tall that box is.
  rf.top = info.bottom() - rf.height;
  set_control_geometry(lb_rf, rf);
  Geometry pic;
  pic.left = whole(m);
  pic.top = std::max(rf.bottom(), info.bottom()) + whole(m);
  pic.width = whole(W);
  pic.height = whole(W / 2);
  set_control_geometry(pic_graph, pic);
  text_extent(this, lb_lim[0], "99 MHz", h, w);
  Geometry lim0;
  lim0.width = whole(1.1 * w);
  lim0.height = whole(1.1 * h);
  lim0.top = pic.bottom();
  lim0.left = whole(m);
  set_control_geometry(lb_lim[0], lim0);
  Geometry lim1 = lim0;
  lim1.left = whole(W - lim0.width + m);
  set_control_geometry(lb_lim[1], lim1);
  // Measured with the two-line caption that tune_sweep gives this button. All three buttons take
  // this size.
  text_extent(this, btn_cancel, "&Cancel\r\nTuning", h, w);
  Geometry okay;
  okay.height = whole(h + m);
  okay.width = whole(w + 4 * m);
  okay.top = lim0.bottom() + whole(m);
  okay.left = pic.right() - whole(m) - okay.width;
  set_control_geometry(btn_okay, okay);
  Geometry cancel = okay;
  place_left_of(cancel, okay, ttb_tops_aligned, 1);
  set_control_geometry(btn_cancel, cancel);
  Geometry retune = cancel;
  place_left_of(retune, cancel, ttb_tops_aligned, 1);
  set_control_geometry(btn_retune, retune);
  // Only the size of the two readouts is set here; tune_sweep places them beside the band limits.
  text_extent(this, lb_curr, "99.99 MHz 100.00%", h, w);
  for (QLabel* l : {lb_curr, lb_xy}) {
    Geometry g = control_geometry(l);
    g.width = whole(1.1 * w);
    g.height = whole(1.1 * h);
    set_control_geometry(l, g);
  }
  text_extent(this, txt_comment[0], "Comment 1", h, w);
  for (std::size_t i = 0; i < 2; ++i) {
    txt_comment[i]->setFont(font());
    Geometry g;
    g.height = whole(1.5 * h);
    g.top = lim0.bottom() + whole(m) + static_cast<std::int32_t>(i) * g.height;
    g.left = whole(m);
    // Starts one margin in and ends one margin before the Retune button.
    g.width = retune.left - whole(2 * m);
    set_control_geometry(txt_comment[i], g);
  }
  // the buttons reach below the two comment lines when these are taller
  const Geometry last_comment = control_geometry(txt_comment[1]);
  if (last_comment.bottom() > okay.bottom()) {
    for (QPushButton* b : {btn_okay, btn_cancel, btn_retune}) {
      Geometry g = control_geometry(b);
      g.height = last_comment.bottom() - g.top;
      set_control_geometry(b, g);
    }
  }
}

// Restores only the registers that were really read at the start; the value kept from a read that
// gave up must not be sent.
void frm_tune_rf::write_back_saved() {
  if (saved_ofa_read) expect_ok(axo_member(AXO_OF, 'A') + int_text(saved_ofa), kMin, 3);
  if (saved_ofb_read) expect_ok(axo_member(AXO_OF, 'B') + int_text(saved_ofb), kMin, 3);
}

// Runs the whole life of the window in one call: it saves the registers, sweeps until Okay or
// Cancel, restores if needed, takes the picture and closes.
void frm_tune_rf::timer1_timer() {
  Timer1->stop();
  saved_ofa = get_si32(axo_member(AXO_OF, 'A'), kMin);
  // Must follow its read at once, since the next read replaces the answer.
  saved_ofa_read = !last_read_gave_up();
  saved_ofb = get_si32(axo_member(AXO_OF, 'B'), kMin);
  saved_ofb_read = !last_read_gave_up();
  sprite_clear(*pic_graph);
  pic_graph->setCursor(Qt::CrossCursor);
  const std::int32_t colour = tune_palette(sweep_colour);
  for (const auto& [value, read] :
       {std::pair{saved_ofa, saved_ofa_read}, std::pair{saved_ofb, saved_ofb_read}}) {
    // Marks the starting frequencies up to half the plot's height. The sweeps clear only the
    // strips below zero, so these lines remain.
    if (read) broken_line(*pic_graph, value, 0, 1500, colour, 1, 2, false);
  }
  // Drawn once for the whole band. A bad step later blanks only the upper half of the strip, from
  // -100 to -125.
  draw_box_filled(*pic_graph, band.start, -100, band.stop, -150, kGreen);
  for (;;) {
    tune_sweep();
    retune_flag = 0;
    while (cancel_flag == 0 && okay_flag == 0 && retune_flag == 0) {
      if (!platform::wait_for_events(100)) platform::pump_events();
    }
    if (cancel_flag != 0 || okay_flag != 0) break;
    sweep_colour = tune_next_colour(sweep_colour);
  }
  // Okay after a sweep without a window leaves the last step's frequency in
  // the register: the values of the start go back as on Cancel.
  if (cancel_flag != 0 || !window_found) write_back_saved();
  // The picture has to be taken while the window is still open.
  save_window_picture();
  // closeEvent ignores a close until this is set.
  unloading_ = true;
  done(cancel_flag != 0 ? 0 : 1);
}

void frm_tune_rf::save_window_picture() {
  const std::string shaft = get_reply(AXO_SH, kMin);
  // Firmware above 86 is asked for the rotor shaft with one command, older firmware with another.
  const std::int32_t rotor = tmi_firmware_above(86) ? get_si32(AXO_SX, kMin) : get_si32(AXO_SHR, kMin);
  const std::string dir = proc_data_dir();
  screenshot_path = dir.empty() ? std::string() : tune_screenshot_path(dir, shaft, rotor);
  // Remembered because Okay may be disabled at this point; after each attempt every button gets
  // its own state back, before a message can appear.
  const bool states[3] = {btn_cancel->isEnabled(), btn_okay->isEnabled(), btn_retune->isEnabled()};
  for (;;) {
    btn_cancel->setEnabled(false);
    btn_okay->setEnabled(false);
    btn_retune->setEnabled(false);
    // A missing folder is treated as a failed save and leads to the same question.
    const std::string error = screenshot_path.empty() ? std::string("No writable data folder")
                                                      : save_screenshot_of(this, screenshot_path);
    btn_cancel->setEnabled(states[0]);
    btn_okay->setEnabled(states[1]);
    btn_retune->setEnabled(states[2]);
    if (error.empty()) return;
    // Answer 0 tries again. The other answer clears the path, so screenshot_path names a file only
    // after a successful save.
    if (gmb_warn("Error saving screeen shot\r\n" + error, "Retry|Skip", "") != 0) {
      screenshot_path.clear();
      return;
    }
  }
}

// Measures the whole band once, draws it and writes the middle of the window found. It returns
// false only when Cancel breaks it off between steps, with the registers already restored; a
// search without a result still returns true and shows in window_found.
bool frm_tune_rf::tune_sweep() {
  ++sweeps;
  btn_retune->setEnabled(false);
  btn_okay->setEnabled(false);
  proc_set_caption(btn_cancel, "&Cancel\r\nTuning");
  lb_rf->clear();
  proc_set_caption(lb_lim[0], general_text(band.start / 1e6) + " MHz");
  proc_set_caption(lb_lim[1], general_text(band.stop / 1e6) + " MHz");
  DrawingSurface& box = *pic_graph;
  const double px = sprite_pixel_width(box);
  const double v = sprite_pixel_height(box);
  // Clears only the strips from just below zero down to -100. The curves of earlier sweeps stay,
  // which is why each sweep has its own colour.
  draw_box_filled(box, band.start, v, band.stop, -100, box.back_color);
  // Bit 0 of the reply chooses which of the two registers this sweep drives.
  register_name_ = (get_si32(AXO_OS, kMin) & 1) ? axo_member(AXO_OF, 'B') : axo_member(AXO_OF, 'A');

  Geometry curr = control_geometry(lb_curr);
  const Geometry lim0 = control_geometry(lb_lim[0]), lim1 = control_geometry(lb_lim[1]);
  curr.top = lim0.top;
  curr.left = lim0.right() + layout_margin();
  set_control_geometry(lb_curr, curr);
  Geometry xy = control_geometry(lb_xy);
  xy.top = lim0.top;
  xy.left = lim1.left - xy.width;
  set_control_geometry(lb_xy, xy);

  const std::int32_t colour = tune_palette(sweep_colour);
  std::int32_t best = -1, low = 0, high = 0;
  double prev_f = band.start, prev_r = 0;
  // The first step has a wait of its own; the later ones use step_wait_ms.
  std::int32_t wait = first_wait_ms;
  // The stop frequency is included: 16 to 24 MHz in steps of 100 kHz makes 81 readings.
  for (std::int32_t f = band.start; f <= band.stop; f += band.step) {
    expect_ok(register_name_ + int_text(f), kMin, 5);
    // the reading of the step before: the one this step's curve starts from
    proc_set_caption(lb_curr,
                     mhz(f) + " MHz " + format_pattern(prev_r * 100 / TUNE_FULL_FIDELITY, "0.00") + " %");
    // The pause lies between setting the frequency and reading its fidelity, so the reading
    // belongs to the new step.
    sleep_sliced(wait, 0);
    wait = step_wait_ms;
    std::int32_t reading = get_si32(AXO_AA, kMin);
    // Tested before the reading is used, so a broken-off step leaves no mark in the plot or in
    // step_good.
    if (cancel_flag != 0) {
      write_back_saved();
      return false;
    }
    // Readings above full fidelity count as full, which keeps the percentages at 100 or below.
    reading = std::min(reading, TUNE_FULL_FIDELITY);
    // low and high enclose the steps with the best reading: 10, 40, 40, 30 at 16.0 to 16.3 MHz,
    // none of them good, give 16.1 and 16.2. The caption of a failed search shows this range.
    if (reading > best) {
      best = reading;
      low = high = f;
    } else if (reading == best) {
      high = f;
    }
    const bool good = reading >= TUNE_GOOD_FIDELITY;
    if (good) {
      high = f;
      if (f < low) low = f;
    }
    // The bars end one pixel before f, where the next step's bars begin.
    const double to = f - px;
    if (!good) {
      const std::int16_t index = tune_freq_to_step(band, f);
      if (index >= 0 && index < TUNE_MAX_STEPS) step_good[static_cast<std::size_t>(index)] = false;
      draw_box_filled(box, prev_f, -100, to, -125, box.back_color);
    } else {
      draw_box_filled(box, prev_f, -50, to, -100, colour);
    }
    // Drawn for good and bad steps alike, so this strip shows how far the sweep has come.
    draw_box_filled(box, prev_f, v, to, -50, colour);
    draw_line(box, prev_f, prev_r, f, reading, colour, 1);
    // True one step after a whole megahertz, so the mark goes to prev_f: with 100 kHz steps, 17.1
    // MHz draws the one at 17. After a multiple of 5 MHz it is three times as long, 94.5 units
    // instead of 31.5.
    if (f % 1000000 == band.step) {
      const double length = std::abs(kPlotHeight) * (f % 5000000 == band.step ? 0.03 : 0.01);
      draw_line(box, prev_f, kPlotTop, prev_f, kPlotTop - length, colour, 1);
    }
    if (cancel_flag != 0) {
      write_back_saved();
      return false;
    }
    prev_f = f;
    prev_r = reading;
  }

  std::int32_t half = 0;
  const std::int32_t centre = tune_find_window(band, step_good, half);
  // timer1_timer reads this after Okay to decide whether the starting values go back.
  window_found = centre > 0;
  written_centre = -1;
  if (window_found) {
    // Reaches 2250, higher than the dashed lines of the starting values, and has dots between its
    // dashes to set it apart.
    broken_line(box, centre, 0, 2250, colour, 6, 3, true);
    proc_set_caption(lb_rf, "Minimum RF:" + mhz(centre - half) + " MHz\r\nMaximum RF:" + mhz(centre + half) +
                                " MHz\r\nAverage RF:" + mhz(centre) + " MHz");
    // The register still holds the last step's frequency, so the middle has to be written
    // explicitly.
    expect_ok(register_name_ + int_text(centre), kMin, 3);
    written_centre = centre;
  } else {
    proc_set_caption(lb_rf, "No Suitable Frequency Found\r\n" + mhz(band.start) + " to " + mhz(band.stop) +
                                " MHz Searched\r\n" +
                                format_pattern(static_cast<double>(best) * 100 / TUNE_FULL_FIDELITY, "0.00") +
                                "% max at " + mhz(low) + "-" + mhz(high) + " MHz");
  }
  proc_set_caption(btn_cancel, "&Cancel\r\nWindow");
  lb_curr->clear();
  expect_ok(AXO_MX_RESET, kMin, 3);
  btn_retune->setEnabled(true);
  // A Cancel that comes after the last step's test does not close the window. The flag is taken
  // back and Okay stays disabled, which leaves Retune or a second Cancel.
  if (cancel_flag != 0) {
    cancel_flag = 0;
    btn_okay->setEnabled(false);
  } else {
    btn_okay->setEnabled(true);
  }
  return true;
}

void frm_tune_rf::pic_graph_mouse_move(double x_px) {
  const double width = std::max(1, pic_graph->width());
  const double x = band.start + x_px / width * (band.stop - band.start);
  // Shows the frequency in steps of 0.05 MHz. The scaled value fits 16 bits: 65 MHz, the highest
  // band end, gives 1300.
  lb_xy->setText(platform::to_qstring(format_pattern(cint16(x * 20 / 1000000) / 20.0, "0.00") + " MHz"));
}

bool frm_tune_rf::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pic_graph && event->type() == QEvent::MouseMove) {
    pic_graph_mouse_move(static_cast<QMouseEvent*>(event)->position().x());
  }
  for (QLineEdit* t : txt_comment) {
    // Put off until the current event is done, because the mouse press that brings the focus sets
    // the cursor afterwards and would undo the selection. The timer is bound to t, so it does
    // nothing if the field is gone.
    if (watched == t && event->type() == QEvent::FocusIn) QTimer::singleShot(0, t, [t] { t->selectAll(); });
  }
  return QDialog::eventFilter(watched, event);
}

void frm_tune_rf::closeEvent(QCloseEvent* event) {
  // no control box: the buttons are the way out
  if (!unloading_) event->ignore();
}

// Escape ends here without effect. Closing through QDialog would leave the loop in timer1_timer
// running behind a closed window.
void frm_tune_rf::reject() {}

}  // namespace qor
