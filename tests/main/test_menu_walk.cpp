// Every menu item and window control of the main window, driven the way a
// user drives them (the menu's action triggered, the button clicked or
// pressed) against the simulated instrument at each access level: each item
// the level shows runs its command within its pass, every question is left
// by its way out, the real procedure windows open and are left by their own
// way-out button, and afterwards the instrument's non-volatile memory is what
// it was, except for the commands that commit without asking.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "config/info_report.h"
#include "link/connect.h"
#include "link/rs232.h"
#include "link/tmi_record.h"
#include "main/command_table.h"
#include "main_loop_fixture.h"
#include "platform/open_modals.h"
#include "platform/prompts.h"
#include "platform/text_qt.h"
#include "procedures/display_data.h"
#include "procedures/frm_ana_step.h"
#include "procedures/frm_anaout_cal.h"
#include "procedures/frm_ia.h"
#include "procedures/frm_tm_histogram.h"
#include "procedures/frm_tm_histogramx.h"
#include "procedures/frm_tune_rf.h"
#include "procedures/settings_names.h"
#include "shared/runtime.h"
#include "shared/settings.h"

namespace qor {
namespace {

using platform::Prompt;
using platform::PromptAnswer;
using platform::PromptKind;
using A = frm_main_loop_test_access;

constexpr std::int32_t kOrdinary = 0, kTech = 20, kCalLab = 24, kFull = 31;

// The button that leaves a question without going on: Cancel, No, Skip or
// Abort in that order; a box without one is a notice and takes its first
// button that does not end the program.
int way_out_button(const std::vector<std::string>& buttons) {
  for (const char* word : {"cancel", "no/cancel", "no", "skip", "abort"}) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      std::string b = lcase(buttons[i]);
      b.erase(std::remove(b.begin(), b.end(), '&'), b.end());
      if (b == word || b.rfind(std::string(word) + " ", 0) == 0) return static_cast<int>(i);
    }
  }
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (lcase(buttons[i]).find("exit") == std::string::npos) return static_cast<int>(i);
  return 0;
}

int system_way_out(std::int32_t style) {
  switch (style & 0x7) {
    case platform::mb_ok_cancel:
    case platform::mb_yes_no_cancel:
    case platform::mb_retry_cancel:
      return platform::id_cancel;
    case platform::mb_yes_no:
      return platform::id_no;
    case platform::mb_abort_retry_ignore:
      return platform::id_ignore;
    default:
      return platform::id_ok;
  }
}

// The real window of a procedure's form, left by its way-out button once its
// first tick has run.
template <class Form>
void run_real_window(std::function<void(Form&)> way_out) {
  Form w;
  w.form_load();
  QTimer out;
  out.setInterval(5);
  int ticks = 0;
  QObject::connect(&out, &QTimer::timeout, [&] {
    if (++ticks >= 3) way_out(w);
  });
  out.start();
  w.exec();
}

const std::map<std::string, std::function<void()>>& real_windows() {
  static const std::map<std::string, std::function<void()>> windows = {
      {AOC_WINDOW_NAME,
       [] { run_real_window<frm_anaout_cal>([](frm_anaout_cal& w) { w.btn_cancel->click(); }); }},
      {AST_WINDOW_NAME, [] { run_real_window<frm_ana_step>([](frm_ana_step& w) { w.btn_exit->click(); }); }},
      {IA_WINDOW_NAME, [] { run_real_window<frm_ia>([](frm_ia& w) { w.btn_cancel->click(); }); }},
      {HIST_WINDOW_NAME, [] { run_real_window<frm_tm_histogram>([](frm_tm_histogram& w) { w.close(); }); }},
      {HISTX_WINDOW_NAME,
       [] { run_real_window<frm_tm_histogramx>([](frm_tm_histogramx& w) { w.close(); }); }},
      {TUNE_WINDOW_NAME, [] { run_real_window<frm_tune_rf>([](frm_tune_rf& w) { w.btn_cancel->click(); }); }},
  };
  return windows;
}

struct Seen {
  std::vector<Prompt> prompts;
  std::set<std::string> forms;
};

