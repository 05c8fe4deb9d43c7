#pragma once
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// One top-level window hosting one web view. Created by the Application; every call here must be
// made on the main thread (post to it with Application::post from elsewhere).
namespace qf::platform {

struct WindowSpec {
  std::string label;  // e.g. "main"
  std::string title;
  int width = 800;  // initial inner size, logical pixels
  int height = 600;
  int min_width = 0;  // the window cannot be made smaller
  int min_height = 0;
  std::string url;  // the first page, e.g. "quillframe://localhost/index.html"
};

struct WindowHooks {
  // Asked before the web view loads another page (top-level navigations); no hook allows all.
  std::function<bool(std::string_view url)> allow_navigation;
  // Told about every refused request for a new window (each one is refused).
  std::function<void(std::string_view url)> new_window_refused;
  // Asked when the writer (or the window system) asks the window to close; false keeps it open.
  std::function<bool()> close_requested;
};

class Window {
 public:
  struct Native;  // the GTK/WebKit objects; see gtk_window_parts.hpp (platform only)
  explicit Window(std::unique_ptr<Native> native);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  const std::string& label() const noexcept;
  void set_title(std::string_view title);
  // Runs `script` in the page's main frame. `done` (optional) gets the result as JSON text, or
  // the script's exception message.
  void evaluate_javascript(std::string_view script,
                           std::function<void(std::expected<std::string, std::string>)> done = {});
  // Destroys the window at once, without asking `close_requested`.
  void destroy();

  Native& native() noexcept { return *native_; }

 private:
  std::unique_ptr<Native> native_;
};

}  // namespace qf::platform
