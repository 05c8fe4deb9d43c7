/*
 * Connects the main window to the command channel, page events and plugin commands, puts the menu
 * bar in the window's menu slot, and follows the page's life through the web view's signals. One
 * WindowState, owned by the window's object data, is shared by the three handlers. Destroying the
 * window detaches it from all three objects and drops the page's listeners.
 */
#include "platform/main_window_hooks.hpp"

#include "log/log.hpp"
#include "platform/gtk_parts.hpp"
#include "platform/menu_bar.hpp"

namespace qf::platform {
namespace {

struct WindowState {
  CommandChannel& channel;
  PageEvents& events;
  PluginCommands& plugins;
};

}  // namespace

// The page's listener decides. With none (not yet registered, or forgotten after a crash, a new
// load or destroy), the window closes. Otherwise the event is emitted, and only a failure to emit
// is logged.
bool offer_close_to_page(PageEvents& events) {
  if (!events.has_listener(close_requested_event)) return true;  // close now
  events.emit(close_requested_event, nullptr, [](std::string error) {
    log::warn(log::lib_target, "could not offer the close request to the page: " + error);
  });
  return false;  // the page decides
}

void attach_main_window(Window& window, const MainWindowParts& parts) {
  Window::Native& native = window.native();
  auto* state = new WindowState{parts.channel, parts.events, parts.plugins};
  g_object_set_data_full(G_OBJECT(native.window), "qf-window-state", state,
                         +[](gpointer p) { delete static_cast<WindowState*>(p); });

  parts.channel.set_main_window(&window);
  parts.events.set_window(&window);
  parts.plugins.set_window(&window);

  GtkWidget* bar = build_menu_bar(parts.menu, GTK_WINDOW(native.window), native.view, parts.on_menu_item);
  gtk_box_pack_start(GTK_BOX(native.menu_slot), bar, FALSE, FALSE, 0);
  gtk_widget_show_all(native.menu_slot);

  g_signal_connect(native.view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
                     auto& s = *static_cast<WindowState*>(data);
                     s.events.forget_listeners();
                     s.events.set_page_gone(true);
                   }),
                   state);
  g_signal_connect(native.view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     // Only the start of a load matters: the old page's listeners are gone, and
                     // the new page counts as alive again even after a crashed process.
                     if (event != WEBKIT_LOAD_STARTED) return;
                     // A new page registers its own listeners.
                     auto& s = *static_cast<WindowState*>(data);
                     s.events.forget_listeners();
                     s.events.set_page_gone(false);
                   }),
                   state);
  g_signal_connect(native.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto& s = *static_cast<WindowState*>(data);
                     s.channel.set_main_window(nullptr);
                     s.events.set_window(nullptr);
                     s.plugins.set_window(nullptr);
                     s.events.forget_listeners();
                   }),
                   state);
}

}  // namespace qf::platform
