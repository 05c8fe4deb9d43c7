/*
 * Implements Window over the GTK and WebKit objects held in Native (the toplevel, its web view and
 * the label). A script's result callback crosses WebKit's asynchronous call on the heap, and the
 * destructor detaches this window's signal handlers before destroying the toplevel.
 */
#include "platform/window.hpp"

#include "platform/gtk_parts.hpp"

namespace qf::platform {

Window::Window(std::unique_ptr<Native> native) : native_(std::move(native)) {}

Window::~Window() {
  if (native_->window) {
    // The pointer is cleared before destruction and the handlers that carry this window as data
    // are disconnected, so no signal handler runs against a half-destroyed Window.
    GtkWidget* toplevel = std::exchange(native_->window, nullptr);
    g_signal_handlers_disconnect_by_data(toplevel, this);
    gtk_widget_destroy(toplevel);
  }
}

const std::string& Window::label() const noexcept { return native_->label; }

void Window::set_title(std::string_view title) {
  if (native_->window) gtk_window_set_title(GTK_WINDOW(native_->window), std::string(title).c_str());
}

void Window::evaluate_javascript(std::string_view script,
                                 std::function<void(std::expected<std::string, std::string>)> done) {
  // With no view left, `done` is answered at once with an error, and WebKit is never called.
  if (!native_->view) {
    if (done) done(std::unexpected("the window is closed"));
    return;
  }
  using Done = std::function<void(std::expected<std::string, std::string>)>;
  // The callback goes on the heap because it must outlive this call; the completion lambda takes
  // ownership of it. It is null when no `done` was given.
  auto* pending = done ? new Done(std::move(done)) : nullptr;
  webkit_web_view_evaluate_javascript(
      native_->view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        GError* raw_error = nullptr;
        auto value = GObjectPtr<JSCValue>::adopt(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &raw_error));
        GErrorPtr error(raw_error);
        // The result and the error are adopted before this early return, so they are freed even
        // when nobody waits for the answer.
        std::unique_ptr<Done> callback(static_cast<Done*>(data));
        if (!callback) return;
        if (!value) {
          (*callback)(std::unexpected(error ? std::string(error.get()->message) : std::string("script failed")));
          return;
        }
        // A result that cannot be turned into JSON is reported as the text "null".
        GCharPtr json(jsc_value_to_json(value.get(), 0));
        (*callback)(std::string(json ? json.get() : "null"));
      },
      pending);
}

void Window::destroy() {
  if (native_->window) gtk_widget_destroy(native_->window);
}

}  // namespace qf::platform
