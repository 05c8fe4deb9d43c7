#include "lib/main_window.hpp"

#include <cmath>

#include "lib/log.hpp"
#include "lib/navigation.hpp"
#include "platform/app_scheme.hpp"
#include "platform/url.hpp"

namespace qf::lib {
namespace {

// What a refusal shows of an address: its scheme and host only, never the rest (it may carry
// private paths or tokens).
std::string describe(std::string_view address) {
  auto url = platform::parse_url(address);
  return url ? navigation::describe_refused(*url) : std::string("(unreadable address)");
}

bool allow_navigation(std::string_view address) {
  auto url = platform::parse_url(address);
  // The main window's guard holds no current origin.
  const bool allowed = url && navigation::may_navigate(*url, std::nullopt);
  if (!allowed && log::enabled(log::Level::Warn)) {
    log::warn(log::lib_target, "refused to navigate the window to " + describe(address));
  }
  return allowed;
}

void refuse_new_window(std::string_view address) {
  if (log::enabled(log::Level::Warn)) {
    log::warn(log::lib_target, "refused to open a new window for " + describe(address));
  }
}

}  // namespace

std::expected<void, std::string> open_main_window(platform::Application& app, const config::AppConfig& config,
                                                  std::function<void(platform::Window&)> created) {
  const config::WindowConfig* window = config::find_window(config, "main");
  if (!window) return std::unexpected("window not found");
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
      .close_requested = {},
      .created = std::move(created),
  };
  return app.open_window(std::move(spec), std::move(hooks));
}

}  // namespace qf::lib
