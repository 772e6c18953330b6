/*
 * Lays out a grid of input columns and action rows in twips, sends one command per cell click and
 * colours the cells from what the instrument reports. form_load reads the model and each input's
 * action, places titles, cells and buttons and ends in ia_paint_grid, which btn_ii_click calls
 * again after its command. The counts set in form_load turn a flat cell index into a column and a
 * row, so painting and clicking depend on that load. OK and Cancel set closing_ before done,
 * because closeEvent refuses to close until then.
 */
#include "procedures/frm_ia.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "link/axo_commands.h"
#include "link/io_names.h"
#include "link/model_rules.h"
#include "link/readers.h"
#include "link/rs232.h"
#include "platform/open_modals.h"
#include "platform/prompts.h"
#include "platform/screen.h"
#include "platform/text_qt.h"
#include "procedures/tool_window_util.h"
#include "shared/dialogs/layout.h"
#include "shared/runtime.h"
#include "shared/text.h"

namespace qor {
namespace {

constexpr double kTimeout = RS232_MIN_TIMEOUT;
constexpr std::int16_t kTries = 3;
constexpr int kMaxInputs = 100;
constexpr int kMaxActions = 100;
constexpr int kPlainActions = 10;  // further actions only on dual-range models

// Cuts the fraction off, so 14.9 becomes 14; positions are then summed from whole twips.
std::int32_t whole(double twips) { return static_cast<std::int32_t>(twips); }

// Runs during static initialisation and ties the window's name to a handler that ends it the way
// OK does: actions already sent stay in force.
const bool registered = proc_register_window<frm_ia>(IA_WINDOW_NAME, [](frm_ia& w) { w.btn_ok_click(); });

}  // namespace

void ia_show() { proc_show_form(IA_WINDOW_NAME); }

frm_ia::frm_ia() : QDialog(nullptr) {
  // fixed dialog border, no control box, centred
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setWindowTitle("Input Actions");
  // Only element 0 of each control array is made here. form_load measures texts with it and
  // fetches the element for each index through show_label and show_button.
  auto* pin = new QLabel(this);
  pin->setAlignment(Qt::AlignCenter);
  lb_pin.push_back(pin);
  auto* action = new QLabel(this);
  action->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lb_ia.push_back(action);
  auto* cell = new QPushButton(this);
  // Push buttons in a QDialog are auto-default, so Enter on a focused cell would click it and send
  // a command. With this off, Enter goes to OK.
  cell->setAutoDefault(false);
  cell->setFocusPolicy(Qt::TabFocus);
  btn_ii.push_back(cell);
  btn_ok = new QPushButton("OK", this);
  btn_ok->setDefault(true);
  btn_cancel = new QPushButton("Cancel", this);
  btn_cancel->setAutoDefault(false);
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_ok_click(); });
  connect(btn_cancel, &QPushButton::clicked, this, [this] { btn_cancel_click(); });
}

