/*
 * Shows the ports, the IDs and a message in a modal window that closes with a retry or an abort
 * result. The contents are copied from the shared chooser state by load, and clicks hand the
 * chosen row to the functions of link/selcom.h. Controls get fixed sizes in twips first; one
 * layout routine then places them and runs again on each resize or change of the ID list. The
 * prompt system reaches the window through a registered function, which turns result and
 * selections into a prompt answer.
 */
#include "link/forms/frm_selcom.h"

#include <QFont>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>

#include "link/rs232.h"
#include "link/selcom.h"
#include "platform/open_modals.h"
#include "platform/prompts.h"
#include "platform/screen.h"
#include "platform/text_qt.h"
#include "shared/dialogs/layout.h"

namespace qor {
namespace {

QFont heading_font() {
  QFont f;
  f.setPointSizeF(9.75);
  f.setBold(true);
  return f;
}

// The least height of the message box; lay_out makes it taller for longer text.
constexpr std::int32_t kInfoHeight = 1300;  // twips

// The text in lines no wider than width pixels in the font: broken where a
// line may break and, where a run without such a place is wider than a line
// on its own (a device path of the by-id kind), inside it. A label's own word
// wrap never breaks inside a word and lets such a run pass its edge.
QString lines_that_fit(const QString& text, const QFont& font, int width) {
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QStringList lines;
  for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
    // Kept as an empty line, so blank lines in the message survive the join.
    if (paragraph.isEmpty()) {
      lines << paragraph;
      continue;
    }
    QTextLayout layout(paragraph, font);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // The width decides how much text the line takes, so it must be set before textLength is
      // read and before createLine starts the next line.
      line.setLineWidth(width);
      QString piece = paragraph.mid(line.textStart(), line.textLength());
      while (!piece.isEmpty() && piece.back().isSpace()) piece.chop(1);  // the blank is the break
      lines << piece;
    }
    layout.endLayout();
  }
  return lines.join(QLatin1Char('\n'));
}

}  // namespace