// Answers every prompt by its way out and records it.
void install_way_out_responder(Seen& seen) {
  platform::set_prompt_responder([&seen](const Prompt& p) {
    seen.prompts.push_back(p);
    if (std::getenv("QOR_WALK_LOG") != nullptr)
      std::fprintf(stderr, "  ask %s %s: %s\n", platform::prompt_kind_name(p.kind), p.form.c_str(),
                   p.text.substr(0, 200).c_str());
    PromptAnswer a;
    switch (p.kind) {
      case PromptKind::message_box:
      case PromptKind::check_box:
        a.button = way_out_button(p.buttons);
        a.mask = p.mask;
        break;
      case PromptKind::system_message:
        a.button = system_way_out(p.style);
        break;
      case PromptKind::window:
        seen.forms.insert(p.form);
        if (p.form == DDAT_WINDOW_NAME) {
          a.button = DDAT_CANCEL;
        } else if (auto w = real_windows().find(p.form); w != real_windows().end()) {
          w->second();
          a.accepted = true;
        }  // the data-logging options: closed without a change
        break;
      default:  // input boxes, dialogs and file dialogs cancelled
        break;
    }
    return a;
  });
}

// The codes of the window's controls that post a command, with what a user does to post it.
struct Control {
  std::int32_t code;
  const char* name;
  std::function<QWidget*(frm_main&)> widget;
  std::function<void(frm_main&)> act;
};

void press(QWidget* w, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), button, button,
                modifiers);
  QApplication::sendEvent(w, &e);
}

const std::vector<Control>& controls() {
  static const std::vector<Control> list = [] {
    std::vector<Control> c;
    for (int i = 0; i < 6; ++i) {
      c.push_back({i + 1, "btn_cmd", [i](frm_main& w) { return A::btn_cmd(w)[i]; },
                   [i](frm_main& w) { A::btn_cmd(w)[i]->click(); }});
    }
    // logging started by Save Data is stopped by it again
    c.push_back({6, "btn_cmd", [](frm_main& w) { return A::btn_cmd(w)[5]; },
                 [](frm_main& w) { A::btn_cmd(w)[5]->click(); }});
    for (int i = 0; i < 2; ++i) {
      c.push_back({CMD_SIGNAL_RF, "btn_ofb", [i](frm_main& w) { return A::techy(w).ui.btn_ofb[i]; },
                   [i](frm_main& w) { press(A::techy(w).ui.btn_ofb[i], Qt::MiddleButton); }});
    }
    c.push_back({CMD_SHIFT_ZERO, "btn_shift_zero", [](frm_main& w) { return A::techy(w).ui.btn_shift_zero; },
                 [](frm_main& w) { press(A::techy(w).ui.btn_shift_zero, Qt::RightButton); }});
    c.push_back({CMD_MXMN_RESET, "lb_mxmn", [](frm_main& w) { return A::lb_mxmn(w); },
                 [](frm_main& w) { press(A::lb_mxmn(w), Qt::LeftButton); }});
    c.push_back({CMD_MXMN_RESET_RESTART, "lb_mxmn", [](frm_main& w) { return A::lb_mxmn(w); },
                 [](frm_main& w) { press(A::lb_mxmn(w), Qt::RightButton); }});
    c.push_back({CMD_SEC_PER_SCREEN, "txt_sec_per_screen",
                 [](frm_main& w) { return A::txt_sec_per_screen(w); },
                 [](frm_main& w) { A::txt_sec_per_screen(w)->setText("7"); }});
    for (int i = 0; i < 2; ++i) {  // ticked, then not
      c.push_back({CMD_PRESERVE_DUTY, "cb_preserve_duty",
                   [](frm_main& w) { return A::techy(w).ui.cb_preserve_duty; },
                   [](frm_main& w) { A::techy(w).ui.cb_preserve_duty->click(); }});
    }
    for (int i = 0; i < 5; ++i) {
      c.push_back({CMD_PWM_BASE + i, "btn_pwm", [i](frm_main& w) { return A::techy(w).ui.btn_pwm[i]; },
                   [i](frm_main& w) { press(A::techy(w).ui.btn_pwm[i], Qt::MiddleButton); }});
    }
    c.push_back({CMD_PWC, "btn_pwc", [](frm_main& w) { return A::techy(w).ui.btn_pwc; },
                 [](frm_main& w) { A::techy(w).ui.btn_pwc->click(); }});
    for (int i = 0; i < 2; ++i) {  // the register switched and back
      c.push_back({CMD_OS, "btn_os", [](frm_main& w) { return A::techy(w).ui.btn_os; },
                   [](frm_main& w) { A::techy(w).ui.btn_os->click(); }});
    }
    for (int i = 0; i < 3; ++i) {  // round the ranges back to the first
      c.push_back({CMD_CHANGE_RANGE, "btn_change_range", [](frm_main& w) { return A::btn_change_range(w); },
                   [](frm_main& w) { A::btn_change_range(w)->click(); }});
    }
    for (int i = 0; i < 2; ++i) {
      c.push_back({CMD_DOTS, "cb_dots", [](frm_main& w) { return A::cb_dots(w); },
                   [](frm_main& w) { A::cb_dots(w)->click(); }});
    }
    return c;
  }();
  return list;
}