void frm_ia::form_load() {
  const double m = layout_margin();
  double h = 0, w = 0;
  Geometry action0;
  text_extent(this, lb_ia[0], "SECONDARY_RANGE", h, w);
  action0.left = whole(m);
  action0.width = whole(w);
  text_extent(this, lb_ia[0], "AA", h, w);
  action0.height = whole(h);
  Geometry pin0;
  pin0.top = whole(m);
  pin0.left = action0.right() + whole(m);
  text_extent(this, lb_pin[0], " Pin H ", h, w);
  pin0.width = whole(w);
  text_extent(this, lb_pin[0], "AA", h, w);
  pin0.height = whole(h);
  set_control_geometry(lb_pin[0], pin0);
  action0.top = pin0.bottom() + whole(m);
  set_control_geometry(lb_ia[0], action0);

  // Read once for the whole grid: it decides whether rows from kPlainActions on may be shown.
  const bool dual = tmi_is_dual_range_model(get_reply(AXO_MD, kTimeout));

  opening_commands.clear();
  input_count = 0;
  lb_pin[0]->hide();
  for (int k = 0; k < kMaxInputs; ++k) {
    const std::string connector = tmi_input_letter(k);
    // The first index without a letter, or an unlisted one, ends the list. The inputs are
    // therefore numbered from 0 without gaps, which the cell arithmetic needs.
    if (connector.empty() || tmi_is_unlisted_input(k)) break;
    QLabel* l = show_label(this, lb_pin, static_cast<std::size_t>(k));
    l->setAlignment(Qt::AlignCenter);
    Geometry g = pin0;
    g.left = pin0.left + k * (pin0.width + whole(m));
    set_control_geometry(l, g);
    l->setText(platform::to_qstring("Pin " + connector));
    const std::string letter = letter_of(k);
    const std::int16_t action = get_si16(AXO_IA + letter, kTimeout);
    // last_read_gave_up speaks of the latest read, so no other read may come in between. The empty
    // string holds the place of an unread input, so entry k stays with input k.
    opening_commands.push_back(last_read_gave_up() ? std::string() : AXO_IA + letter + int_text(action));
    input_count = k + 1;
  }

  action_count = 0;
  lb_ia[0]->hide();
  std::int32_t last_visible_top = action0.top;
  int visible_rows = 0;
  for (int a = 0; a < kMaxActions; ++a) {
    const std::string name = tmi_io_function_name(a);
    if (name.empty()) break;
    QLabel* l = show_label(this, lb_ia, static_cast<std::size_t>(a));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setText(platform::to_qstring(name));
    // A hidden row still counts in action_count. Row numbers thus stay equal to the action numbers
    // that are sent and read back.
    const bool visible = !tmi_is_output_function(a) && (dual || a < kPlainActions);
    Geometry g = action0;
    if (visible) {
      g.top = action0.top + visible_rows * (action0.height + whole(m));
      last_visible_top = g.top;
      ++visible_rows;
    } else {
      // A hidden row is parked on the last shown one. If rows 0 to 9 are shown and 10 to 14
      // hidden, row 14 has the top of row 9, and the OK button, placed under the last row, leaves
      // no gap.
      g.top = last_visible_top;
    }
    set_control_geometry(l, g);
    l->setVisible(visible);
    action_count = a + 1;
  }

  const int cells = input_count * action_count;
  btn_ii[0]->hide();
  for (int i = 0; i < cells; ++i) {
    QPushButton* b = show_button(this, btn_ii, static_cast<std::size_t>(i));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, i] { btn_ii_click(i); });
    // With 4 inputs, cell 9 belongs to row 9 / 4 = 2 and column 9 % 4 = 1. Without inputs there
    // are no cells, so the division is not reached.
    QLabel* row = lb_ia[static_cast<std::size_t>(i / input_count)];
    // isHidden tells of the row's own state; isVisible would be false for every row as long as the
    // window itself is not shown.
    if (row->isHidden()) {
      b->hide();
      b->setEnabled(false);
      continue;
    }
    const Geometry title = control_geometry(lb_pin[static_cast<std::size_t>(i % input_count)]);
    Geometry g;
    g.top = control_geometry(row).top;
    // Half the title's width, centred below it: a title 600 twips wide gives a cell 300 wide, set
    // in by 150.
    g.left = title.left + title.width / 4;
    g.width = title.width / 2;
    g.height = action0.height;
    set_control_geometry(b, g);
    b->setEnabled(true);
    b->show();
  }

  // Without inputs the buttons stand where the first column would.
  const Geometry last_title =
      input_count > 0 ? control_geometry(lb_pin[static_cast<std::size_t>(input_count - 1)]) : pin0;
  const Geometry last_action =
      action_count > 0 ? control_geometry(lb_ia[static_cast<std::size_t>(action_count - 1)]) : action0;
  double bh = 0, bw = 0;
  text_extent(this, btn_cancel, "Cancel", bh, bw);
  Geometry ok;
  ok.height = whole(1.75 * bh);
  ok.width = whole(bw + 4 * m);
  ok.top = last_action.top + action0.height + whole(m);
  // Puts the right edge of OK one margin beyond the right edge of the last title.
  ok.left = last_title.left + pin0.width + whole(m) - ok.width;
  set_control_geometry(btn_ok, ok);
  Geometry cancel = ok;
  place_left_of(cancel, ok, ttb_tops_aligned, 1);
  set_control_geometry(btn_cancel, cancel);
  if (cancel.left < m) {
    // a narrow grid: both buttons move right so that Cancel starts one margin in
    const std::int32_t shift = whole(m) - cancel.left;
    cancel.left += shift;
    ok.left += shift;
    set_control_geometry(btn_cancel, cancel);
    set_control_geometry(btn_ok, ok);
  }
  const double client_w = std::max<double>(ok.right(), last_title.right()) + m;
  const double client_h = ok.bottom() + m;
  setFixedSize(platform::twips_to_px(client_w), platform::twips_to_px(client_h));
  const int left = platform::twips_to_px((platform::screen_width_twips() - client_w) / 2);
  const int top = platform::twips_to_px((platform::screen_height_twips() - client_h) / 2);
  move(std::max(0, left), std::max(0, top));

  ia_paint_grid();
}

// Resets every cell first, which removes the old green, then asks the instrument again. The green
// cell therefore shows the action in force, not the one last clicked. Input 1 with action 2 on a
// 4-input grid colours cell 1 + 2 * 4 = 9.
void frm_ia::ia_paint_grid() {
  const std::int32_t window_colour = proc_back_colour(this);
  const int cells = input_count * action_count;
  for (int i = 0; i < cells; ++i) {
    QPushButton* b = btn_ii[static_cast<std::size_t>(i)];
    proc_set_back_colour(b, b->isEnabled() ? window_colour : IA_YELLOW);
  }
  for (int k = 0; k < input_count; ++k) {
    const std::int16_t action = get_si16(AXO_IA + letter_of(k), kTimeout);
    // a read that gave up, or an action without a row, has no cell to colour
    if (last_read_gave_up() || action < 0 || action >= action_count) continue;
    proc_set_back_colour(btn_ii[static_cast<std::size_t>(k + action * input_count)], IA_GREEN);
  }
}

void frm_ia::btn_ii_click(int index) {
  // The column count is a divisor below, so an empty grid must leave here.
  if (input_count <= 0 || index < 0) return;
  expect_ok(AXO_IA + letter_of(index % input_count) + int_text(index / input_count), kTimeout, kTries);
  btn_ok->setFocus();
  ia_paint_grid();
}

void frm_ia::btn_ok_click() {
  closing_ = true;
  done(1);
}

// Sends the opening actions in input order, whether or not an input was changed.
void frm_ia::btn_cancel_click() {
  for (const std::string& command : opening_commands)
    if (!command.empty()) expect_ok(command, kTimeout, kTries);
  closing_ = true;
  done(0);
}

void frm_ia::closeEvent(QCloseEvent* event) {
  // no control box: OK and Cancel are the ways out
  if (!closing_) event->ignore();
}

// QDialog calls this on Escape, which therefore also sends the opening actions back.
void frm_ia::reject() { btn_cancel_click(); }

}  // namespace qor