frm_selcom::frm_selcom(platform::SerialPort& port, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      MSComm1(port) {
  setObjectName("frm_selcom");
  setWindowTitle("Choose COM Port");
  setModal(true);
  lb_commport = new QLabel("COM Ports", this);
  lb_commport->setAlignment(Qt::AlignCenter);
  lb_commport->setFont(heading_font());
  ls_comport = new QListWidget(this);
  lb_id = new QLabel("ID", this);
  lb_id->setAlignment(Qt::AlignCenter);
  lb_id->setFont(heading_font());
  ls_id = new QListWidget(this);
  lb_info = new QLabel(this);
  // Keeps Qt from reading angle brackets in a message as markup.
  lb_info->setTextFormat(Qt::PlainText);
  lb_info->setWordWrap(true);
  lb_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  btn_retry = new QPushButton("&Retry", this);
  btn_retry->setDefault(true);
  btn_abort = new QPushButton("Abort", this);
  btn_ip = new QPushButton("TCP/IP address", this);

  // Only the sizes matter here, height before width; lay_out works out the positions and the
  // message's width.
  set_pos(lb_commport, 0, 0, 300, 1300);
  set_pos(lb_id, 0, 0, 300, 900);
  set_pos(ls_id, 0, 0, 2400, 900);
  set_pos(btn_ip, 0, 0, 375, 1500);
  set_pos(lb_info, 0, 0, kInfoHeight, 0);
  set_pos(btn_retry, 0, 0, 375, 1200);
  set_pos(btn_abort, 0, 0, 375, 1200);

  // itemClicked is not emitted by setCurrentRow, so filling the lists in load does not count as a
  // choice by the user.
  connect(ls_comport, &QListWidget::itemClicked, this,
          [this] { selcom_pick_port(ls_comport->currentRow()); });
  connect(ls_id, &QListWidget::itemClicked, this, [this] { selcom_pick_id(ls_id->currentRow()); });
  connect(btn_retry, &QPushButton::clicked, this, [this] { done(selcom_result_retry); });
  connect(btn_abort, &QPushButton::clicked, this, [this] { done(selcom_result_abort); });
  // The switch to TCP/IP is made before the window closes, because the caller sees only an
  // ordinary retry.
  connect(btn_ip, &QPushButton::clicked, this, [this] {
    tmi_set_use_tcpip(true);
    done(selcom_result_retry);
  });
  setTabOrder(ls_comport, ls_id);
  setTabOrder(ls_id, btn_retry);
  setTabOrder(btn_retry, btn_abort);
}

frm_selcom::~frm_selcom() = default;

void frm_selcom::load() {
  const SelcomChooser& c = selcom_chooser();
  setWindowTitle(platform::to_qstring(c.title));
  ls_comport->clear();
  for (const std::string& port : c.ports) ls_comport->addItem(platform::to_qstring(port));
  // A row outside the list, such as -1, selects nothing here.
  if (c.port_row >= 0 && c.port_row < ls_comport->count()) ls_comport->setCurrentRow(c.port_row);
  ls_id->clear();
  for (const std::string& id : c.ids) ls_id->addItem(platform::to_qstring(id));
  if (c.id_row >= 0 && c.id_row < ls_id->count()) ls_id->setCurrentRow(c.id_row);
  set_info(c.info);
  btn_ip->setHidden(!c.ip_shown);
  // Comes last because it runs lay_out, which wraps the message again at its final width and needs
  // to know whether the ID list is hidden.
  show_id_list(c.id_list_shown);
}

void frm_selcom::set_info(const std::string& text) {
  // The unbroken text is kept apart from the label, so each new width wraps the original and
  // info() returns it without added line breaks.
  info_ = text;
  show_info(control_geometry(lb_info).width);
}

std::string frm_selcom::info() const { return info_; }

void frm_selcom::show_info(std::int32_t width) {
  lb_info->setText(
      lines_that_fit(platform::caption_to_qstring(info_), lb_info->font(), platform::twips_to_px(width)));
}

void frm_selcom::show_id_list(bool on) {
  ls_id->setHidden(!on);
  lb_id->setHidden(!on);
  lay_out();
}

// isHidden tells what setHidden asked for; isVisible would be false for both states until the
// window itself is on screen.
bool frm_selcom::id_list_shown() const { return !ls_id->isHidden(); }

void frm_selcom::lay_out() {
  // A step below that resizes the window comes back here through resizeEvent; the flag ends that
  // inner call at once.
  if (laying_out_) return;
  laying_out_ = true;
  const std::int16_t m = layout_margin();
  Geometry info = control_geometry(lb_info);
  info.width = m + control_geometry(lb_id).width + control_geometry(btn_ip).width;
  // Wrapped first, since the height asked for next depends on the label's new text.
  show_info(info.width);
  // a failure that wraps to more lines than the box holds makes it taller, so Retry stays below the text
  const double wrapped = platform::px_to_twips(lb_info->heightForWidth(platform::twips_to_px(info.width)));
  info.height = std::max(kInfoHeight, static_cast<std::int32_t>(wrapped));
  set_control_geometry(lb_info, info);
  Geometry list = control_geometry(ls_comport);
  list.width = control_geometry(lb_commport).width;
  set_control_geometry(ls_comport, list);
  Geometry id = control_geometry(lb_id);
  id.height = control_geometry(lb_commport).height;
  set_control_geometry(lb_id, id);
  Geometry ids = control_geometry(ls_id);
  ids.width = control_geometry(lb_id).width;
  set_control_geometry(ls_id, ids);

  // Each control is placed against one already in position, so the order of these calls matters.
  layout_start(lb_commport);
  place_below(ls_comport, lb_commport, lr_lefts_aligned);
  place_right_of(lb_id, lb_commport, ttb_tops_aligned);
  place_below(ls_id, lb_id, lr_lefts_aligned);
  place_below(lb_info, ls_id, lr_lefts_aligned);
  place_below(btn_retry, lb_info, lr_lefts_aligned);
  place_below(btn_abort, btn_retry, lr_lefts_aligned);
  // With the ID list hidden, the button moves left beside the port heading instead of leaving a
  // gap.
  place_right_of(btn_ip, id_list_shown() ? static_cast<QWidget*>(ls_id) : static_cast<QWidget*>(lb_commport),
                 ttb_tops_aligned);
  fit_form(this, btn_ip, btn_abort);
  double client_h = 0;
  double client_w = 0;
  form_client_size(this, client_h, client_w);
  // The port list is stretched to the bottom edge last, because the client height is known only
  // after the form has been fitted.
  list = control_geometry(ls_comport);
  list.height = static_cast<std::int32_t>(client_h) - list.top;
  set_control_geometry(ls_comport, list);
  laying_out_ = false;
}

void frm_selcom::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  lay_out();
}

void frm_selcom::keyPressEvent(QKeyEvent* event) {
  // Escape goes through the Abort button, so the window ends with the abort result; QDialog's own
  // handling would end it with Rejected.
  if (event->matches(QKeySequence::Cancel)) {
    if (btn_abort->isVisible() && btn_abort->isEnabled()) btn_abort->click();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

namespace {

// Points at a form on show_real_window's stack, so it is set only while that form exists and is
// null otherwise.
frm_selcom* g_shown = nullptr;

platform::PromptAnswer show_real_window(const platform::Prompt&) {
  frm_selcom f(selcom_port());
  f.load();
  g_shown = &f;
  int r = 0;
  if (platform::leave_requested()) {
    // a close request that came before the window is up: its Abort, never a window
    // shown after its way out already ran
    r = selcom_result_abort;
  } else {
    // leaving the program is its Abort: nothing was found to shut down
    const platform::OpenModal open([&f] { f.done(selcom_result_abort); });
    r = f.exec();
  }
  g_shown = nullptr;
  platform::PromptAnswer a;
  // Retry is button 0 and the only accepted answer, Abort is 1, and another result gives -1.
  a.button = r == selcom_result_retry ? 0 : r == selcom_result_abort ? 1 : -1;
  a.accepted = a.button == 0;
  // The port text comes first and is added even when empty, so an ID, if one is selected, stands
  // at index 1.
  if (QListWidgetItem* item = f.ls_comport->currentItem())
    a.values.push_back(platform::from_qstring(item->text()));
  else
    a.values.emplace_back();
  if (QListWidgetItem* item = f.ls_id->currentItem())
    a.values.push_back(platform::from_qstring(item->text()));
  return a;
}

}  // namespace

void selcom_register_window() {
  platform::set_real_prompt(platform::PromptKind::port_chooser, show_real_window);
}

frm_selcom* selcom_form() { return g_shown; }

}  // namespace qor