// Commands that commit to non-volatile memory on the walk's path, each with why.
const std::map<std::int32_t, int> kCommits = {
    {MN_SAVE_NON_VOLATILE, 1},  // "Save in non-volatile memory" is the commit itself
};

// Commands whose way out leaves the instrument's working memory as it found
// it: cancelled dialogs and file dialogs, questions answered No, the step
// prompt left at once, the windows whose Cancel puts back what they changed,
// and the reports, checks and tests that only read.
const std::set<std::int32_t> kWorkingMemoryKept = {
    500, 501, 506, 508, 510, 511, 600, 602,  603,  604,  605,  606,  607,  610,  611,  613,  700, 701,
    800, 801, 803, 805, 806, 808, 809, 810,  811,  812,  813,  814,  816,  901,  902,  903,  904, 905,
    906, 907, 908, 909, 914, 921, 922, 1000, 1005, 1006, 1100, 1101, 1103, 1104, 1106, 1107,
};

struct WalkCase {
  sim::Family family;
  std::int32_t level;
  const char* model =
      nullptr;  // the instrument's model in place of the simulator's; a dual range shows btn_change_range
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << sim::family_name(c.family) << "/" << c.level; }

std::string case_name(const ::testing::TestParamInfo<WalkCase>& info) {
  const std::string n = test::family_test_name(info.param.family);
  const char* level = info.param.level == kOrdinary ? "Ordinary"
                      : info.param.level == kTech   ? "Technician"
                      : info.param.level == kCalLab ? "CalLab"
                                                    : "Full";
  return n + "_" + level + (info.param.model != nullptr ? "_DualRange" : "");
}

class MenuWalk : public test::LoopFixture, public ::testing::WithParamInterface<WalkCase> {
 protected:
  MenuWalk() : LoopFixture(GetParam().level) {}

  void SetUp() override {
    // the shortest noise tests the settings allow
    save_setting(procedures_settings::APP_RI_VIDO, procedures_settings::SEC_SETTINGS,
                 procedures_settings::KEY_NOISE_TEST_TIME, "0.1");
    LoopFixture::SetUp();
    if (const char* model = GetParam().model) {
      ASSERT_TRUE(sim().set("MD", model));
      ASSERT_TRUE(sim().set("MD", model, sim::Memory::nonvolatile));
      test::store_axo_record("78", "165", "1005", model);  // as the start-up identified it
    }
    install_way_out_responder(seen_);
    A::main_connect_command_handlers(w());  // as the load handler does
    prepare();
    pass();
    while (A::posted_command(w()) != 0) pass();
  }
  void TearDown() override {
    platform::set_prompt_responder({});
    platform::clear_leave_request();
    rs232_set_exit_flag(false);
    g_access_mode = 0;
    LoopFixture::TearDown();
  }

  std::map<std::string, std::string> nonvolatile() {
    return sim().with_instrument([](sim::Instrument& i) { return i.parameters(sim::Memory::nonvolatile); });
  }
  std::map<std::string, std::string> working() {
    return sim().with_instrument([](sim::Instrument& i) { return i.parameters(sim::Memory::working); });
  }

