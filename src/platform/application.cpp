/*
 * Builds and runs the toolkit side of the application. create() initialises GTK, chooses the
 * painting mode and makes one persistent web context whose app scheme is routed to
 * Impl::handle_scheme_request. Impl::create_window stacks a menu slot above a web view, connects
 * the policy, close and destroy signals with the Window as their data, and loads the page; under
 * automation the spec is parked until the driver asks for a view. Destroying the last window posts
 * a quit, and run() drives gtk_main until quit() stops it, then reports either the on_ready error
 * or the exit status.
 */
#include "platform/application.hpp"
#include "platform/window_size.hpp"

#include <algorithm>

#include "platform/compat.hpp"
#include "platform/gtk_parts.hpp"
#include "platform/main_thread.hpp"
#include "platform/painting_mode.hpp"

namespace qf::platform {
namespace {

Window::Native& native_of(gpointer data) { return static_cast<Window*>(data)->native(); }

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses: WebKit's default handling
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view url = uri ? uri : "";
  auto& native = native_of(data);
  // Every new-window request is ignored after the hook is told; returning TRUE marks the decision
  // as handled, so WebKit applies the ignore.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    if (native.hooks.new_window_refused) native.hooks.new_window_refused(url);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Without an allow_navigation hook every navigation is used; with one, a false answer ignores
  // the navigation and the page stays where it is.
  if (native.hooks.allow_navigation && !native.hooks.allow_navigation(url)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  webkit_policy_decision_use(decision);
  return TRUE;
}

// window.open() ends here (a "_blank" link ends in the policy decision above): always refused.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto& native = native_of(data);
  // Returning null tells WebKit that no view was made, so window.open() gets no window.
  if (native.hooks.new_window_refused) native.hooks.new_window_refused(uri ? uri : "");
  return nullptr;
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto& native = native_of(data);
  // With the page's process gone the page cannot decide, so the window closes.
  const bool may_close = native.page_gone || !native.hooks.close_requested || native.hooks.close_requested();
  // FALSE lets GTK go on and destroy the window; TRUE keeps it open. A window without a
  // close_requested hook closes at once.
  return may_close ? FALSE : TRUE;
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& native = native_of(data);
  // The pointers are cleared first so find_window, which checks native.window, stops reporting
  // this window while it waits to be erased.
  native.window = nullptr;
  native.view = nullptr;
  if (native.destroyed) native.destroyed();
}

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  // The flag is never cleared, so from now on a close request skips the page.
  native_of(data).page_gone = true;
}

// The page called window.close(), or the WebDriver session ends.
void on_view_close(WebKitWebView*, gpointer data) { static_cast<Window*>(data)->destroy(); }

// Test builds under WebKitWebDriver: the driver asks for the web view, and the window opens then.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  auto* app = static_cast<Application::Impl*>(data);
  // Before open_window has parked a spec, the driver gets no view.
  if (!app->automation_window) return nullptr;
  auto& [spec, hooks] = *app->automation_window;
  // Each driver request makes a new window from the same parked spec and hooks, with its view
  // marked as controlled by automation.
  return app->create_window(spec, hooks, true).native().view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* app = static_cast<Application::Impl*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->options.automation_name.c_str());
  webkit_application_info_set_version(info, static_cast<guint64>(app->options.version_major),
                                      static_cast<guint64>(app->options.version_minor),
                                      static_cast<guint64>(app->options.version_micro));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The create-web-view handler is connected per session, with the Impl as its data.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), app);
}

}  // namespace

