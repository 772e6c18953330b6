/*
 * Lets the user edit the data-logging options and hands them to the data logger on OK. The
 * constructor fills the controls from the logger's getters, so dtdr_init must have stored the
 * settings name before the window is built. Clicks change only the controls and current_choice_,
 * which holds folder and base name as one path. Nothing is stored until btn_exit_click has passed
 * the checks and calls dtdr_save_settings. Widths, positions and the broken captions are worked
 * out in resizeEvent, not in the constructor.
 */
#include "main/frm_data_dir.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "main/datalog.h"
#include "platform/prompts.h"
#include "platform/text_qt.h"
#include "shared/dialogs/layout.h"
#include "shared/files.h"
#include "shared/folders.h"
#include "shared/runtime.h"
#include "shared/timing.h"

namespace qor {

using platform::from_qstring;
using platform::to_qstring;

namespace {

const char* const kEventSaveCaption = "Event Save (1 slice when \"Save\" is pressed)";
const char* const kLogicIoCaption = "Save data when IM2 is on (new file on rising edge)";

// The caption broken at a blank so that it fits the box's two lines.
QString two_line_caption(const QCheckBox* box, const char* caption) {
  const QString text = to_qstring(caption);
  const QFontMetrics fm(box->font());
  // The width left for text beside the indicator. It depends on the box's present width, so the
  // box has to be sized before this is called.
  const int room = box->width() - box->style()->pixelMetric(QStyle::PM_IndicatorWidth) -
                   box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) - 4;
  if (fm.horizontalAdvance(text) <= room) return text;
  // Starts at the last blank and moves left until the text before it fits, which makes the first
  // line as long as possible. The second line is not measured.
  int cut = text.lastIndexOf(' ');
  while (cut > 0 && fm.horizontalAdvance(text.left(cut)) > room) cut = text.lastIndexOf(' ', cut - 1);
  // Without a blank, or when not even the first word fits, the caption stays in one piece.
  return cut > 0 ? text.left(cut) + "\n" + text.mid(cut + 1) : text;
}

// Empty text, or why data cannot be saved in the folder, with the system's reason.
std::string folder_problem(const std::string& folder) {
  FileError why;
  if (dir_is_writable(folder, &why)) return "";
  return "Unable to write to directory \"" + folder + "\"\r\n" + file_error_text(why) +
         "\r\nChoose another directory";
}

}  // namespace