  // Runs the pass that executes what the user's action posted, and the refresh
  // it may leave; a command that does not end within the watchdog's time is
  // ended through the way out of every open window and fails the test.
  void run(std::int32_t code, const std::string& what, const std::function<void()>& act) {
    SCOPED_TRACE(what + " " + std::to_string(code));
    seen_.prompts.clear();
    const auto before = nonvolatile();
    const auto working_before = working();
    const int commits = sim().commit_count();
    sim().clear_transcript();
    act();
    QApplication::processEvents();
    ASSERT_EQ(A::posted_command(w()), code) << "the action posted another code";
    EXPECT_NE(command_find(code), nullptr) << "no row";
    bool hung = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      hung = true;
      platform::request_leave();
    });
    watchdog.start(kWatchdogMs);
    testing::internal::CaptureStderr();
    bool stays = false;
    bool ended = false;
    try {
      stays = pass();
      int passes = 0;
      while (!stays && A::posted_command(w()) != 0 && ++passes < 5) pass();
    } catch (const test::ProgramEnded& e) {
      ended = true;
      ADD_FAILURE() << "the program ended with " << e.code;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    watchdog.stop();
    EXPECT_FALSE(hung) << "did not end within " << kWatchdogMs << " ms";
    if (ended) return;
    if (hung) platform::clear_leave_request();
    EXPECT_EQ(err.find("no command for code"), std::string::npos) << err;
    if (code == CMD_RECONNECT) {
      EXPECT_TRUE(stays) << "the reconnect ends the loop";
      A::post_command(w(), 0);
    } else {
      EXPECT_FALSE(stays);
      EXPECT_EQ(A::posted_command(w()), 0);
    }
    for (const Prompt& p : seen_.prompts) {
      EXPECT_NE(p.kind, PromptKind::port_chooser);
      const bool link_failure = p.buttons == std::vector<std::string>{"Abort", "Retry", "Skip"};
      EXPECT_FALSE(link_failure) << "the link failed: " << p.text;
      if (p.kind == PromptKind::system_message) ADD_FAILURE() << "system box: " << p.text;
    }
    const auto it = kCommits.find(code);
    const int expected = it == kCommits.end() ? 0 : it->second;
    EXPECT_EQ(sim().commit_count() - commits, expected) << "commits";
    if (expected == 0) {
      EXPECT_FALSE(test::was_sent(sim(), "@@"));
      EXPECT_EQ(nonvolatile(), before) << "non-volatile memory changed";
    }
    if (kWorkingMemoryKept.count(code) != 0) {
      const auto working_after = working();
      for (const auto& [name, value] : working_after) {
        const auto was = working_before.find(name);
        EXPECT_TRUE(was != working_before.end() && was->second == value)
            << name << " became " << value << " (was " << (was == working_before.end() ? "none" : was->second)
            << ")";
      }
    }
    ++walked_[code];
    for (const Prompt& p : seen_.prompts) asked_by_code_[code].push_back(p);
    if (std::getenv("QOR_WALK_LOG") != nullptr) {
      std::string log = std::to_string(code) + " " + what +
                        " commits=" + std::to_string(sim().commit_count() - commits) +
                        " sent=" + std::to_string(sim().transcript().size());
      for (const Prompt& p : seen_.prompts)
        log += "\n    [" + std::string(platform::prompt_kind_name(p.kind)) + " " + p.form + "] " +
               p.title.substr(0, 40) + " | " + p.text.substr(0, 60);
      std::fprintf(stderr, "%s\n", log.c_str());
    }
  }

  static constexpr int kWatchdogMs = 30000;
  Seen seen_;
  std::map<std::int32_t, int> walked_;
  std::map<std::int32_t, std::vector<Prompt>> asked_by_code_;
};

// The message boxes a command showed whose text holds `piece`.
std::size_t boxes_with(const std::vector<Prompt>& asked, const std::string& piece) {
  return static_cast<std::size_t>(std::count_if(asked.begin(), asked.end(), [&](const Prompt& p) {
    return p.kind == PromptKind::message_box && (p.text.find(piece) != std::string::npos);
  }));
}

bool shown(const QAction* item) {
  const auto* menu = qobject_cast<const QMenu*>(item->parent());
  return item->isVisible() && (menu == nullptr || menu->menuAction()->isVisible());
}

