#include "lib/page_host.hpp"

#include "config/app_identity.hpp"
#include "config/permissions.hpp"
#include "lib/menu.hpp"
#include "log/log.hpp"
#include "platform/main_window_hooks.hpp"

namespace qf::lib {
namespace {

// The product's policy over the framework commands: the permission set's grants for the main window
// showing our own origin (the only sender the channel lets through), the opener's address scope and the
// update policy.
platform::PluginFacilities framework_facilities(AppHandle& app, platform::WorkerRuntime& runtime,
                                                platform::PendingCalls& pending, platform::PageEvents& events,
                                                platform::UpdaterSettings updater) {
  return {
      .dialogs = app.dialogs,
      .opener = app.opener,
      .workers = runtime.workers,
      .dialog_workers = runtime.dialogs,
      .pending = pending,
      .events = events,
      .request_exit = app.request_exit,
      .product_name = std::string(config::product_name),
      .version = std::string(config::version),
      .allows = [](std::string_view key) { return !config::admit(key, "main", "main", config::Origin::local).empty(); },
      .may_open = [](std::string_view url) { return config::opener_admits(config::opener_scope(), url); },
      .updater = std::move(updater),
  };
}

}  // namespace

PageHost::PageHost(AppHandle& app, StateRegistry& states, platform::WorkerRuntime& runtime,
                   platform::UpdaterSettings updater)
    : app_(app),
      dispatcher_(app, states, runtime),
      plugins_(framework_facilities(app, runtime, dispatcher_.pending_calls(), events_, std::move(updater))),
      channel_(dispatcher_, plugins_),
      menu_(menu::build()) {}

void PageHost::attach_main_window(platform::Window& window) {
  // One main window: another window under the same label (only a WebDriver session can ask for one)
  // gets no menu, no events and no commands.
  if (channel_.main_window()) {
    log::warn(log::lib_target, "a second main window was opened; its page cannot send commands");
    return;
  }
  platform::attach_main_window(window, {channel_, events_, plugins_, menu_,
                                        [this](std::string_view id) { on_menu_item(id); }});
}

void PageHost::on_menu_item(std::string_view id) {
  menu::on_menu_event(
      id,
      [this](std::string_view name, const nlohmann::json& payload, std::function<void(std::string)> on_failure) {
        events_.emit(name, payload, std::move(on_failure));
      },
      events_.page_gone(), [this] { app_.request_exit(0); });
}

bool PageHost::close_requested() { return platform::offer_close_to_page(events_); }

void PageHost::restart_if_requested() {
  if (plugins_.restart_requested()) platform::exec_program(plugins_.program_path());
}

}  // namespace qf::lib
