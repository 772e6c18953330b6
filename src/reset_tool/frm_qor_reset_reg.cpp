/*
 * Lists the stored settings sections of known programs as check boxes and deletes the ticked ones.
 * The constructor makes the first box and the exit button; form_load adds the rest and calls
 * rreg_populate, which probes combinations of program and section names and shows a box for each
 * section found. cb_reg and listed_ run in parallel, and box_count_ says how many entries are in
 * use. A deletion hides the boxes and populates again, reusing them; when nothing is left, the
 * window closes and the program ends.
 */
#include "reset_tool/frm_qor_reset_reg.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFont>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "platform/environment.h"
#include "platform/prompts.h"
#include "platform/screen.h"
#include "platform/settings_store.h"
#include "platform/text_qt.h"
#include "reset_tool/settings_names.h"
#include "shared/dialogs/gmb.h"
#include "shared/dialogs/layout.h"
#include "shared/folders.h"
#include "shared/runtime.h"
#include "shared/settings.h"
#include "shared/text.h"

namespace qor {
namespace {

// Sizes as designed, in twips.
constexpr std::int32_t kFormWidth = 4680;
constexpr std::int32_t kFormHeight = 3195;
constexpr std::int32_t kBoxWidth = 3495;
constexpr std::int32_t kBoxHeight = 435;
constexpr std::int32_t kButtonWidth = 1695;
constexpr std::int32_t kButtonHeight = 735;

// The loops in rreg_populate stop at the first empty piece, so an empty entry in the middle of a
// list would hide those after it.
std::vector<std::string> name_table(const char* list) {
  PieceArray parts(rreg_table_size);
  split(list, "|", parts);
  return parts;
}

}  // namespace

// The search resumes one character after each hit, so overlapping hits count: "aa" occurs twice in
// "aaa". An empty search text would match everywhere, hence the early 0.
std::int16_t count_occurrences(const std::string& text, const std::string& find) {
  if (find.empty()) return 0;
  std::int16_t n = 0;
  for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, at + 1)) ++n;
  return n;
}

double min2(double a, double b) { return a < b ? a : b; }

frm_qor_reset_reg::frm_qor_reset_reg(QWidget* parent) : QWidget(parent) {
  setObjectName("frm_qor_reset_reg");
  QFont design_font("MS Sans Serif");
  design_font.setStyleHint(QFont::SansSerif);
  design_font.setPointSizeF(8.25);
  setFont(design_font);
  menu_bar = new QMenuBar(this);
  mn_select_main = menu_bar->addMenu("Select");
  const char* captions[] = {"Select All", "Select None", "Invert Selection"};
  const char* keys[] = {"Ctrl+A", "Ctrl+N", "Ctrl+I"};
  for (int i = 0; i < 3; ++i) {
    QAction* a = show_menu(mn_select_main, mn_select, static_cast<std::size_t>(i));
    a->setText(captions[i]);
    a->setShortcut(QKeySequence(keys[i]));
    // the shortcuts work wherever the focus is in the window
    addAction(a);
    connect(a, &QAction::triggered, this, [this, i] { mn_select_click(i); });
  }

  pnl_client = new QWidget(this);
  pnl_client->setObjectName("pnl_client");
  auto* box = new QCheckBox(pnl_client);
  set_control_geometry(box, {default_layout_margin, default_layout_margin, kBoxHeight, kBoxWidth});
  box->hide();
  // Box 0 has to exist before anything is listed: later boxes copy its size, and the layout starts
  // from it.
  cb_reg.push_back(box);
  connect(box, &QCheckBox::clicked, this, [this] { cb_reg_click(0); });
  auto* exit_button = new QPushButton(pnl_client);
  set_control_geometry(exit_button, {0, 0, kButtonHeight, kButtonWidth});
  btn_cmd.push_back(exit_button);

  resize(platform::twips_to_px(kFormWidth), platform::twips_to_px(kFormHeight));
}

frm_qor_reset_reg::~frm_qor_reset_reg() = default;

