/*
 * Stands in for the platform parts a command reaches through an AppHandle. ScriptedDialogs answers
 * each open, save and message dialog from its own queue in order, and records every request it was
 * shown. A dialog shown with an empty queue is a test failure and answers cancel or false.
 * RecordingOpener records each path it is asked to open or reveal, and fails both calls with
 * fail_with when that is set. FakeApp owns one of each and builds the handle over them.
 */
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_handle.hpp"
#include "platform/dialogs.hpp"
#include "platform/opener.hpp"

// Test doubles for the application handle: dialogs answered from a script, an opener that
// records what it was asked.
namespace qf::test {

class ScriptedDialogs : public platform::Dialogs {
 public:
  std::deque<std::optional<platform::ChosenLocation>> open_answers;
  std::deque<std::optional<platform::ChosenLocation>> save_answers;
  std::deque<bool> message_answers;
  std::vector<platform::OpenDialogRequest> open_requests;
  std::vector<platform::SaveDialogRequest> save_requests;
  std::vector<platform::MessageRequest> message_requests;

  // Queues a plain path with empty URL text. The URL form is pushed directly as {nullopt, url} by
  // the tests that need it.
  void answer_save(const std::filesystem::path& path) { save_answers.push_back(platform::ChosenLocation{path, ""}); }
  void answer_open(const std::filesystem::path& path) { open_answers.push_back(platform::ChosenLocation{path, ""}); }

  std::optional<platform::ChosenLocation> open_file(const platform::OpenDialogRequest& request) override {
    open_requests.push_back(request);
    return next(open_answers, std::optional<platform::ChosenLocation>{});
  }
  std::optional<platform::ChosenLocation> save_file(const platform::SaveDialogRequest& request) override {
    save_requests.push_back(request);
    return next(save_answers, std::optional<platform::ChosenLocation>{});
  }
  bool message(const platform::MessageRequest& request) override {
    message_requests.push_back(request);
    return next(message_answers, false);
  }

 private:
  // Takes answers in order. An unscripted dialog still returns the fallback after the failure is
  // reported, so the command under test can run to its end.
  template <class Queue, class Value>
  Value next(Queue& queue, Value fallback) {
    if (queue.empty()) {
      ADD_FAILURE() << "a dialog was shown that the test did not script";
      return fallback;
    }
    Value v = queue.front();
    queue.pop_front();
    return v;
  }
};

class RecordingOpener : public platform::Opener {
 public:
  std::vector<std::filesystem::path> opened, revealed;
  std::optional<std::string> fail_with;

  // Not recorded, and always succeeds.
  std::expected<void, std::string> open_url(const std::string&) override { return {}; }
  std::expected<void, std::string> open_path(const std::filesystem::path& path) override {
    opened.push_back(path);
    if (fail_with) return std::unexpected(*fail_with);
    return {};
  }
  std::expected<void, std::string> reveal_item(const std::filesystem::path& path) override {
    revealed.push_back(path);
    if (fail_with) return std::unexpected(*fail_with);
    return {};
  }
};

struct FakeApp {
  ScriptedDialogs dialogs;
  RecordingOpener opener;
  AppHandle handle;
  // dialogs and opener are declared before handle, so they are built first and already exist when
  // the handle takes them. The handle also gets a logs folder inside the data folder and a
  // callback that ignores its int.
  explicit FakeApp(const std::filesystem::path& data_dir)
      : handle{dialogs, opener, data_dir, data_dir / "logs", [](int) {}} {}
};

}  // namespace qf::test
