#pragma once
#include <expected>
#include <string>

#include "lib/app_handle.hpp"
#include "lib/dispatcher.hpp"
#include "lib/setup_hook.hpp"
#include "lib/state.hpp"
#include "platform/app_scheme.hpp"
#include "platform/command_channel.hpp"
#include "platform/events.hpp"
#include "platform/menu_model.hpp"
#include "platform/plugin_commands.hpp"
#include "platform/window.hpp"
#include "platform/worker_runtime.hpp"

// Everything between the page and the program's commands, built once by `run` and living as long as
// the process: the state registry, the command runtime, the dispatcher, the command channel with the
// framework commands and events, and the menu. `run` calls its hooks:
//   setup(open_main_window)            from the ready callback (the set-up hook)
//   handle_command(request, responder) the app scheme's request hook for "/__ipc/"
//   attach_main_window(window)         once the main window and its web view exist
//   close_requested()                  the main window's close hook: true closes now
//   on_exit()                          when the run loop has ended, before the process exits
namespace qf {

class DispatcherHost {
 public:
  explicit DispatcherHost(AppHandle& app);
  DispatcherHost(const DispatcherHost&) = delete;
  DispatcherHost& operator=(const DispatcherHost&) = delete;

  std::expected<void, std::string> setup(const OpenMainWindow& open_main_window);
  void handle_command(platform::SchemeRequest request, platform::Responder responder) {
    channel_.handle(std::move(request), std::move(responder));
  }
  void attach_main_window(platform::Window& window);
  // Offers the close request to the page when it listens for it (false: the page decides).
  bool close_requested();
  // Leaves the joined sessions; after a requested restart, starts the program again (does not return).
  void on_exit();

  StateRegistry& states() noexcept { return states_; }
  platform::PageEvents& events() noexcept { return events_; }

 private:
  AppHandle& app_;
  StateRegistry states_;
  // Never destroyed: workers may still wait on a dialog when the process ends.
  platform::WorkerRuntime& runtime_;
  Dispatcher dispatcher_;
  platform::PageEvents events_;
  platform::PluginCommands plugins_;
  platform::CommandChannel channel_;
  platform::MenuModel menu_;
};

}  // namespace qf
