#pragma once
#include <expected>
#include <string>

#include "config/app_context.hpp"
#include "platform/application.hpp"

namespace qf::lib {

// The set-up step, run once when the main loop is ready: creates the application data folder
// and opens the main window. Later steps (state objects, background tasks) go here, in order,
// before the window opens.
std::expected<void, std::string> setup(platform::Application& app, const config::AppContext& context);

}  // namespace qf::lib