// Whether the level shows the item: the restricted menus at their levels,
// the Edit items of any raised level, the Misc items by level and firmware
// (the main firmware here is above 156), the filter item that rounds to the
// 1-2-5 series of another, and the three units of the program's own.
bool level_shows(std::int32_t code, std::int32_t level, std::size_t menu_items) {
  const bool full = (level & ACCESS_FULL) != 0, eng = (level & ACCESS_ENGINEERING) != 0,
             tech = (level & ACCESS_TECH) != 0, lab = (level & ACCESS_CAL_LAB) != 0;
  const bool tech_or_lab = tech || lab, raised = (level & ACCESS_ANY) != 0 || tech_or_lab;
  const std::int32_t base = code / 100 * 100, i = code - base;
  switch (base) {
    case MENU_BASE_EDIT:
      return i == 2 || i > 8 || raised;
    case MENU_BASE_VIEW:
      return i == 0 || tech_or_lab;
    case MENU_BASE_FILTER:
      return i != 12 || eng || tech;
    case MENU_BASE_UNITS: {  // the units, the separator and the degree-C toggle
      const std::int32_t units = static_cast<std::int32_t>(menu_items) - 2;
      return i < units - 3 || i >= units || tech_or_lab;
    }
    case MENU_BASE_MISC:
      if (i == 3) return tech_or_lab;
      if (i >= 1 && i <= 9) return tech;
      if (i == 10 || i == 18 || i == 19) return full;
      if (i >= 20) return full || eng;
      return true;
    case MENU_BASE_TECHNICIAN:
    case MENU_BASE_RF:
      return tech;
    case MENU_BASE_CAL_LAB:
      return tech_or_lab;
    default:
      return true;
  }
}

// "Load Scaling Active" is switched off only at the full level.
bool load_scaling_enabled(std::int32_t level, const QAction* item) {
  return (level & ACCESS_FULL) != 0 || ((level & ACCESS_TECH) != 0 && !A::menu_ticked(item));
}

// The window's menus as it built them, in the menu bar's order, each with the
// base its items' codes count from.
struct BuiltMenu {
  std::int32_t base;
  QList<QAction*> items;
};

std::vector<BuiltMenu> menus(frm_main& w) {
  const std::int32_t bases[] = {MENU_BASE_FILE,       MENU_BASE_EDIT,  MENU_BASE_VIEW,
                                MENU_BASE_FILTER,     MENU_BASE_UNITS, MENU_BASE_MISC,
                                MENU_BASE_TECHNICIAN, MENU_BASE_RF,    MENU_BASE_CAL_LAB};
  const QList<QAction*> bar = A::menu_bar(w)->actions();
  EXPECT_EQ(bar.size(), std::ssize(bases));
  std::vector<BuiltMenu> built;
  for (qsizetype m = 0; m < bar.size() && m < std::ssize(bases); ++m) {
    built.push_back({bases[m], bar[m]->menu()->actions()});
  }
  return built;
}

// The code the item posts, which is its menu's base plus its place.
std::int32_t item_code(const BuiltMenu& m, qsizetype place) {
  const std::int32_t code = m.items[place]->data().toInt();
  EXPECT_EQ(code, m.base + static_cast<std::int32_t>(place)) << A::menu_caption(m.items[place]);
  return code;
}

