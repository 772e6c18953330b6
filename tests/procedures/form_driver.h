#pragma once
// Runs a procedure's real window when its form is asked for and plays a
// script of steps on it: each step is tried every few milliseconds while the
// window's own loop runs and pumps events, and the next one starts once it
// returns true. Message boxes are recorded and answered in turn from
// `box_answers` (then with their first button, or Skip for the link's
// failure dialog).
#include <gtest/gtest.h>

#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/prompts.h"

namespace qor::test {

template <class Window>
class FormDriver {
 public:
  using Step = std::function<bool(Window&)>;

  explicit FormDriver(std::string form) : form_(std::move(form)) {
    platform::set_prompt_responder([this](const platform::Prompt& p) { return respond(p); });
  }
  ~FormDriver() {
    platform::set_prompt_responder({});
    EXPECT_TRUE(steps.empty()) << steps.size() << " steps of " << form_ << " not played";
  }
  FormDriver(const FormDriver&) = delete;
  FormDriver& operator=(const FormDriver&) = delete;

  std::function<void(Window&)> before_load;
  std::function<void(Window&)> after_close;
  std::deque<Step> steps;
  std::deque<int> box_answers;
  std::vector<platform::Prompt> boxes;
  int opened = 0;

  // A step that acts once.
  static Step act(std::function<void(Window&)> f) {
    return [f](Window& w) {
      f(w);
      return true;
    };
  }

 private:
  platform::PromptAnswer respond(const platform::Prompt& p) {
    platform::PromptAnswer a;
    if (p.kind == platform::PromptKind::window && p.form == form_) {
      ++opened;
      Window w;
      if (before_load) before_load(w);
      w.form_load();
      QTimer poll;
      poll.setInterval(2);
      QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!steps.empty() && steps.front()(w)) steps.pop_front();
      });
      poll.start();
      w.exec();
      poll.stop();
      if (after_close) after_close(w);
      a.accepted = true;
      return a;
    }
    EXPECT_NE(p.kind, platform::PromptKind::window) << "unexpected window " << p.form;
    boxes.push_back(p);
    if (!box_answers.empty()) {
      a.button = box_answers.front();
      box_answers.pop_front();
    } else {
      a.button = p.buttons.size() == 3 && p.buttons[2] == "Skip" ? 2 : 0;
    }
    return a;
  }

  std::string form_;
};

}  // namespace qor::test
