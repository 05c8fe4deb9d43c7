#pragma once
#include <functional>
#include <string_view>

#include "platform/events.hpp"
#include "platform/menu_model.hpp"
#include "platform/plugin_commands.hpp"
#include "platform/window.hpp"

// Everything the main window carries beside its page: the menu bar in the window's menu slot, the
// close request offered to the page first, and the window the events and framework commands act on.
// Called once the window and its web view exist (main thread).
//
// Closing: when the page has a listener for the close request and its process is alive, the window
// stays and the page is asked (it destroys the window through "plugin:window|destroy" unless it
// cancels); with no listener, or after the page's process died, the window closes at once.
namespace qf::platform {

struct MainWindowParts {
  PageEvents& events;
  PluginCommands& plugins;
  const MenuModel& menu;
  std::function<void(std::string_view id)> on_menu_item;
};

void attach_main_window(Window& window, const MainWindowParts& parts);

}  // namespace qf::platform
