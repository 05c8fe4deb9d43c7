#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/command_call.hpp"
#include "platform/dialogs.hpp"
#include "platform/events.hpp"
#include "platform/opener.hpp"
#include "platform/pending_calls.hpp"
#include "platform/updater.hpp"
#include "platform/worker_runtime.hpp"


// The framework commands the page calls ("plugin:<namespace>|<command>"), one table entry per command:
// event listen/unlisten, window set_title/destroy, the message dialog, log, app version, opener open_url,
// process restart and the updater (check, download, install, download_and_install). Which keys the page
// may call, which addresses the opener may open and the update policy are the product's: the shell hands
// them in (`allows`, `may_open`, `updater`). A key the policy refuses is answered "... is not
// allowed"; an allowed key with no entry "... is not available".
// Calls arrive on the main thread; dialogs run on the dialog workers, the opener on a worker. Every call
// holds a slot of the pending calls (shared with the program's commands) until it is answered.
namespace qf::platform {

class Window;

// Longest page log message written; longer ones are cut.
inline constexpr std::size_t max_log_message = 16 * 1024;
inline constexpr std::size_t max_plugin_args = 1024 * 1024;

struct PluginFacilities {
  Dialogs& dialogs;
  Opener& opener;
  WorkerPool& workers;
  WorkerPool& dialog_workers;
  PendingCalls& pending;
  PageEvents& events;
  std::function<void(int)> request_exit;
  std::string product_name;  // the title of a message dialog without one, and in "... is not available in"
  std::string version;       // "plugin:app|version"
  std::function<bool(std::string_view key)> allows;       // the main window's page may call this key
  std::function<bool(std::string_view url)> may_open;     // the opener may hand this address on
  UpdaterSettings updater;                                // manifest, key, platform: the product's
};

// The event a download reports its progress under: {"id", "event": "Started" | "Progress" | "Finished",
// "data": {"contentLength"} | {"chunkLength"} | null}.
inline constexpr std::string_view updater_download_event = "quillframe://updater-download";

class PluginCommands {
 public:
  explicit PluginCommands(PluginFacilities facilities);
  PluginCommands(const PluginCommands&) = delete;
  PluginCommands& operator=(const PluginCommands&) = delete;

  void set_window(Window* window) { window_ = window; }
  void handle(Call call);

  // After "plugin:process|restart": the exit path starts the program again from this path.
  bool restart_requested() const noexcept { return restart_requested_; }
  const std::filesystem::path& program_path() const noexcept { return program_path_; }
  // On exit: no update file is left beside the program.
  void discard_update_files() { updater_->discard_temporary_files(); }

 private:
  // Answers now (the returned reply), or moves `respond` into work that answers later.
  using Run = Reply (PluginCommands::*)(const std::string& key, const nlohmann::json& args, CallResponder& respond);
  struct Entry {
    std::string_view key;
    Run run;
  };
  static const Entry table[];
  Reply run(const std::string& key, const nlohmann::json& args, CallResponder& respond);

  Reply listen(const std::string& key, const nlohmann::json& args, CallResponder& respond);
  Reply unlisten(const std::string& key, const nlohmann::json& args, CallResponder& respond);
  Reply set_title(const std::string& key, const nlohmann::json& args, CallResponder& respond);
  Reply destroy_window(const std::string& key, const nlohmann::json& args, CallResponder& respond);
  Reply message(const std::string& key, const nlohmann::json& args, CallResponder& respond);
  Reply write_log(const std::string& key, const nlohmann::json& args, CallResponder& respond);
  Reply version(const std::string& key, const nlohmann::json& args, CallResponder& respond);
  Reply open_url(const std::string& key, const nlohmann::json& args, CallResponder& respond);
  Reply restart(const std::string& key, const nlohmann::json& args, CallResponder& respond);
  Reply update_check(const std::string& key, const nlohmann::json& args, CallResponder& respond);
  Reply update_can_check(const std::string& key, const nlohmann::json& args, CallResponder& respond);
  Reply update_download(const std::string& key, const nlohmann::json& args, CallResponder& respond);
  Reply update_install(const std::string& key, const nlohmann::json& args, CallResponder& respond);
  Reply update_download_and_install(const std::string& key, const nlohmann::json& args, CallResponder& respond);
  enum class UpdateStep { download, install, both };
  Reply run_update_step(UpdateStep step, const std::string& key, const nlohmann::json& args, CallResponder& respond);

  PluginFacilities f_;
  Window* window_ = nullptr;
  bool restart_requested_ = false;
  std::filesystem::path program_path_;
  std::unique_ptr<Updater> updater_;
};

// The page's log record: the page's level 4 (warn) or 5 (error) ... 1 (trace) as a log level; target
// "webview" or "webview::<location>"; the message cut to max_log_message bytes. Nothing for another level.
struct PageLogRecord {
  int level;  // a log::Level value
  std::string target;
  std::string message;
};
std::optional<PageLogRecord> page_log_record(const nlohmann::json& args);

// Starts the program again in place of this process (after the normal exit path ran).
[[noreturn]] void exec_program(const std::filesystem::path& program);

}  // namespace qf::platform