Application::Application(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Application::~Application() {
  // The constructor body runs before impl_ is destroyed, so the windows go before every other
  // member of Impl.
  impl_->windows.clear();
}

std::expected<std::unique_ptr<Application>, std::string> Application::create(const ApplicationOptions& options) {
  if (options.marks) options.marks->mark("toolkit starting");
  // No arguments reach the toolkit: no command-line option has any effect.
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected("failed to initialize gtk: cannot open a display");
  }
  if (options.marks) options.marks->mark("toolkit ready");
  // The web process paints its tiles with the CPU only where its OpenGL can be no more than a software
  // rasterizer; elsewhere the engine's default stands. A value the writer set in the environment wins.
  choose_painting_mode();
  if (options.marks) options.marks->mark("painting mode chosen");
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  // Website data lives in website_data_dir and the cache in its "cache" subfolder, e.g. data and
  // data/cache.
  impl->context = compat::persistent_context(options.website_data_dir, options.website_data_dir / "cache");
  impl->content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  if (options.marks) options.marks->mark("web context made");

  const std::string scheme(app_scheme);
  // The captureless lambda becomes a plain function pointer through unary +, as the C API needs.
  // Its data is the Impl, which lives as long as the Application, so no destroy notify is given.
  webkit_web_context_register_uri_scheme(
      impl->context.get(), scheme.c_str(),
      +[](WebKitURISchemeRequest* request, gpointer data) {
        static_cast<Impl*>(data)->handle_scheme_request(request);
      },
      impl.get(), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(impl->context.get());
  // Registering the scheme as secure and CORS-enabled lets the page's requests to its own non-http
  // scheme pass WebKit's origin checks.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  if (options.automation) {
    // Only with automation allowed does the context accept a WebDriver session; windows then come
    // from on_automation_create_web_view.
    webkit_web_context_set_automation_allowed(impl->context.get(), TRUE);
    g_signal_connect(impl->context.get(), "automation-started", G_CALLBACK(on_automation_started), impl.get());
  }
  return std::unique_ptr<Application>(new Application(std::move(impl)));
}

namespace {

// The work area of the monitor the window opens on (the primary one, else the first); none without one.
WindowSize monitor_work_area() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {};
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // With no primary monitor reported, the first monitor is used; with no monitor at all, the work
  // area is empty.
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return {};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  // Only the size is kept; the work area's position is dropped.
  return {area.width, area.height};
}

}  // namespace

Window& Application::Impl::create_window(const WindowSpec& spec, const WindowHooks& hooks,
                                         bool controlled_by_automation) {
  auto native = std::make_unique<Window::Native>();
  native->label = spec.label;
  native->hooks = hooks;

  if (options.marks) options.marks->mark("window requested");
  native->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* toplevel = GTK_WINDOW(native->window);
  gtk_window_set_title(toplevel, spec.title.c_str());
  // The requested size goes through fit_to_work_area with the minimum size, and an empty
  // WindowSize stands for the work area when no monitor was found.
  const WindowSize size = fit_to_work_area({spec.width, spec.height}, {spec.min_width, spec.min_height},
                                          monitor_work_area());
  gtk_window_set_default_size(toplevel, size.width, size.height);
  // Geometry hints are set only when some minimum is given; a zero in one dimension is passed on
  // as it stands.
  if (spec.min_width > 0 || spec.min_height > 0) {
    GdkGeometry limits{};
    limits.min_width = spec.min_width;
    limits.min_height = spec.min_height;
    gtk_window_set_geometry_hints(toplevel, nullptr, &limits, GDK_HINT_MIN_SIZE);
  }

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  native->menu_slot = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // The menu slot neither expands nor fills, so a menu bar put in it takes only its natural
  // height, and the view below takes the rest.
  gtk_box_pack_start(GTK_BOX(column), native->menu_slot, FALSE, FALSE, 0);

  auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  // Let every request for a new window reach the guard (and its log line) instead of being
  // dropped silently by WebKit before any handler sees it.
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
  // The automation flag is given at construction together with the shared context and content
  // manager, so every window's view uses the same website data and scripts.
  native->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                              "user-content-manager", content.get(), "settings", settings.get(),
                                              "is-controlled-by-automation", controlled_by_automation ? TRUE : FALSE,
                                              nullptr));
  gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(native->view), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(native->window), column);
  if (options.marks) options.marks->mark("web view made");

  // The Window is stored before the signals are connected. The unique_ptr keeps its address fixed
  // when the vector grows, so the pointer given to GTK stays valid while the Window sits in
  // windows.
  windows.push_back(std::make_unique<Window>(std::move(native)));
  Window* window = windows.back().get();
  Window::Native& parts = window->native();
  // GTK's destroy signal reaches window_destroyed through this closure, called from on_destroy.
  parts.destroyed = [this, window] { window_destroyed(window); };
  g_signal_connect(parts.view, "decide-policy", G_CALLBACK(on_decide_policy), window);
  g_signal_connect(parts.view, "create", G_CALLBACK(on_create), window);
  g_signal_connect(parts.view, "close", G_CALLBACK(on_view_close), window);
  g_signal_connect(parts.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), window);
  g_signal_connect(parts.window, "delete-event", G_CALLBACK(on_delete_event), window);
  g_signal_connect(parts.window, "destroy", G_CALLBACK(on_destroy), window);

  // The created handler runs before the load and before the show, so a menu it puts in the slot
  // appears with the window.
  if (window_created) window_created(*window);
  webkit_web_view_load_uri(parts.view, spec.url.c_str());
  if (options.marks) options.marks->mark("load requested");
  gtk_widget_show_all(parts.window);
  gtk_widget_grab_focus(GTK_WIDGET(parts.view));
  if (options.marks) options.marks->mark("window shown");
  return *window;
}

