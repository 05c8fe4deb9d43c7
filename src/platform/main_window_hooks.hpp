#pragma once
#include <functional>
#include <string_view>

#include "platform/command_channel.hpp"
#include "platform/events.hpp"
#include "platform/menu_model.hpp"
#include "platform/plugin_commands.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

// Everything the main window carries beside its page: the menu bar above the web view, the close
// request offered to the page first, and the window and view the channel, events and framework
// commands act on. Called once the window and its web view exist (main thread).
//
// Closing: when the page has a listener for the close request and its process is alive, the window
// stays and the page is asked (it destroys the window through "plugin:window|destroy" unless it
// cancels); with no listener, or after the page's process died, the window closes at once.
namespace qf::platform {

struct MainWindowParts {
  CommandChannel& channel;
  PageEvents& events;
  PluginCommands& plugins;
  const MenuModel& menu;
  std::function<void(std::string_view id)> on_menu_item;
};

// If the window's child is the web view, the view is moved into a box under the menu bar.
void attach_main_window(GtkWindow* window, WebKitWebView* view, const MainWindowParts& parts);

}  // namespace qf::platform
