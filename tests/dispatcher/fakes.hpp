/*
 * A fake application handle for the dispatcher tests. Every dialog cancels, the opener records
 * URLs and reports success, and an exit request records its status.
 */
#pragma once
#include <atomic>
#include <vector>

#include "commands/app_handle.hpp"

// A test application handle: dialogs that cancel, an opener that records, an exit request that records.
namespace qf::testing {

struct NoDialogs : platform::Dialogs {
  std::optional<platform::ChosenLocation> open_file(const platform::OpenDialogRequest&) override { return {}; }
  std::optional<platform::ChosenLocation> save_file(const platform::SaveDialogRequest&) override { return {}; }
  bool message(const platform::MessageRequest&) override { return false; }
};

struct RecordingOpener : platform::Opener {
  std::vector<std::string> urls;
  std::expected<void, std::string> open_url(const std::string& url) override {
    urls.push_back(url);
    return {};
  }
  std::expected<void, std::string> open_path(const std::filesystem::path&) override { return {}; }
  std::expected<void, std::string> reveal_item(const std::filesystem::path&) override { return {}; }
};

struct FakeApp {
  NoDialogs dialogs;
  RecordingOpener opener;
  std::atomic<int> exit_requests{0};
  std::atomic<int> last_status{-1};
  // `handle` refers to `dialogs` and `opener`, so it must stay declared after them, because
  // members are built in declaration order. `last_status` stays -1 until an exit is asked for.
  AppHandle handle{dialogs, opener, "/nonexistent/data", "/nonexistent/data/logs", [this](int status) {
                     last_status = status;
                     ++exit_requests;
                   }};
};

}  // namespace qf::testing
