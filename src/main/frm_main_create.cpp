// Creating the main window's controls and menus in their design places, and
// turning the toolkit's events into the window's handlers.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "main/frm_main.h"
#include "main/rotor_power.h"
#include "platform/open_modals.h"
#include "platform/screen.h"
#include "platform/text_qt.h"
#include "shared/dialogs/drawing.h"
#include "shared/dialogs/layout.h"

namespace qor {

using platform::to_qstring;

namespace {

// Builds the window in one pass from the constructor: menus first, then the controls inside
// pnl_client, then the frame layout that holds both. Positions are written in twips and turned
// into pixels by the platform helpers. Most user actions become command codes handed to
// post_command, while mouse presses and moves on watched child widgets come in through
// eventFilter. A resize of pnl_client also arrives there and runs form_resize, so placement
// follows the inner area and not the outer window. The ticks of menu items are kept in a property
// of each action, because Qt changes the visible check mark by itself on a click.
constexpr const char* kSansSerif = "MS Sans Serif";

// Callers write left, top, width, height, but Geometry is filled as top, left, height, width. The
// swap is done only here, so new controls should be placed through this helper.
void design(QWidget* w, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
  set_control_geometry(w, Geometry{top, left, height, width});
}

// The parent widget owns the button and deletes it. Strong focus is set explicitly, so both Tab
// and a click can give the button the focus.
QPushButton* make_button(QWidget* parent, const std::string& caption, std::int32_t left, std::int32_t top,
                         std::int32_t width, std::int32_t height, bool bold = false) {
  auto* b = new QPushButton(to_qstring(caption), parent);
  b->setFocusPolicy(Qt::StrongFocus);
  design(b, left, top, width, height);
  if (bold) set_font(b, kSansSerif, 8.25f, font_bold);
  return b;
}

// Filling the background matters because a label is otherwise transparent, and a colour put in its
// palette would not show.
QLabel* make_label(QWidget* parent, const std::string& caption, std::int32_t left, std::int32_t top,
                   std::int32_t width, std::int32_t height, Qt::Alignment align, bool border) {
  auto* l = new QLabel(to_qstring(caption), parent);
  l->setAlignment(align);
  l->setAutoFillBackground(true);
  if (border) l->setFrameShape(QFrame::Box);
  design(l, left, top, width, height);
  return l;
}

QCheckBox* make_check(QWidget* parent, const std::string& caption, std::int32_t left, std::int32_t top,
                      std::int32_t width, std::int32_t height) {
  auto* c = new QCheckBox(to_qstring(caption), parent);
  c->setAutoFillBackground(true);
  design(c, left, top, width, height);
  return c;
}

QLineEdit* make_text(QWidget* parent, std::int32_t left, std::int32_t top, std::int32_t width,
                     std::int32_t height) {
  auto* t = new QLineEdit(parent);
  t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  design(t, left, top, width, height);
  return t;
}

}  // namespace

// Order matters here: the font is set before any child exists so that children inherit it, and
// menus and controls must exist before the layout takes them in.
frm_main::frm_main(QWidget* parent) : QWidget(parent) {
  setObjectName("frm_main");
  rotor_power_reset();
  QFont design_font(kSansSerif);
  design_font.setStyleHint(QFont::SansSerif);
  design_font.setPointSizeF(8.25);
  setFont(design_font);
  {
    const QColor face = palette().color(QPalette::Button);  // the system's button-face colour
    // Colours are packed with red in the lowest byte, then green, then blue. A face of red 212,
    // green 208, blue 200 becomes 0xC8D0D4, the same packing that back_color returns.
    normal_back_color = face.red() | (face.green() << 8) | (face.blue() << 16);
  }
  create_menus();
  create_controls();
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  // A layout's menu bar sits above its contents, so pnl_client gets only the height that is left
  // and form_resize need not allow for the bar.
  frame->setMenuBar(menu_bar);
  frame->addWidget(pnl_client);
  pnl_client->installEventFilter(this);
  Timer1 = new QTimer(this);
  // Each start of this timer gives a single timeout after 100 ms; another one needs another start.
  Timer1->setSingleShot(true);
  Timer1->setInterval(100);
  // Without tracking, Qt sends moves only while a button is held down, and mouseMoveEvent would
  // not run for a plain move of the pointer.
  setMouseTracking(true);
  pnl_client->setMouseTracking(true);
  // The size is in twips, 1440 to the inch: at 96 dpi, 15 twips make a pixel and the window opens
  // at 782 by 553 pixels.
  resize(platform::twips_to_px(11730), platform::twips_to_px(8295));
  // This desktop's fonts run wider than the design's: when the top row of
  // read-outs does not fit the design width, the window starts wider.
  // the reading moves right with half the added width, so a few steps settle it
  for (int step = 0; step < 8; ++step) {
    // Qt holds back the resize events of a window that is not shown yet, so the layout and the
    // placement pass are run by hand before anything is measured.
    layout()->activate();
    form_resize();
    const Geometry lamp = control_geometry(lb_limit_status[0]);
    // The room needed is the right edge of the first limit lamp, plus the width of the rotor
    // temperature label, plus a margin on both sides of that label. It is in twips and is
    // converted before it is compared with the panel's pixels.
    const std::int32_t needed = lamp.right() + control_geometry(lb_rotor_temp).width + 2 * layout_margin();
    const int extra_px = platform::twips_to_px(needed) - pnl_client->width();
    // If 80 pixels are short, adding 80 moves the lamp by about 40, so the next rounds add 40, 20,
    // 10 and so on. Eight rounds bring that below a pixel, and the fixed count also ends the loop
    // if it should not settle.
    if (extra_px <= 0) break;
    resize(width() + extra_px, height());
  }
}

frm_main::~frm_main() = default;

// Everything is made a child of pnl_client, which therefore owns it. Controls that start on the
// same spot, such as the six command buttons, overlap until form_resize places them.
void frm_main::create_controls() {
  pnl_client = new QWidget(this);
  pnl_client->setObjectName("pnl_client");
  pnl_client->setAutoFillBackground(true);
  QWidget* p = pnl_client;

  const char* cmd_captions[6] = {"+CAL", "0CAL", "-CAL", "TARE", "CLEAR TARE", "Save Data"};
  // The codes run parallel to the captions by index: a new button needs an entry at the same place
  // in both arrays and a higher loop count.
  const std::int32_t cmd_codes[6] = {CMD_SHUNT_POSITIVE, CMD_SHUNT_OFF,  CMD_SHUNT_NEGATIVE,
                                     CMD_TARE,           CMD_TARE_CLEAR, CMD_DATA_LOG};
  for (int i = 0; i < 6; ++i) {
    btn_cmd[i] = make_button(p, cmd_captions[i], 0, 120, 1455, 495, true);
    // The code is copied for each button and captured by value, since the loop variable no longer
    // exists when the click comes.
    const std::int32_t code = cmd_codes[i];
    connect(btn_cmd[i], &QPushButton::clicked, this, [this, code] { post_command(code); });
  }

  lb_data = make_label(p, "", 2400, 120, 1815, 495, Qt::AlignRight | Qt::AlignVCenter, true);
  set_font(lb_data, kSansSerif, 18, font_bold);
  lb_unit = make_label(p, "Unit", 4320, 120, 1455, 495, Qt::AlignLeft | Qt::AlignVCenter, true);
  set_font(lb_unit, kSansSerif, 18, font_bold);
  for (auto& lamp : lb_limit_status) lamp = make_label(p, "", 5760, 120, 135, 135, Qt::AlignLeft, true);
  lb_mxmn = make_label(p, "", 2400, 720, 1695, 375, Qt::AlignLeft | Qt::AlignTop, false);
  pic_percent = new PictureBox(p);
  design(pic_percent, 2400, 1080, 3495, 255);
  lb_info = make_label(p, "", 2760, 1440, 2895, 495, Qt::AlignHCenter | Qt::AlignTop, true);
  set_font(lb_info, "Courier New", 8.25f, font_bold);
  lb_rotor_temp = make_label(p, "", 7200, 0, 2415, 255, Qt::AlignHCenter | Qt::AlignVCenter, true);
  btn_change_range = make_button(p, "change range", 7200, 360, 2415, 375, true);
  btn_change_range->setVisible(false);
  // The technician controls are stored in techy.ui but are children of the panel like the rest, so
  // techy only holds pointers to them.
  TechnicianPanels::Controls& t = techy.ui;
  t.lb_techy_other = make_label(p, "", 6600, 1080, 2895, 1935, Qt::AlignLeft | Qt::AlignTop, true);
  t.lb_techy_rotor_config = make_label(p, "", 120, 720, 1935, 1455, Qt::AlignLeft | Qt::AlignTop, true);
  for (auto& box : txt_graph_limits) box = make_text(p, 120, 3360, 1095, 285);
  pic_graph = new PictureBox(p);
  // The chart is given the picture box here, so the box has to be created first.
  chart.attach(pic_graph);
  pic_graph->back_color = 0xFFFFFF;
  pic_percent->set_border(true);
  pic_graph->setCursor(Qt::CrossCursor);
  // Tracking lets pic_graph_mouse_move follow the pointer over the graph with no button pressed.
  pic_graph->setMouseTracking(true);
  design(pic_graph, 1680, 3360, 7695, 1815);
  lb_xy = make_label(p, "", 6840, 2640, 1215, 495, Qt::AlignRight | Qt::AlignVCenter, false);
  lb_sec_per_screen =
      make_label(p, "sec/screen", 5400, 2760, 1095, 255, Qt::AlignLeft | Qt::AlignVCenter, false);
  txt_sec_per_screen = make_text(p, 3840, 2760, 1455, 285);
  cb_pause_graphing = make_check(p, "Pause Graphing", 3720, 2400, 1815, 255);
  lb_hz = make_label(p, "", 480, 2760, 2055, 255, Qt::AlignRight | Qt::AlignVCenter, false);
  cb_dots = make_check(p, "Dots", 2640, 2760, 855, 315);
  for (auto& b : t.btn_pwm) b = make_button(p, "", 0, 3840, 1095, 375);
  t.cb_preserve_duty = make_check(p, "Fixed %", 120, 4320, 1335, 255);
  for (auto& b : t.btn_ofb) b = make_button(p, "Signal RF", 120, 4680, 1215, 375);
  t.btn_os = make_button(p, "OS", 120, 6120, 855, 375);
  t.btn_ruxa = make_button(p, "Ruxa", 120, 6600, 855, 375);
  t.btn_shift_zero = make_button(p, "Shift Zero", 120, 5160, 855, 375);
  t.btn_pwc = make_button(p, "Power:A", 120, 7200, 855, 375);

  connect(t.btn_pwc, &QPushButton::clicked, this, [this] { post_command(CMD_PWC); });
  connect(t.btn_os, &QPushButton::clicked, this, [this] { post_command(CMD_OS); });
  // This button calls its handler directly, while the buttons around it post a command code.
  connect(t.btn_ruxa, &QPushButton::clicked, this, [this] { techy.btn_ruxa_click(); });
  connect(btn_change_range, &QPushButton::clicked, this, [this] { post_command(CMD_CHANGE_RANGE); });
  connect(t.cb_preserve_duty, &QCheckBox::clicked, this, [this] { post_command(CMD_PRESERVE_DUTY); });
  // textChanged is also emitted when the program itself sets the text, unlike clicked on a check
  // box, which setChecked does not emit.
  connect(txt_sec_per_screen, &QLineEdit::textChanged, this, [this] { post_command(CMD_SEC_PER_SCREEN); });
  connect(cb_dots, &QCheckBox::clicked, this, [this] {
    if (!control_event_guard) post_command(CMD_DOTS);
  });
  for (int i = 0; i < 2; ++i) {
    connect(txt_graph_limits[i], &QLineEdit::textChanged, this, [this, i] { txt_graph_limits_change(i); });
  }

  // Labels have no click signal, so their presses are picked up by the window's event filter
  // before the label handles them.
  for (QWidget* w : std::initializer_list<QWidget*>{lb_hz, lb_data, lb_mxmn, t.lb_techy_other, pic_graph,
                                                    t.btn_shift_zero}) {
    w->installEventFilter(this);
  }
  for (auto* b : t.btn_pwm) b->installEventFilter(this);
  for (auto* b : t.btn_ofb) b->installEventFilter(this);
}

// A null shortcut means none, and the caption "-" makes a separator. The menu owns the action.
QAction* frm_main::add_menu_item(QMenu* menu, std::int32_t code, const std::string& caption,
                                 const char* shortcut) {
  auto* item = new QAction(menu);
  set_menu_caption(item, caption);
  if (shortcut != nullptr) item->setShortcut(QKeySequence(platform::to_qstring(shortcut)));
  item->setData(code);
  menu->addAction(item);
  // Qt flips a checkable action before it emits triggered. The lambda puts the mark back to the
  // stored qor_ticked value, so an unticked item stays unticked until set_menu_ticked is called.
  connect(item, &QAction::triggered, this, [this, item, code] {
    // the tick follows the program's state, never the click
    item->setChecked(item->property("qor_ticked").toBool());
    post_command(code);
  });
  return item;
}

// Each entry joins a menu pointer, the function that gives its rows, and its base code. The table
// is static, so the returned span stays valid after the call.
std::span<const frm_main::FixedMenu> frm_main::main_fixed_menus() {
  static const FixedMenu menus[] = {
      {&Menus::mnu_file, &frm_main::main_file_menu_rows, MENU_BASE_FILE},
      {&Menus::mnu_edit, &frm_main::main_edit_menu_rows, MENU_BASE_EDIT},
      {&Menus::mnu_view, &frm_main::main_view_menu_rows, MENU_BASE_VIEW},
      {&Menus::mnu_misc, &frm_main::main_misc_menu_rows, MENU_BASE_MISC},
      {&Menus::mnu_technician, &frm_main::main_technician_menu_rows, MENU_BASE_TECHNICIAN},
      {&Menus::mnu_rf, &frm_main::main_rf_menu_rows, MENU_BASE_RF},
      {&Menus::mnu_cal_lab, &frm_main::main_cal_lab_menu_rows, MENU_BASE_CAL_LAB},
  };
  return menus;
}

// Separators share one id, so under that id each would overwrite the last in the action map. A
// separator at place 3 of the File menu is therefore stored under MENU_BASE_FILE + 3.
std::int32_t frm_main::main_fixed_row_key(const FixedMenu& menu, std::size_t place) {
  const std::int32_t id = menu.rows()[place].id;
  // a separator posts nothing; the code of its place is free, as the rows' tables are checked in place
  return id != MN_SEPARATOR ? id : menu.base + static_cast<std::int32_t>(place);
}

// Returns null for an unknown id and for an item that is a separator at the moment, so callers
// must test the result.
QAction* frm_main::menu_item(std::int32_t id) const {
  const auto found = menus.actions.find(id);
  if (found == menus.actions.end() || found->second->isSeparator()) return nullptr;
  return found->second;
}

// Menus appear on the bar in the order of the addMenu calls, and all of them must exist before the
// rows are added through the member pointers.
void frm_main::create_menus() {
  menu_bar = new QMenuBar(this);
  menus.mnu_file = menu_bar->addMenu("&File");
  menus.mnu_edit = menu_bar->addMenu("&Edit");
  menus.mnu_view = menu_bar->addMenu("&View");
  menus.mnu_filter = menu_bar->addMenu("Fi&lter");
  menus.mnu_units = menu_bar->addMenu("&Units");
  menus.mnu_misc = menu_bar->addMenu("&Misc");
  menus.mnu_technician = menu_bar->addMenu("&Tech-Mode");
  menus.mnu_rf = menu_bar->addMenu("&Signal Frequency");
  menus.mnu_cal_lab = menu_bar->addMenu("&Cal-Lab");

  for (const FixedMenu& m : main_fixed_menus()) {
    const std::span<const MenuRow> rows = m.rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const MenuRow& row = rows[i];
      // The map key and the posted code differ only for separators; an ordinary row uses its id
      // for both.
      menus.actions[main_fixed_row_key(m, i)] =
          add_menu_item(menus.*m.menu, row.id, row.caption, row.shortcut);
    }
  }
  for (int i = 0; i < kFilterMenuItems; ++i)
    mn_filter[i] = add_menu_item(menus.mnu_filter, MENU_BASE_FILTER + i, "");
  ensure_units_item(0);
  set_menu_caption(mn_units[0], "XXX");
}

