#include "platform/open_modals.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <utility>
#include <vector>

namespace qor::platform {
namespace {

struct State {
  std::vector<std::pair<int, std::function<void()>>> open;  // innermost last
  int next_id = 1;
  bool leaving = false;
};

State& state() {
  static State s;
  return s;
}

void run_way_out(int id) {
  for (const auto& [open_id, way_out] : state().open) {
    if (open_id == id) {
      const std::function<void()> f = way_out;  // the way out may close its own registration
      if (f) f();
      return;
    }
  }
}

}  // namespace

OpenModal::OpenModal(std::function<void()> way_out) : id_(state().next_id++) {
  state().open.emplace_back(id_, std::move(way_out));
  if (state().leaving) {
    // again until the window is gone: a way out run before its event loop
    // started (while it was being shown) would leave it open
    const int id = id_;
    repeat_ = std::make_unique<QTimer>();
    QObject::connect(repeat_.get(), &QTimer::timeout, [id] { run_way_out(id); });
    repeat_->start(5);
  }
}

OpenModal::~OpenModal() {
  auto& open = state().open;
  for (auto it = open.begin(); it != open.end(); ++it) {
    if (it->first == id_) {
      open.erase(it);
      return;
    }
  }
}

void request_leave() {
  State& s = state();
  s.leaving = true;
  std::vector<int> ids;
  for (const auto& entry : s.open) ids.push_back(entry.first);
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) run_way_out(*it);
  // what is still modal did not register: its Cancel
  if (!qApp) return;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(w);
    if (dialog && dialog->isVisible() && dialog->isModal()) dialog->reject();
  }
}

bool leave_requested() { return state().leaving; }

void clear_leave_request() { state().leaving = false; }

}  // namespace qor::platform
