#pragma once
#include <string_view>

#include "commands/app_handle.hpp"
#include "commands/state.hpp"
#include "lib/dispatcher.hpp"
#include "platform/app_scheme.hpp"
#include "platform/command_channel.hpp"
#include "platform/events.hpp"
#include "platform/menu_model.hpp"
#include "platform/plugin_commands.hpp"
#include "platform/window.hpp"
#include "platform/worker_runtime.hpp"

// What the page talks to, built once by `run` and living as long as the process: the dispatcher of the
// program's commands, the framework commands under the product's permission set, the command channel
// in front of both, the events to the page and the native menu. `run` calls its hooks:
//   handle_command(request, responder) the app scheme's request hook for "/__ipc/"
//   attach_main_window(window)         once the main window and its web view exist
//   close_requested()                  the main window's close hook: true closes now
//   on_exit()                          on exit: removes an update download the program leaves behind
//   restart_if_requested()             last on exit: starts the program again after a requested restart
namespace qf::lib {

class PageHost {
 public:
  PageHost(AppHandle& app, StateRegistry& states, platform::WorkerRuntime& runtime, platform::UpdaterSettings updater);
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  void handle_command(platform::SchemeRequest request, platform::Responder responder) {
    channel_.handle(std::move(request), std::move(responder));
  }
  void attach_main_window(platform::Window& window);
  // Offers the close request to the page when it listens for it (false: the page decides).
  bool close_requested();
  void on_exit() { plugins_.discard_update_files(); }
  // After "plugin:process|restart", starts the program again (does not return); otherwise nothing.
  void restart_if_requested();

 private:
  void on_menu_item(std::string_view id);

  AppHandle& app_;
  Dispatcher dispatcher_;
  platform::PageEvents events_;
  platform::PluginCommands plugins_;
  platform::CommandChannel channel_;
  platform::MenuModel menu_;
};

}  // namespace qf::lib