// Grows the list up to the index and never shrinks it, so item i keeps the code MENU_BASE_UNITS +
// i. With one item present, asking for index 3 adds items 1, 2 and 3. Only the item asked for is
// made visible here.
void frm_main::ensure_units_item(std::size_t index) {
  while (mn_units.size() <= index) {
    const auto i = static_cast<std::int32_t>(mn_units.size());
    mn_units.push_back(add_menu_item(menus.mnu_units, MENU_BASE_UNITS + i, ""));
  }
  mn_units[index]->setVisible(true);
}

// ---- small helpers over the toolkit ----

namespace {

// The palette role that paints a control's own background.
QPalette::ColorRole back_role(const QWidget* w) {
  if (qobject_cast<const QLineEdit*>(w)) return QPalette::Base;
  if (qobject_cast<const QPushButton*>(w)) return QPalette::Button;
  return QPalette::Window;
}

}  // namespace

void frm_main::set_back_color(QWidget* w, std::int32_t colour) {
  QPalette pal = w->palette();
  const QColor c = qcolor_of(colour);
  // Setting a role without naming a colour group changes the active, inactive and disabled groups
  // alike, so a disabled control keeps the colour.
  pal.setColor(back_role(w), c);
  // the style paints a check box's face with the button colour
  if (qobject_cast<const QCheckBox*>(w)) pal.setColor(QPalette::Button, c);
  w->setPalette(pal);
  w->setAutoFillBackground(true);
}