void frm_qor_reset_reg::form_load() {
  QPushButton* del = show_button(pnl_client, btn_cmd, rreg_btn_delete);
  copy_size(del, btn_cmd[rreg_btn_exit]);
  for (int i : {rreg_btn_exit, rreg_btn_delete}) {
    btn_cmd[static_cast<std::size_t>(i)]->setVisible(true);
    btn_cmd[static_cast<std::size_t>(i)]->setEnabled(true);
    // The clicks are connected here, so form_load may run only once per window; a second run would
    // make every click act twice.
    connect(btn_cmd[static_cast<std::size_t>(i)], &QPushButton::clicked, this,
            [this, i] { btn_cmd_click(i); });
  }
  btn_cmd[rreg_btn_exit]->setText("Cancel / Exit");
  btn_cmd[rreg_btn_delete]->setText("Delete Selected Entries");
  // the captions fit on the buttons whatever the desktop's font
  std::int32_t button_width = kButtonWidth;
  for (QPushButton* b : btn_cmd)
    button_width = std::max(
        button_width, static_cast<std::int32_t>(std::ceil(platform::px_to_twips(b->sizeHint().width()))));
  for (QPushButton* b : btn_cmd) {
    Geometry g = control_geometry(b);
    g.width = button_width;
    set_control_geometry(b, g);
  }
  setWindowTitle(platform::to_qstring(platform::program_name() + " Version " + app_version()));
  app_names_ = name_table(reset_settings::APPLICATION_LIST);
  section_names_ = name_table(reset_settings::SECTION_LIST);
  rreg_populate();
}

// Starts from nothing each time, reading the store's names again, so it serves both the first
// listing and the one after a deletion.
void frm_qor_reset_reg::rreg_populate() {
  box_count_ = 0;
  // A probe asks about some twenty thousand names, nearly all absent; asking
  // the store only about the sections it holds lists the same boxes without
  // opening a file for every name.
  stored_.clear();
  for (const std::string& app : platform::settings_list_apps()) {
    auto& sections = stored_[lcase(app)];
    // Names are held in lower case here and lowered again in rreg_probe, so the match ignores case
    // while the box keeps the spelling of the lists.
    for (const std::string& s : platform::settings_list_sections(app)) sections.insert(lcase(s));
  }
  populating_ = true;
  layout_start(cb_reg[0], -1, -1, -1);
  for (const std::string& a : app_names_) {
    if (a.empty()) break;
    for (int j = 0; j <= rreg_last_port; ++j) {
      const std::string port_form = a + "-COM" + std::to_string(j);
      for (const std::string& s : section_names_) {
        if (s.empty()) break;
        // The spellings without a port are tried only in the first port round, or each would be
        // listed once per port. For "A-B" they are A-B, A_B, QOR_A_B, QOR-A-B and QOR_A-B;
        // A-B-COM0 follows below.
        if (j == 0) {
          rreg_probe(a, s);
          const std::string t = str_replace(a, "-", "_");
          if (t != a) {
            rreg_probe(t, s);
            rreg_probe("QOR_" + t, s);
          }
          const std::string u = str_replace(a, "_", "-");
          if (u != a) {
            rreg_probe(u, s);
            rreg_probe("QOR-" + u, s);
          }
          rreg_probe("QOR-" + a, s);
          rreg_probe("QOR_" + a, s);
        }
        rreg_probe(port_form, s);
      }
    }
  }

  populating_ = false;

  if (box_count_ == 0) {
    gmb_box(rreg_nothing_found, "OK", 0, "", "Courier New", 0, 8, 36);
    // Closing first lets closeEvent call on_unloaded before the program is ended.
    close();
    platform::end_program_now(0);
  }

  widen_boxes();
  // Index of the top box in the last column, which the buttons stand beside. If a column held 20,
  // 45 boxes would give 44 / 20 = 2 and so 40; the -1 keeps 40 boxes, two full columns, at 20.
  const int last_column_top = ((box_count_ - 1) / rreg_column_boxes) * rreg_column_boxes;
  place_right_of(btn_cmd[rreg_btn_exit], cb_reg[static_cast<std::size_t>(last_column_top)], ttb_tops_aligned,
                 1.0);
  place_below(btn_cmd[rreg_btn_delete], btn_cmd[rreg_btn_exit], lr_lefts_aligned, 1.0);
  fit_window();
}

void frm_qor_reset_reg::rreg_probe(const std::string& app, const std::string& section) {
  // The lookup by name applies only while rreg_populate runs, since stored_ is a picture taken at
  // its start; at other times the store itself is asked.
  if (populating_) {
    const auto held = stored_.find(lcase(app));
    if (held == stored_.end() || held->second.count(lcase(section)) == 0) return;
  }
  if (platform::settings_list_section(app, section).empty()) return;
  const auto n = static_cast<std::size_t>(box_count_);
  // Boxes from an earlier listing are used again; a new one is made only when this listing
  // outgrows them. Its click is connected at creation, so reuse adds no second connection.
  if (boxes_created_ < box_count_) {
    QCheckBox* box = show_checkbox(pnl_client, cb_reg, n);
    copy_size(box, cb_reg[0]);
    connect(box, &QCheckBox::clicked, this, [this, n] { cb_reg_click(static_cast<int>(n)); });
    boxes_created_ += 1;
  }
  QCheckBox* box = cb_reg[n];
  set_caption(box, app + "/" + section);
  box->setEnabled(true);
  box->setVisible(true);
  place_box(n);
  // The list never shrinks, so entries from box_count_ upwards may be left over from an earlier
  // listing and must not be read.
  if (listed_.size() <= n) listed_.resize(n + 1);
  listed_[n] = {app, section};
  box_count_ += 1;
}

