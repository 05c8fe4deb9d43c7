/*
 * Opens the configured main window with hooks that keep it on the application's own pages.
 * Navigation goes through the navigation module's refusal check, and each refused navigation or
 * new-window request leaves a warning naming only the scheme and host.
 */
#include "lib/main_window.hpp"

#include <cmath>

#include "log/log.hpp"
#include "lib/navigation.hpp"
#include "platform/app_scheme.hpp"

namespace qf::lib {
namespace {

// Navigation is allowed exactly when refusal returns nothing; the logged text is refusal's
// description, never the full address.
bool allow_navigation(std::string_view address) {
  const auto refused = navigation::refusal(address);
  // The enabled check skips building the message when warnings are filtered out.
  if (refused && log::enabled(log::Level::Warn)) {
    log::warn(log::lib_target, "refused to navigate the window to " + *refused);
  }
  return !refused;
}

void refuse_new_window(std::string_view address) {
  if (log::enabled(log::Level::Warn)) {
    log::warn(log::lib_target, "refused to open a new window for " + navigation::describe_address(address));
  }
}

}  // namespace

std::expected<void, std::string> open_main_window(platform::Application& app, const config::AppConfig& config,
                                                  std::function<bool()> close_requested) {
  const config::WindowConfig* window = config::find_window(config, "main");
  if (!window) return std::unexpected("window not found");
  // Sizes are rounded to the nearest integer, halves away from zero, so 799.5 becomes 800; the
  // page is loaded from the app origin.
  platform::WindowSpec spec{
      .label = window->label,
      .title = window->title,
      .width = static_cast<int>(std::lround(window->width)),
      .height = static_cast<int>(std::lround(window->height)),
      .min_width = static_cast<int>(std::lround(window->min_width)),
      .min_height = static_cast<int>(std::lround(window->min_height)),
      .url = std::string(platform::app_origin) + "/" + window->page,
  };
  platform::WindowHooks hooks{
      .allow_navigation = allow_navigation,
      .new_window_refused = refuse_new_window,
      .close_requested = std::move(close_requested),
  };
  return app.open_window(std::move(spec), std::move(hooks));
}

}  // namespace qf::lib
