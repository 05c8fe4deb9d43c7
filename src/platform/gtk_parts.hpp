#pragma once
// The GTK and WebKit objects behind Application and Window. Only code inside src/platform
// includes this header (e.g. the native menu, which goes into a window's menu-bar slot).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <utility>
#include <vector>

#include "platform/application.hpp"
#include "platform/gobject_ptr.hpp"
#include "platform/window.hpp"

namespace qf::platform {

struct Window::Native {
  std::string label;
  WindowHooks hooks;
  GtkWidget* window = nullptr;     // the toplevel; GTK owns it until it is destroyed
  GtkWidget* menu_slot = nullptr;  // a vertical box above the web view that holds the menu bar
  WebKitWebView* view = nullptr;   // owned by the toplevel
  std::function<void()> destroyed;  // tells the application; set by it
  bool page_gone = false;           // the web process ended: nobody is left to answer a close request
};

struct Application::Impl {
  ApplicationOptions options;
  GObjectPtr<WebKitWebContext> context;
  GObjectPtr<WebKitUserContentManager> content;
  GObjectPtr<GdkPixbuf> default_icon;
  std::shared_ptr<const AssetProvider> assets;
  std::vector<std::pair<std::string, RequestHook>> request_hooks;
  std::vector<std::unique_ptr<Window>> windows;
  // Under automation the window to open when the driver asks for a web view.
  std::optional<std::pair<WindowSpec, WindowHooks>> automation_window;
  std::function<void()> exit_handler;
  std::function<void(Window&)> window_created;
  int exit_status = 0;
  bool quitting = false;
  std::optional<std::string> ready_error;

  Window& create_window(const WindowSpec& spec, const WindowHooks& hooks, bool controlled_by_automation);
  void window_destroyed(Window* window);
  void quit(int status);
  Window* window_of(WebKitWebView* view);
  void handle_scheme_request(WebKitURISchemeRequest* request);
};

}  // namespace qf::platform
