#pragma once
// The settings reset tool's one window. It probes the settings store for the
// sections the program family keeps (every listed application, its "-" and
// "_" spellings with and without the "QOR" prefix, and its per-instrument
// forms "<application>-COM0" to "-COM32", under every listed section), shows
// one check box per section found, in columns of 20, and deletes the ticked
// sections, then probes again. When a probe finds nothing it says so and ends
// the program.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QCloseEvent;
class QMenu;
class QMenuBar;
class QPushButton;
class QResizeEvent;

namespace qor {

// Occurrences of find in text, overlapping ones counted ("aaa" holds "aa"
// twice); exact and case-sensitive. 0 for an empty find.
std::int16_t count_occurrences(const std::string& text, const std::string& find);
// a when a < b, else b.
double min2(double a, double b);

constexpr int rreg_last_port = 32;     // per-instrument applications <name>-COM0 to <name>-COM32
constexpr int rreg_column_boxes = 20;  // check boxes per column
constexpr int rreg_table_size = 51;    // entries of the name tables
constexpr char rreg_nothing_found[] = "No QOR registry entries found!";

// Button and menu item indexes.
enum : int { rreg_btn_exit = 0, rreg_btn_delete = 1 };
enum : int { rreg_select_all = 0, rreg_select_none = 1, rreg_select_invert = 2 };

class frm_qor_reset_reg : public QWidget {
  Q_OBJECT

 public:
  explicit frm_qor_reset_reg(QWidget* parent = nullptr);
  ~frm_qor_reset_reg() override;

  // The program's start: buttons, caption, name tables and the first probe,
  // before the window is shown. Ends the program at once when nothing is found.
  void form_load();
  // The whole probe, the placing of the buttons and the fitting of the window.
  void rreg_populate();
  // Lists app/section as the next box when the store holds a key there.
  void rreg_probe(const std::string& app, const std::string& section);

  // 0 unloads the window; 1 deletes the ticked sections and probes again.
  void btn_cmd_click(int index);
  // Over the listed boxes only: all, none, inverted (a greyed box counts as ticked).
  void mn_select_click(int index);
  // The box's own tick is all that changes.
  void cb_reg_click(int index);

  // Boxes listed by the last probe (boxes 0 to count - 1).
  std::int16_t box_count() const { return box_count_; }
  // Application and section behind listed box i, as probed.
  const std::pair<std::string, std::string>& box_section(int i) const {
    return listed_[static_cast<std::size_t>(i)];
  }

  // Runs when the window is unloaded (closed by the user, "Cancel / Exit", or
  // before the program ends because nothing was found).
  std::function<void()> on_unloaded;

  QMenuBar* menu_bar = nullptr;
  QMenu* mn_select_main = nullptr;
  std::vector<QAction*> mn_select;
  // The client area below the menu bar; the controls' twips count from its corner.
  QWidget* pnl_client = nullptr;
  std::vector<QCheckBox*> cb_reg;
  std::vector<QPushButton*> btn_cmd;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place_box(std::size_t n);
  void widen_boxes();
  void fit_window();
  int menu_bar_height() const;

  std::vector<std::string> app_names_;
  std::vector<std::string> section_names_;
  std::vector<std::pair<std::string, std::string>> listed_;  // by box number
  std::int16_t box_count_ = 0;
  std::int16_t boxes_created_ = 0;  // highest box number created; box 0 is the window's own
  bool unloaded_ = false;
  // the store's applications and their sections, lower case, read at the start of each probe
  std::map<std::string, std::set<std::string>> stored_;
  bool populating_ = false;
};

}  // namespace qor
