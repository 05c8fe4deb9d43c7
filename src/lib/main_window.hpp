#pragma once
#include <expected>
#include <string>

#include "config/app_config.hpp"
#include "platform/application.hpp"

namespace qf::lib {

// Opens the window labelled "main" from the configuration, with the navigation guard and the
// refusal of new windows. Errors: "window not found", or the platform's error.
// `created` is told once the window and its web view exist.
std::expected<void, std::string> open_main_window(platform::Application& app, const config::AppConfig& config,
                                                  std::function<void(platform::Window&)> created = {});

}  // namespace qf::lib
