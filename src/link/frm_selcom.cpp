/*
 * Builds the port and address chooser, fills its lists and arranges its controls. The constructor
 * creates the widgets and their click handlers, but both lists stay empty until load scans the
 * ports. A click in a list applies that choice and leaves the dialog open, while the buttons close
 * it with a retry or abort result. Changes to the address list's visibility and resizes both go
 * through lay_out, which guards itself against re-entry.
 */
#include "link/frm_selcom.h"

#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "link/rs232.h"
#include "link/selcom.h"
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

}  // namespace

// The window keeps only a reference to the port, so the port must outlive it. The window flags ask
// for a title bar without a close button.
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
  lb_info->setWordWrap(true);
  lb_info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  btn_retry = new QPushButton("&Retry", this);
  btn_retry->setDefault(true);
  btn_abort = new QPushButton("Abort", this);
  btn_ip = new QPushButton("TCP/IP address", this);

  // Only sizes matter here, since lay_out works out the positions. It also computes the width of
  // lb_info, given as 0, and the size of ls_comport, which is not set here.
  set_pos(lb_commport, 0, 0, 300, 1300);
  set_pos(lb_id, 0, 0, 300, 900);
  set_pos(ls_id, 0, 0, 2400, 900);
  set_pos(btn_ip, 0, 0, 375, 1500);
  set_pos(lb_info, 0, 0, 1300, 0);
  set_pos(btn_retry, 0, 0, 375, 1200);
  set_pos(btn_abort, 0, 0, 375, 1200);

  // A row is not a COM number, because ports that fail the probe are left out: with COM3 and COM7
  // listed, row 1 means 7.
  connect(ls_comport, &QListWidget::itemClicked, this, [this] {
    const int row = ls_comport->currentRow();
    if (is_loading || row < 0 || row >= static_cast<int>(port_numbers.size())) return;
    selcom_set_commport(port_numbers[static_cast<std::size_t>(row)]);
  });
  connect(ls_id, &QListWidget::itemClicked, this, [] { selcom_apply_id(); });
  connect(btn_retry, &QPushButton::clicked, this, [this] { done(selcom_result_retry); });
  connect(btn_abort, &QPushButton::clicked, this, [this] { done(selcom_result_abort); });
  connect(btn_ip, &QPushButton::clicked, this, [this] {
    // Set before the dialog closes, so whoever acts on the retry result already finds TCP/IP
    // chosen.
    tmi_set_use_tcpip(true);
    done(selcom_result_retry);
  });
  setTabOrder(ls_comport, ls_id);
  setTabOrder(ls_id, btn_retry);
  setTabOrder(btn_retry, btn_abort);
}

frm_selcom::~frm_selcom() = default;

void frm_selcom::load() {
  is_loading = true;
  const std::int16_t remembered = MSComm1.port_number();
  rs232_bind(MSComm1, "");
  ls_comport->clear();
  port_numbers.clear();
  int selection = 0;
  for (std::int16_t n = 1; n <= 32; ++n) {
    if (!selcom_probe_comport(n)) continue;
    // Read before the push, so the size is the row this port is about to get. If the remembered
    // port is not found, selection stays 0 and the first port is picked.
    if (n == remembered) selection = static_cast<int>(port_numbers.size());
    ls_comport->addItem("COM" + QString::number(n));
    port_numbers.push_back(n);
  }
  if (ls_comport->count() > 0) ls_comport->setCurrentRow(selection);
  // Puts back the number read before the scan, so filling the list does not change the chosen
  // port.
  MSComm1.set_port_number(remembered);
  ls_id->clear();
  ls_id->addItem("None");
  ls_id->addItem("*");
  for (char c = 'A'; c <= 'Z'; ++c) ls_id->addItem(QString(QChar(c)));
  for (char c = 'a'; c <= 'z'; ++c) ls_id->addItem(QString(QChar(c)));
  btn_ip->hide();
  is_loading = false;
  lay_out();
}

void frm_selcom::set_info(const std::string& text) { lb_info->setText(platform::to_qstring(text)); }

std::string frm_selcom::info() const { return platform::from_qstring(lb_info->text()); }

// Heading and list switch together, and the new layout is needed because btn_ip is placed beside
// whichever column is last.
void frm_selcom::show_id_list(bool on) {
  ls_id->setHidden(!on);
  lb_id->setHidden(!on);
  lay_out();
}

// Looks at the list's own hidden state; isVisible would also be false while the dialog itself is
// not on screen.
bool frm_selcom::id_list_shown() const { return !ls_id->isHidden(); }

void frm_selcom::lay_out() {
  // Fitting the form can resize the dialog, and resizeEvent calls this method again; the flag
  // stops that recursion.
  if (laying_out_) return;
  laying_out_ = true;
  const std::int16_t m = layout_margin();
  Geometry info = control_geometry(lb_info);
  // Spans the ID column, the margin and the TCP/IP button: with widths of 900 and 1500 that is
  // 2400 plus the margin.
  info.width = m + control_geometry(lb_id).width + control_geometry(btn_ip).width;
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

  // Each control is placed against one already positioned, so the order of these calls matters.
  layout_start(lb_commport);
  place_below(ls_comport, lb_commport, lr_lefts_aligned);
  place_right_of(lb_id, lb_commport, ttb_tops_aligned);
  place_below(ls_id, lb_id, lr_lefts_aligned);
  place_below(lb_info, ls_id, lr_lefts_aligned);
  place_below(btn_retry, lb_info, lr_lefts_aligned);
  place_below(btn_abort, btn_retry, lr_lefts_aligned);
  place_right_of(btn_ip, id_list_shown() ? static_cast<QWidget*>(ls_id) : static_cast<QWidget*>(lb_commport),
                 ttb_tops_aligned);
  fit_form(this, btn_ip, btn_abort);
  double client_h = 0;
  double client_w = 0;
  form_client_size(this, client_h, client_w);
  // Read again because placing the list moved it. Its height can be set only after the form is
  // fitted: a client height of 5000 and a top of 300 give 4700, which reaches the bottom edge.
  list = control_geometry(ls_comport);
  list.height = static_cast<std::int32_t>(client_h) - list.top;
  set_control_geometry(ls_comport, list);
  laying_out_ = false;
}

void frm_selcom::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  lay_out();
}

}  // namespace qor