// Each box is placed relative to an earlier one, so boxes must be placed in ascending order. A
// full column is followed by a box to the right of that column's top.
void frm_qor_reset_reg::place_box(std::size_t n) {
  QCheckBox* box = cb_reg[n];
  if (n == 0)
    layout_start(box, -1, -1, -1);
  else if (n % rreg_column_boxes != 0)
    place_below(box, cb_reg[n - 1], lr_lefts_aligned, 1.0);
  else
    place_right_of(box, cb_reg[n - rreg_column_boxes], ttb_tops_aligned, 1.0);
}

void frm_qor_reset_reg::widen_boxes() {
  // This desktop's fonts run wider than the design's, and a maker's tool name
  // with a port and a long section name does not fit the design width: the
  // boxes take the width of the widest caption listed, and the columns move.
  std::int32_t width = kBoxWidth;
  for (int i = 0; i < box_count_; ++i) {
    const QCheckBox* box = cb_reg[static_cast<std::size_t>(i)];
    width =
        std::max(width, static_cast<std::int32_t>(std::ceil(platform::px_to_twips(box->sizeHint().width()))));
  }
  // All boxes share one width, so checking the first is enough.
  if (control_geometry(cb_reg[0]).width == width) return;
  // Hidden boxes are widened too, because a later listing may show them again without setting
  // their size.
  for (QCheckBox* box : cb_reg) {
    Geometry g = control_geometry(box);
    g.width = width;
    set_control_geometry(box, g);
  }
  // The columns stand to the right of one another, so a new width moves every column after the
  // first.
  for (int i = 0; i < box_count_; ++i) place_box(static_cast<std::size_t>(i));
}

void frm_qor_reset_reg::btn_cmd_click(int index) {
  if (index == rreg_btn_exit) {
    close();
    return;
  }
  if (index != rreg_btn_delete) return;
  for (int i = 0; i < box_count_; ++i) {
    QCheckBox* box = cb_reg[static_cast<std::size_t>(i)];
    // a section listed twice is deleted by its first box; the second deletion finds nothing
    if (get_checkbox(box))
      delete_setting(listed_[static_cast<std::size_t>(i)].first, listed_[static_cast<std::size_t>(i)].second,
                     "");
    // Hidden boxes are left unticked, so a box reused by the next listing doesn't arrive already
    // marked for deletion.
    set_checkbox(box, 0);
    box->setVisible(false);
    box->setEnabled(false);
  }
  btn_cmd[rreg_btn_exit]->setFocus();
  rreg_populate();
}

void frm_qor_reset_reg::mn_select_click(int index) {
  // Stops at box_count_, so hidden boxes left from a longer listing are never ticked.
  for (int i = 0; i < box_count_; ++i) {
    QCheckBox* box = cb_reg[static_cast<std::size_t>(i)];
    if (index == rreg_select_all)
      set_checkbox(box, 1);
    else if (index == rreg_select_none)
      set_checkbox(box, 0);
    else if (index == rreg_select_invert)
      set_checkbox(box, get_checkbox(box) ? 0 : 1);
  }
}

// Nothing to record on a click: the ticks are read from the boxes when the delete button is
// pressed.
void frm_qor_reset_reg::cb_reg_click(int) {}

void frm_qor_reset_reg::fit_window() {
  // The lowest box of the first column decides the height: with columns of 20, 12 boxes give index
  // 11 and 45 give 19. At least one box must be listed, or the index would be -1.
  const int lowest_first_column = static_cast<int>(min2(rreg_column_boxes, box_count_)) - 1;
  fit_form(pnl_client, btn_cmd[rreg_btn_delete], cb_reg[static_cast<std::size_t>(lowest_first_column)]);
  // the menu bar stands above the client area
  resize(pnl_client->width(), menu_bar_height() + pnl_client->height());
}

int frm_qor_reset_reg::menu_bar_height() const { return menu_bar->sizeHint().height(); }

void frm_qor_reset_reg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The client area gets what the menu bar leaves, which matches fit_window adding the bar's
  // height to the window.
  const int bar = menu_bar_height();
  menu_bar->setGeometry(0, 0, width(), bar);
  pnl_client->setGeometry(0, bar, width(), height() - bar);
}

void frm_qor_reset_reg::closeEvent(QCloseEvent* event) {
  event->accept();
  // A window can be closed more than once, and the flag lets on_unloaded run only the first time.
  if (unloaded_) return;
  unloaded_ = true;
  if (on_unloaded) on_unloaded();
}

}  // namespace qor