frm_data_dir::frm_data_dir(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Save Options");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);

  lb_desc = new QLabel(this);
  lb_desc->setWordWrap(true);
  lb_desc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  set_control_geometry(lb_desc, Geometry{0, 0, 1200, 6000});
  btn_fn = new QPushButton("Change Save Directory", this);
  lb_save_rate = new QLabel("Save Rate (Sec/Sample)", this);
  lb_save_rate->setAlignment(Qt::AlignCenter);
  txt_save_rate = new QLineEdit(this);
  cb_specify = new QCheckBox("Specify File Name", this);
  cb_event_save = new QCheckBox(this);
  cb_logic_io = new QCheckBox(this);
  btn_cancel = new QPushButton("Cancel", this);
  btn_exit = new QPushButton("O&K", this);
  btn_exit->setDefault(true);
  // Starting sizes only; resizeEvent replaces the widths with ones derived from the description
  // label.
  for (QWidget* w : std::initializer_list<QWidget*>{btn_fn, lb_save_rate, txt_save_rate, cb_specify}) {
    set_control_geometry(w, Geometry{0, 0, 375, 2000});
  }
  for (QWidget* w : std::initializer_list<QWidget*>{cb_event_save, cb_logic_io, btn_cancel, btn_exit}) {
    set_control_geometry(w, Geometry{0, 0, 375, 2000});
  }

  connect(btn_fn, &QPushButton::clicked, this, [this] { btn_fn_click(); });
  connect(btn_exit, &QPushButton::clicked, this, [this] { btn_exit_click(); });
  connect(btn_cancel, &QPushButton::clicked, this, [this] { btn_cancel_click(); });
  // QCheckBox sends clicked for a user's click but not from setChecked, so filling in the stored
  // state does not count as a click.
  connect(cb_event_save, &QCheckBox::clicked, this, [this] { cb_event_save_click(); });
  connect(cb_logic_io, &QCheckBox::clicked, this, [this] { cb_logic_io_click(); });

  // the load handler
  txt_save_rate->setText(to_qstring(general_text_single(dtdr_save_rate())));
  set_checkbox(cb_event_save, dtdr_event_save() ? 1 : 0);
  cb_event_save->setText(kEventSaveCaption);
  set_checkbox(cb_specify, dtdr_specify_file_name() ? 1 : 0);
  set_checkbox(cb_logic_io, dtdr_logic_io_save() ? 1 : 0);
  cb_logic_io->setText(kLogicIoCaption);
  // one call a statement: either may show a box, and "+" sets no order
  const std::string dir = dtdr_data_dir();
  // The same joined form that btn_fn_click and btn_exit_click take apart again with path_dir and
  // path_file.
  current_choice_ = dir + "/" + dtdr_basename();
  // In event mode a button press decides when a line is written, so the rate has no effect there.
  txt_save_rate->setEnabled(!get_checkbox(cb_event_save));
  set_tooltip(txt_save_rate, "Seconds per sample (0 means as fast as possible)");
  cb_event_save->setEnabled(true);
  cb_logic_io->setEnabled(true);
  btn_fn->setEnabled(true);
  cb_specify->setEnabled(!get_checkbox(cb_event_save));
  // Hiding a control does not clear it: its value is still checked and stored on OK with the
  // visible ones.
  lb_save_rate->setVisible(dtdr_opt_save_rate());
  txt_save_rate->setVisible(dtdr_opt_save_rate());
  cb_specify->setVisible(dtdr_opt_specify());
  cb_event_save->setVisible(dtdr_opt_event_save());
  cb_logic_io->setVisible(dtdr_opt_logic_io());
  dtdr_update_description();
  // The size change brings on resizeEvent, which needs all the controls to exist by now.
  resize(sizeHint());
}

void frm_data_dir::dtdr_update_description() {
  set_caption(lb_desc,
              "Data will be saved in a *.csv format in a file named like: \r\n   " + current_choice_ +
                  ".0000.csv\r\nThese files can be easily imported into most spreadsheet programs for "
                  "further analysis.");
}

// The text tests come first and the folder, which has to be tried on the disk, last. "abc" stops
// at the first test and "-1" at the second; 0 passes and stands for no waiting between lines. The
// rate is tested even while its field is disabled or hidden.
std::string frm_data_dir::dtdr_check_save_options() const {
  const std::string rate = from_qstring(txt_save_rate->text());
  double v = 0;
  if (!to_double(rate, v)) return "Save Rate must be numeric";
  if (v < 0) return "Save Rate must be positive";
  return folder_problem(path_dir(current_choice_));
}

// Brings the controls in line with the two check marks: event save switches off both the rate and
// the file name choice, the logic option only the file name choice.
void frm_data_dir::apply_enabling(bool logic_io_stays_enabled) {
  const bool event_save = get_checkbox(cb_event_save);
  const bool logic_io = get_checkbox(cb_logic_io);
  txt_save_rate->setEnabled(!event_save);
  cb_specify->setEnabled(!(event_save || logic_io));
  // Skipped for a click on the logic box itself, so that the box does not become disabled under
  // the user's own click.
  if (!logic_io_stays_enabled) cb_logic_io->setEnabled(!event_save);
  // The mark is cleared as well, because OK stores the state of a disabled box too.
  if (event_save) set_checkbox(cb_specify, 0);
}

void frm_data_dir::cb_event_save_click() { apply_enabling(false); }

void frm_data_dir::cb_logic_io_click() { apply_enabling(true); }

