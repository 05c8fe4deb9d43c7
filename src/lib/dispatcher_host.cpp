/*
 * Holds the page-facing pieces for the life of the process and forwards the run loop's hooks to
 * them. Members are built in declaration order: the state registry, the never-freed worker
 * runtime, the dispatcher, then the events, which the framework commands and the channel refer to,
 * and the menu. The main window is wired to the channel, the events and the menu once. On exit,
 * sessions are left first and only then may the program start itself again.
 */
#include "lib/dispatcher_host.hpp"

#include "lib/exit.hpp"
#include "lib/log.hpp"
#include "lib/menu.hpp"
#include "platform/main_window_hooks.hpp"

namespace qf {

DispatcherHost::DispatcherHost(AppHandle& app)
    : app_(app),
      runtime_(*new platform::WorkerRuntime()),
      dispatcher_(app, states_, runtime_),
      plugins_(platform::PluginFacilities{app.dialogs, app.opener, runtime_.workers, events_, app.request_exit}),
      channel_(dispatcher_, plugins_),
      menu_(menu::build()) {}

std::expected<void, std::string> DispatcherHost::setup(const OpenMainWindow& open_main_window) {
  // The set-up hook receives the shared state registry, the worker pool and the data folder.
  return run_setup_hook(states_, runtime_.workers, app_.data_dir, open_main_window);
}

void DispatcherHost::attach_main_window(platform::Window& window) {
  // One main window: another window under the same label (only a WebDriver session can ask for one)
  // gets no menu, no events and no commands.
  if (channel_.main_window()) {
    log::warn(log::lib_target, "a second main window was opened; its page cannot send commands");
    return;
  }
  // page_gone is read each time a menu item fires, so Quit exits directly only if the page is gone
  // at that moment.
  platform::attach_main_window(window, {channel_, events_, plugins_, menu_, [this](std::string_view id) {
                                  menu::on_menu_event(
                                      id,
                                      [this](std::string_view name, const nlohmann::json& payload,
                                             std::function<void(std::string)> on_failure) {
                                        events_.emit(name, payload, std::move(on_failure));
                                      },
                                      events_.page_gone(), [this] { app_.request_exit(0); });
                                }});
}

bool DispatcherHost::close_requested() { return platform::offer_close_to_page(events_); }

void DispatcherHost::on_exit() {
  on_run_exit(states_);
  // Starting the program again replaces this process, so it must come after the sessions have been
  // left.
  if (plugins_.restart_requested()) platform::exec_program(plugins_.program_path());
}

}  // namespace qf
