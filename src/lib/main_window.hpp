#pragma once
#include <expected>
#include <functional>
#include <string>

#include "config/app_config.hpp"
#include "platform/application.hpp"

namespace qf::lib {

// Opens the window labelled "main" from the configuration, with the navigation guard and the
// refusal of new windows. `close_requested` (optional) decides whether a request to close the
// window closes it. Errors: "window not found", or the platform's error.
std::expected<void, std::string> open_main_window(platform::Application& app, const config::AppConfig& config,
                                                  std::function<bool()> close_requested = {});

}  // namespace qf::lib