// The dialog opens in the folder of the present choice with its bare name, so
// Save without a change keeps it; a choice in a folder that cannot be written
// is refused with the reason, and the present choice stays.
void frm_data_dir::btn_fn_click() {
  cmmndlg_file.kind = platform::PromptKind::file_save;
  cmmndlg_file.title = "Save data in file " + current_choice_ + ".000.cvs";
  cmmndlg_file.default_text = path_file(current_choice_);
  cmmndlg_file.folder = path_dir(current_choice_);
  const platform::PromptAnswer answer = platform::ask(cmmndlg_file);
  // An accepted but empty name is treated like Cancel, since it gives neither a folder nor a base
  // name.
  if (answer.accepted && !answer.text.empty()) {
    // Tried here as well as on OK, so the user hears of an unusable folder while still choosing.
    const std::string problem = folder_problem(path_dir(answer.text));
    if (problem.empty()) {
      current_choice_ = answer.text;
    } else {
      platform::system_message_box(problem, platform::mb_critical);
    }
  }
  dtdr_update_description();
}

void frm_data_dir::btn_exit_click() {
  // After a failed check the window stays open with its entries, and no setting has been touched.
  const std::string message = dtdr_check_save_options();
  if (!message.empty()) {
    platform::system_message_box(message, platform::mb_critical);
    return;
  }
  // A variable of its own, because dtdr_save_settings takes it by reference and fills in the
  // settings name when it is empty.
  std::string basename = path_file(current_choice_);
  dtdr_save_settings(path_dir(current_choice_), from_qstring(txt_save_rate->text()),
                     get_checkbox(cb_event_save), get_checkbox(cb_specify), get_checkbox(cb_logic_io),
                     basename);
  do_events_sleep(-1);
  // Comes after the storing, because dtdr_init reads the settings again as soon as the window has
  // closed.
  accept();
}

// The edits are lost with the window; the stored settings and the logger's file counter stay as
// they were.
void frm_data_dir::btn_cancel_click() { reject(); }

void frm_data_dir::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  layout_start(lb_desc, -1, -1, -1);
  const std::int32_t m = layout_margin();
  // Two equal columns with one margin between them fill the label's width: with a width of 6000
  // and a margin of 100, each column is (6000 - 100) / 2 = 2950.
  const std::int32_t column = (control_geometry(lb_desc).width - m) / 2;
  for (QWidget* w : std::initializer_list<QWidget*>{btn_fn, lb_save_rate, txt_save_rate, cb_specify,
                                                    cb_event_save, cb_logic_io}) {
    Geometry g = control_geometry(w);
    g.width = column;
    set_control_geometry(w, g);
  }
  for (QCheckBox* c : {cb_event_save, cb_logic_io}) {
    Geometry g = control_geometry(c);
    // Makes room for a caption of two lines, taking the one-line cb_specify as the measure.
    g.height = 2 * control_geometry(cb_specify).height;
    set_control_geometry(c, g);
  }
  for (QPushButton* b : {btn_cancel, btn_exit}) {
    Geometry g = control_geometry(b);
    // Cancel and OK share the left column: a column of 2950 and a margin of 100 give 1425 each,
    // and 1425 + 100 + 1425 = 2950.
    g.width = (column - m) / 2;
    set_control_geometry(b, g);
  }
  // The order matters, as each control is placed against one that already has its position. The
  // left column runs down from btn_fn to btn_cancel; the right one starts beside btn_fn.
  place_below(btn_fn, lb_desc, lr_lefts_aligned, 1);
  place_below(lb_save_rate, btn_fn, lr_lefts_aligned, 1);
  place_below(txt_save_rate, lb_save_rate, lr_lefts_aligned, 1);
  place_below(btn_cancel, txt_save_rate, lr_lefts_aligned, 1);
  place_right_of(cb_specify, btn_fn, ttb_tops_aligned, 1);
  place_below(cb_event_save, cb_specify, lr_lefts_aligned, 1);
  place_below(cb_logic_io, cb_event_save, lr_lefts_aligned, 1);
  place_right_of(btn_exit, btn_cancel, ttb_tops_aligned, 1);
  // Broken afresh from the full caption now that the box has its new width; starting from the
  // shown text would keep the break of an earlier width.
  cb_event_save->setText(two_line_caption(cb_event_save, kEventSaveCaption));
  cb_logic_io->setText(two_line_caption(cb_logic_io, kLogicIoCaption));
  fit_form(this, lb_desc, cb_logic_io);
}

}  // namespace qor
