#include "platform/main_window_hooks.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "lib/log.hpp"
#include "platform/menu_bar.hpp"

namespace qf::platform {
namespace {

struct WindowState {
  CommandChannel& channel;
  PageEvents& events;
  PluginCommands& plugins;
  bool page_process_gone = false;
};

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& s = *static_cast<WindowState*>(data);
  if (s.page_process_gone || !s.events.has_listener(close_requested_event)) return FALSE;  // close now
  s.events.emit(close_requested_event, nullptr, [](std::string error) {
    log::warn(log::lib_target, "could not offer the close request to the page: " + error);
  });
  return TRUE;  // the page decides
}

}  // namespace

void attach_main_window(GtkWindow* window, WebKitWebView* view, const MainWindowParts& parts) {
  auto* state = new WindowState{parts.channel, parts.events, parts.plugins};
  g_object_set_data_full(G_OBJECT(window), "qf-window-state", state,
                         +[](gpointer p) { delete static_cast<WindowState*>(p); });

  parts.channel.set_main_view(view);
  parts.events.set_view(view);
  parts.plugins.set_window(window);

  GtkWidget* bar = build_menu_bar(parts.menu, window, view, parts.on_menu_item);
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
  if (child) {
    g_object_ref(child);
    gtk_container_remove(GTK_CONTAINER(window), child);
    gtk_box_pack_start(GTK_BOX(box), child, TRUE, TRUE, 0);
    g_object_unref(child);
  } else {
    gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);
  }
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show_all(box);

  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), state);
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
                     auto& s = *static_cast<WindowState*>(data);
                     s.page_process_gone = true;
                     s.events.forget_listeners();
                   }),
                   state);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                     auto& s = *static_cast<WindowState*>(data);
                     if (event != WEBKIT_LOAD_STARTED) return;
                     // A new page registers its own listeners.
                     s.page_process_gone = false;
                     s.events.forget_listeners();
                   }),
                   state);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto& s = *static_cast<WindowState*>(data);
                     s.channel.set_main_view(nullptr);
                     s.events.set_view(nullptr);
                     s.plugins.set_window(nullptr);
                     s.events.forget_listeners();
                   }),
                   state);
}

}  // namespace qf::platform