// Reads the same role that set_back_color writes. Yellow, with red and green at 255 and blue at 0,
// gives 65535.
std::int32_t frm_main::back_color(const QWidget* w) {
  const QColor c = w->palette().color(back_role(w));
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

void frm_main::set_fore_color(QWidget* w, std::int32_t colour) {
  QPalette pal = w->palette();
  const QColor c = qcolor_of(colour);
  // Labels draw their text with one of these roles and push buttons with the other, so both are
  // set and the caller need not know the kind of widget.
  pal.setColor(QPalette::WindowText, c);
  pal.setColor(QPalette::ButtonText, c);
  w->setPalette(pal);
}

// Answers "-" for a separator, whose own text is empty, so a caption read here can be passed back
// to set_menu_caption.
std::string frm_main::menu_caption(const QAction* item) {
  if (item->isSeparator()) return "-";
  return platform::from_qstring(item->text());
}

void frm_main::set_menu_caption(QAction* item, const std::string& caption) {
  if (caption == "-") {
    // a separator's text is drawn beside its line
    item->setText({});
    item->setSeparator(true);
    return;
  }
  // An item that was a separator becomes an ordinary one again when it gets a real caption.
  item->setSeparator(false);
  item->setText(to_qstring(caption));
}

// Asks the stored property and not isChecked, which a click can change for a moment.
bool frm_main::menu_ticked(const QAction* item) { return item->property("qor_ticked").toBool(); }

void frm_main::set_menu_ticked(QAction* item, bool ticked) {
  item->setProperty("qor_ticked", ticked);
  // An item becomes checkable at its first tick and stays so; one never ticked is left as it was.
  // This comes before setChecked because an action that is not checkable shows no mark.
  item->setCheckable(ticked || item->isCheckable());
  item->setChecked(ticked);
}

// ---- toolkit events ----

void frm_main::resizeEvent(QResizeEvent* event) {
  // the inner area follows through the frame layout; its resize runs the layout pass
  QWidget::resizeEvent(event);
}

void frm_main::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Maximising or restoring runs the placement again; a minimised window is skipped because there
  // is nothing to lay out.
  if (event->type() == QEvent::WindowStateChange && !isMinimized()) form_resize();
}

