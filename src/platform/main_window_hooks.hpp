#pragma once
#include <functional>
#include <string_view>

#include "platform/command_channel.hpp"
#include "platform/events.hpp"
#include "platform/menu_model.hpp"
#include "platform/plugin_commands.hpp"
#include "platform/window.hpp"

// Everything the main window carries beside its page: the menu bar in the window's menu slot and the
// window the events and framework commands act on. Called once the window and its web view exist
// (main thread).
//
// Closing: when the page has a listener for the close request, the window stays and the page is asked
// (it destroys the window through "plugin:window|destroy" unless it cancels); with no listener the window
// closes at once. (After the page's process died the window closes without asking: its listeners are
// forgotten, and the window itself does not ask a page that is gone.)
namespace qf::platform {

struct MainWindowParts {
  CommandChannel& channel;
  PageEvents& events;
  PluginCommands& plugins;
  const MenuModel& menu;
  std::function<void(std::string_view id)> on_menu_item;
};

void attach_main_window(Window& window, const MainWindowParts& parts);

// The main window's close hook: true when the window may close now.
bool offer_close_to_page(PageEvents& events);

}  // namespace qf::platform
