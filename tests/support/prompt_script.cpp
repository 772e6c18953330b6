#include "support/prompt_script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace qor::test {

PromptScript::PromptScript() {
  platform::set_prompt_responder([this](const platform::Prompt& p) { return respond(p); });
}

PromptScript::~PromptScript() {
  platform::set_prompt_responder({});
  if (!queue_.empty()) {
    ADD_FAILURE() << queue_.size() << " scripted prompt(s) never asked; next: "
                  << platform::prompt_kind_name(queue_.front().kind) << " \"" << queue_.front().contains
                  << "\"";
  }
}

PromptScript& PromptScript::expect(platform::PromptKind kind, const std::string& contains,
                                   platform::PromptAnswer answer) {
  queue_.push_back({kind, contains, std::move(answer), {}});
  return *this;
}

PromptScript& PromptScript::expect_form(const std::string& form, platform::PromptAnswer answer) {
  queue_.push_back({platform::PromptKind::window, form, std::move(answer), form});
  return *this;
}

PromptScript& PromptScript::press(const std::string& contains, int button) {
  platform::PromptAnswer a;
  a.button = button;
  return expect(platform::PromptKind::message_box, contains, a);
}

PromptScript& PromptScript::system_answer(const std::string& contains, int result) {
  platform::PromptAnswer a;
  a.button = result;
  a.accepted = true;
  return expect(platform::PromptKind::system_message, contains, a);
}

PromptScript& PromptScript::always(platform::PromptKind kind, platform::PromptAnswer answer) {
  always_.emplace_back(kind, std::move(answer));
  return *this;
}

PromptScript& PromptScript::on_ask(std::function<void(const platform::Prompt&)> observer) {
  observer_ = std::move(observer);
  return *this;
}

platform::PromptAnswer PromptScript::respond(const platform::Prompt& p) {
  asked_.push_back(p);
  if (observer_) observer_(p);
  if (!queue_.empty()) {
    const Expectation& e = queue_.front();
    const bool matches = !e.form.empty() ? p.form == e.form
                                         : p.text.find(e.contains) != std::string::npos ||
                                               p.title.find(e.contains) != std::string::npos;
    if (e.kind == p.kind && matches) {
      platform::PromptAnswer a = e.answer;
      queue_.pop_front();
      return a;
    }
  }
  for (auto& [kind, answer] : always_) {
    if (kind == p.kind) return answer;
  }
  ADD_FAILURE() << "unexpected prompt " << platform::prompt_kind_name(p.kind)
                << (p.form.empty() ? std::string() : " form " + p.form) << " title \"" << p.title
                << "\" text \"" << p.text << "\""
                << (queue_.empty()
                        ? std::string()
                        : std::string("; expected ") + platform::prompt_kind_name(queue_.front().kind) +
                              " \"" + queue_.front().contains + "\"");
  return {};
}

void install_throwing_ender() {
  platform::set_program_ender([](int code) { throw ProgramEnded{code}; });
}

void install_ender_running_end_hooks() {
  platform::set_program_ender([](int code) {
    platform::run_end_hooks();
    throw ProgramEnded{code};
  });
}

namespace {

std::string& temp_dir_base() {
  static std::string base;
  return base;
}

}  // namespace

void set_temp_dir_base(const std::string& folder) { temp_dir_base() = folder; }

TempDir::TempDir() {
  std::random_device rd;
  const std::filesystem::path base = temp_dir_base().empty() ? std::filesystem::temp_directory_path()
                                                             : std::filesystem::path(temp_dir_base());
  for (;;) {
    auto p = base / ("qor-test-" + std::to_string(rd()));
    if (std::filesystem::create_directory(p)) {
      path_ = p.string();
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string read_file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace qor::test