TEST_P(MenuWalk, EveryItemAndControlRunsItsCommandAndLeavesByItsWayOut) {
  for (const BuiltMenu& m : menus(w())) {
    for (qsizetype i = 0; i < m.items.size(); ++i) {
      QAction* item = m.items[i];
      if (A::menu_caption(item) == "-" || item->isSeparator()) continue;
      const std::int32_t code = item_code(m, i);
      EXPECT_EQ(shown(item), level_shows(code, GetParam().level, static_cast<std::size_t>(m.items.size())))
          << code;
      if (shown(item)) {  // a hidden action reads as disabled too
        EXPECT_EQ(item->isEnabled(), code != MN_LOAD_SCALING || load_scaling_enabled(GetParam().level, item))
            << code;
      }
      if (!shown(item) || !item->isEnabled()) continue;
      run(code, A::menu_caption(item), [item] { item->trigger(); });
      if (HasFatalFailure()) return;
    }
  }
  const std::int32_t level = GetParam().level;
  const bool tech = (level & ACCESS_TECH) != 0, lab = (level & ACCESS_CAL_LAB) != 0;
  const std::map<std::string, bool> control_shown = {
      {"btn_ofb", tech},
      {"cb_preserve_duty", tech},
      {"btn_pwm", tech},
      {"btn_os", tech},
      {"btn_shift_zero", (level & ACCESS_FULL) != 0},
      {"btn_pwc", (level & ACCESS_FULL) != 0},
      {"btn_change_range", GetParam().model != nullptr},
  };
  for (const Control& c : controls()) {
    QWidget* widget = c.widget(w());
    const auto rule = control_shown.find(c.name);
    EXPECT_EQ(widget->isVisible(), rule == control_shown.end() || rule->second) << c.name;
    if (!widget->isVisible()) continue;
    run(c.code, c.name, [&] { c.act(w()); });
    if (HasFatalFailure()) return;
  }
  run(CMD_EXIT, "close", [&] { w().main_close_request(); });
  EXPECT_TRUE(A::please_exit_axo_flag(w()));
  A::please_exit_axo_flag(w()) = false;

  if (GetParam().model != nullptr) {
    EXPECT_EQ(walked_[CMD_CHANGE_RANGE], 3);
    EXPECT_EQ(sim().get("AI"), "0") << "three steps at technician level come round to the first range";
  }

  // every procedure window the level reaches was opened, and every report shown
  std::set<std::string> forms = {DDAT_WINDOW_NAME, AOC_WINDOW_NAME, IA_WINDOW_NAME, "frm_data_dir"};
  if (tech) forms.insert({AST_WINDOW_NAME, HIST_WINDOW_NAME, HISTX_WINDOW_NAME, TUNE_WINDOW_NAME});
  EXPECT_EQ(seen_.forms, forms);

  struct Report {
    std::int32_t code;
    bool shown_at_level;
    const char* piece;  // in one of its boxes
  };
  const std::string identity = tmi_get_text(TMI_UID);
  const Report reports[] = {
      {MN_INFORMATION, true, "Info:"},
      {MN_TECHNICAL_INFORMATION, tech || lab, "Info:"},
      {MN_CHECK_CONFIGURATION, tech, "Firmware version"},
      {MN_NOISE_RRC, tech, "Elapsed time"},
      {MN_NOISE_LBFIN, tech || lab, "Elapsed time"},
      {MN_NOISE_EXTENDED, tech, "Elapsed time"},
      {MN_NOISE_FILTERED, tech, "Elapsed time"},
      {MN_NOISE_FILTERED_X10, tech, "Elapsed time"},
      {MN_SPREAD_TEST, (level & ACCESS_FULL) != 0, "filtered data noise test?"},
      {MN_SPREAD_TEST_X10, (level & ACCESS_FULL) != 0, "filtered data noise test?"},
  };
  for (const Report& r : reports) {
    SCOPED_TRACE(r.code);
    const auto& asked = asked_by_code_[r.code];
    EXPECT_EQ(walked_.count(r.code) != 0, r.shown_at_level);
    if (!r.shown_at_level) continue;
    EXPECT_GE(boxes_with(asked, r.piece), 1u);
    EXPECT_EQ(boxes_with(asked, TVC_NOT_IMPLEMENTED), 0u);
    if (r.code == MN_INFORMATION || r.code == MN_TECHNICAL_INFORMATION) {
      ASSERT_FALSE(asked.empty());
      EXPECT_EQ(asked.front().title, identity);
    }
  }
}

// What the user reaches of an item: a shown and enabled item answers its
// shortcut, a hidden or greyed one posts nothing, however it is typed.
TEST_P(MenuWalk, ShortcutsReachOnlyTheItemsTheLevelShows) {
  w().activateWindow();
  QApplication::processEvents();
  for (const BuiltMenu& m : menus(w())) {
    for (qsizetype i = 0; i < m.items.size(); ++i) {
      QAction* item = m.items[i];
      if (item->shortcut().isEmpty()) continue;
      const std::int32_t code = item_code(m, i);
      const QKeyCombination key = item->shortcut()[0];
      QKeyEvent press_key(QEvent::KeyPress, key.key(), key.keyboardModifiers());
      QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &w(), &press_key);
      const bool reachable = shown(item) && item->isEnabled();
      EXPECT_EQ(A::posted_command(w()), reachable ? code : 0)
          << code << " " << item->shortcut().toString().toStdString();
      A::post_command(w(), 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, MenuWalk,
                         ::testing::Values(WalkCase{sim::Family::axo, kOrdinary},
                                           WalkCase{sim::Family::axo, kTech},
                                           WalkCase{sim::Family::axo, kCalLab},
                                           WalkCase{sim::Family::axo, kFull},
                                           WalkCase{sim::Family::axo, kTech, "VEMQ62415V(5-3)"}),
                         case_name);

}  // namespace
}  // namespace qor

namespace qor::sim {
void PrintTo(Family f, std::ostream* os) { *os << family_name(f); }
}  // namespace qor::sim