// Until please_exit_axo_flag is set the close event is refused and the window stays open, while
// the exit command and the request to leave go out in either case.
void frm_main::closeEvent(QCloseEvent* event) {
  // closing only asks the loop to leave; the shut-down sequence unloads the window
  if (!please_exit_axo_flag) event->ignore();
  post_command(CMD_EXIT);
  platform::request_leave();  // ends open modal windows and is kept when the code is dropped
}

void frm_main::mouseMoveEvent(QMouseEvent* event) {
  QWidget::mouseMoveEvent(event);
  lb_xy->clear();
}

// Qt reports no button for a move event, so pic_graph_mouse_move receives 0 through the default
// case.
std::int16_t mouse_button_code(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton:
      return MOUSE_LEFT;
    case Qt::RightButton:
      return MOUSE_RIGHT;
    case Qt::MiddleButton:
      return MOUSE_MIDDLE;
    default:
      return 0;
  }
}

// The codes are combined with a bitwise or, so Shift and Ctrl together give both bits, and 0 means
// that none of the three keys is down.
std::int16_t mouse_shift_code(Qt::KeyboardModifiers m) {
  std::int16_t s = 0;
  if (m & Qt::ShiftModifier) s |= SHIFT_SHIFT;
  if (m & Qt::ControlModifier) s |= SHIFT_CTRL;
  if (m & Qt::AltModifier) s |= SHIFT_ALT;
  return s;
}