void Application::Impl::window_destroyed(Window* window) {
  // Dropped after the current event: the window's own signal handler is still on the stack.
  post_to_main_thread([this, window] {
    std::erase_if(windows, [&](const auto& w) { return w.get() == window; });
    // Closing the last window ends the loop with status 0, unless a quit already set a status.
    if (windows.empty()) quit(0);
  });
}

void Application::Impl::quit(int status) {
  // A later call changes nothing, e.g. after request_exit(3) the last window closing still leaves
  // the status at 3.
  if (quitting) return;
  quitting = true;
  exit_status = status;
  gtk_main_quit();
}

Window* Application::Impl::window_of(WebKitWebView* view) {
  for (auto& window : windows) {
    if (window->native().view == view) return window.get();
  }
  return nullptr;
}

void Application::set_default_icon(const IconPixels& icon) {
  // A buffer shorter than width*height*4 bytes is ignored, e.g. a 16x16 icon needs at least 1024
  // bytes.
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() < static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4) {
    return;
  }
  // The pixbuf wraps the caller's pixels without copying and with no free function, which is why
  // IconPixels must outlive the application; the stride is width*4 because rows have no padding.
  impl_->default_icon = GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
      icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4, nullptr, nullptr));
  gtk_window_set_default_icon(impl_->default_icon.get());
}

void Application::set_asset_provider(std::shared_ptr<const AssetProvider> provider) {
  impl_->assets = std::move(provider);
}

void Application::set_request_hook(std::string path_prefix, RequestHook hook) {
  // Hooks are only appended, so a prefix registered earlier wins over a later one that also
  // matches.
  impl_->request_hooks.emplace_back(std::move(path_prefix), std::move(hook));
}

std::expected<void, std::string> Application::open_window(WindowSpec spec, WindowHooks hooks) {
  // The check sees only created windows. Under automation, a second call before the driver asks
  // replaces the parked spec.
  if (find_window(spec.label)) return std::unexpected("a window labelled " + spec.label + " is already open");
  if (impl_->options.automation) {
    impl_->automation_window.emplace(std::move(spec), std::move(hooks));
    return {};
  }
  impl_->create_window(spec, hooks, false);
  return {};
}

void Application::set_window_created_handler(std::function<void(Window&)> handler) {
  impl_->window_created = std::move(handler);
}

Window* Application::find_window(std::string_view label) {
  for (auto& window : impl_->windows) {
    // A window whose widget is already destroyed, but which is not yet erased, is skipped.
    if (window->label() == label && window->native().window) return window.get();
  }
  return nullptr;
}

void Application::post(std::function<void()> task) { post_to_main_thread(std::move(task)); }

void Application::post_delayed(std::chrono::milliseconds delay, std::function<void()> task) {
  post_to_main_thread(std::move(task), delay);
}

void Application::request_exit(int status) {
  Impl* impl = impl_.get();
  // Only the raw Impl pointer is captured; quit runs later on the main thread, through the same
  // queue as every posted task.
  post([impl, status] { impl->quit(status); });
}

void Application::set_exit_handler(std::function<void()> handler) { impl_->exit_handler = std::move(handler); }

std::expected<int, std::string> Application::run(std::function<std::expected<void, std::string>()> on_ready) {
  Impl* impl = impl_.get();
  // The task is queued before gtk_main starts, so on_ready runs on the main thread once the loop
  // is running.
  post([impl, ready = std::move(on_ready)] {
    if (!ready) return;
    if (auto result = ready(); !result) {
      impl->ready_error = result.error();
      // Status 101 is recorded, but run() returns the error rather than this status.
      impl->quit(101);
    }
  });
  gtk_main();
  if (impl->ready_error) return std::unexpected(*impl->ready_error);
  // The exit handler runs only on a normal end, not after an on_ready error.
  if (impl->exit_handler) impl->exit_handler();
  return impl->exit_status;
}

}  // namespace qf::platform