namespace qor {
namespace {

// The reports and the check of the View and Misc menus against every
// family's instrument: the window's record identified from that family's
// simulator, each item triggered at the technician level (where all three
// show) and its boxes accepted. A family without a report of its own says so.
class FamilyReports : public ::testing::TestWithParam<sim::Family> {
 protected:
  void SetUp() override {
    old_tmp_ = platform::env_var("TMP");
    platform::set_env_var("TMP", folder_.path());
    sim::InstrumentConfig config = test::sim_config(GetParam());
    config.profile = "made";  // answers every query of the family's report and check
    link_ = std::make_unique<test::SimLink>(config);
    rs232_set_id(sim::family_uses_address(GetParam()) ? "A" : "");
    install_way_out_responder(seen_);
    tmi_select(0);
    std::int32_t family = static_cast<std::int32_t>(GetParam());
    tmi_get_data_ini(family, -1, 0, "", true, false);
    ASSERT_EQ(tmi_get_tm_type(), static_cast<std::int32_t>(GetParam()));
    seen_ = {};
    window_ = test::shown_window(kTech);
  }
  void TearDown() override {
    platform::set_prompt_responder({});
    window_.reset();
    link_.reset();
    tmi_close();
    g_access_mode = 0;
    platform::set_env_var("TMP", old_tmp_);
  }
  sim::PtyServer& sim() { return link_->sim(); }

  test::TempDir folder_;
  std::unique_ptr<test::SimLink> link_;
  std::unique_ptr<frm_main> window_;
  Seen seen_;
  std::string old_tmp_;
};

TEST_P(FamilyReports, ViewAndCheckShowTheFamilysReportTitledWithItsIdentity) {
  const sim::Family family = GetParam();
  const bool has_report = family != sim::Family::k95p && family != sim::Family::gev;
  frm_main& w = *window_;
  const std::string identity = tmi_get_text(TMI_UID);
  std::vector<QAction*> items = {A::menu_item(w, MN_INFORMATION), A::menu_item(w, MN_TECHNICAL_INFORMATION)};
  // a GEV is identified by its probe alone: there is no model to check
  if (family != sim::Family::gev) items.push_back(A::menu_item(w, MN_CHECK_CONFIGURATION));
  for (QAction* item : items) {
    const std::string caption = A::menu_caption(item);
    SCOPED_TRACE(caption);
    ASSERT_TRUE(shown(item) && item->isEnabled());
    seen_.prompts.clear();
    sim().clear_transcript();
    const auto before =
        sim().with_instrument([](sim::Instrument& i) { return i.parameters(sim::Memory::nonvolatile); });
    item->trigger();
    EXPECT_NE(A::posted_command(w), 0);
    A::pass_command(w);
    EXPECT_EQ(A::posted_command(w), 0);
    ASSERT_FALSE(seen_.prompts.empty());
    for (const Prompt& p : seen_.prompts) {
      EXPECT_EQ(p.kind, PromptKind::message_box) << p.text;
      EXPECT_NE(p.buttons, (std::vector<std::string>{"Abort", "Retry", "Skip"}))
          << "the link failed: " << p.text;
      EXPECT_NE(p.title.find(identity), std::string::npos) << p.title;
    }
    EXPECT_FALSE(test::was_sent(sim(), "@@"));
    EXPECT_EQ(
        sim().with_instrument([](sim::Instrument& i) { return i.parameters(sim::Memory::nonvolatile); }),
        before);
    if (item == A::menu_item(w, MN_CHECK_CONFIGURATION)) {
      EXPECT_GE(boxes_with(seen_.prompts, "Dynamic Info:"), 1u);
    } else if (has_report) {
      EXPECT_EQ(boxes_with(seen_.prompts, TVC_NOT_IMPLEMENTED), 0u);
      EXPECT_GT(seen_.prompts.front().text.size(), 200u);
    } else {
      EXPECT_EQ(seen_.prompts.front().text, TVC_NOT_IMPLEMENTED);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyReports,
                         ::testing::Values(sim::Family::axo, sim::Family::ruvo, sim::Family::lut,
                                           sim::Family::felk, sim::Family::ospir, sim::Family::k95,
                                           sim::Family::k95p, sim::Family::gev),
                         [](const ::testing::TestParamInfo<sim::Family>& info) {
                           return test::family_test_name(info.param);
                         });

}  // namespace
}  // namespace qor