namespace {

// A widget position in the picture box's own scale.
QPointF chart_point(const PictureBox& box, const QPointF& pos) {
  // The lower bound of 1 avoids a division by zero for a box without size. With a box 400 pixels
  // wide whose scale starts at 0 and spans 10, pixel 100 becomes 2.5. A negative scale height
  // gives an axis that grows upwards.
  const double w = std::max(1, box.width());
  const double h = std::max(1, box.height());
  return {box.scale_left() + pos.x() / w * box.scale_width(),
          box.scale_top() + pos.y() / h * box.scale_height()};
}

}  // namespace

// Each branch written here returns false, so the watched widget still receives the event after the
// window has acted on it.
bool frm_main::eventFilter(QObject* watched, QEvent* event) {
  if (watched == pnl_client && event->type() == QEvent::Resize) {
    form_resize();
    return false;
  }
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove) {
    return QWidget::eventFilter(watched, event);
  }
  // The cast is valid only because events other than presses and moves have already left above.
  auto* me = static_cast<QMouseEvent*>(event);
  const std::int16_t shift = mouse_shift_code(me->modifiers());
  if (event->type() == QEvent::MouseMove) {
    if (watched == pic_graph) {
      const QPointF u = chart_point(*pic_graph, me->position());
      pic_graph_mouse_move(mouse_button_code(me->button()), shift, u.x(), u.y());
    }
    return false;
  }
  const std::int16_t button = mouse_button_code(me->button());
  // Labels get their position in twips, cut to whole pixels first; the graph gets its point in the
  // chart's own scale instead.
  const double x = platform::px_to_twips(static_cast<int>(me->position().x()));
  const double y = platform::px_to_twips(static_cast<int>(me->position().y()));
  if (watched == lb_hz) {
    lb_hz_mouse_down(button, shift, x, y);
  } else if (watched == pic_graph) {
    const QPointF u = chart_point(*pic_graph, me->position());
    pic_graph_mouse_down(button, shift, u.x(), u.y());
  } else if (watched == techy.ui.lb_techy_other) {
    techy.toggle_second_sample();
  } else if (watched == lb_mxmn) {
    if (shift == 0) {
      // The left button posts one command and any other button the second; with Shift, Ctrl or Alt
      // held nothing is posted.
      post_command(button == MOUSE_LEFT ? CMD_MXMN_RESET : CMD_MXMN_RESET_RESTART);
    }
  }
  return false;
}

}  // namespace qor
