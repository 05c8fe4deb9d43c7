#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/app_scheme.hpp"
#include "platform/startup_marks.hpp"
#include "platform/window.hpp"

// Our web-view application: the toolkit, its main loop, the web context with the app scheme,
// and the windows. Lives on the main thread; post() and request_exit() may be called from any thread.
namespace qf::platform {

// Raw 8-bit RGBA pixels, rows top to bottom, straight alpha, no padding. Not copied: the pixels
// must outlive the application (constant data of the program).
struct IconPixels {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;
};

struct ApplicationOptions {
  // Where the web view keeps local storage and its other website data across restarts.
  std::filesystem::path website_data_dir;
  // Test builds only: WebKitWebDriver drives the program; windows are created on its request.
  bool automation = false;
  std::string automation_name;  // the application name WebDriver matches as "browserName"
  int version_major = 0, version_minor = 0, version_micro = 0;
  // Test builds, for the start-up benchmark: where the start-up's moments are recorded; none otherwise.
  std::shared_ptr<StartupMarks> marks;
};

class Application {
 public:
  // Initialises the toolkit (an error when there is no display) and creates the web context.
  static std::expected<std::unique_ptr<Application>, std::string> create(const ApplicationOptions& options);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  // The icon of every window that has none of its own.
  void set_default_icon(const IconPixels& icon);
  // Serves the app scheme's GET requests.
  void set_asset_provider(std::shared_ptr<const AssetProvider> provider);
  // Sends every app-scheme request whose path begins with `path_prefix` (e.g. "/__ipc/") to `hook`.
  void set_request_hook(std::string path_prefix, RequestHook hook);

  // Opens a window. Under automation the window is opened when the driver asks for a web view.
  std::expected<void, std::string> open_window(WindowSpec spec, WindowHooks hooks);
  // Called on the main thread for every window once it exists (under automation that is when the
  // driver asks for it), e.g. to put the native menu into its menu-bar slot.
  void set_window_created_handler(std::function<void(Window&)> handler);
  // The open window with this label, or none.
  Window* find_window(std::string_view label);

  // Runs `task` on the main thread, after the current event. Thread-safe.
  void post(std::function<void()> task);
  // Runs `task` on the main thread once `delay` has passed. Thread-safe.
  void post_delayed(std::chrono::milliseconds delay, std::function<void()> task);
  // Ends the main loop; run() then returns `status`. Thread-safe.
  void request_exit(int status);
  // Called on the main thread after the loop ends, before run() returns.
  void set_exit_handler(std::function<void()> handler);

  // Runs the main loop. `on_ready` runs once when the loop starts; an error from it ends the loop
  // and run() returns the error. Otherwise returns the exit status.
  std::expected<int, std::string> run(std::function<std::expected<void, std::string>()> on_ready);

  struct Impl;

 private:
  explicit Application(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace qf::platform
