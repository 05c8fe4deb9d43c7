#pragma once
#include <expected>
#include <string>

#include "config/app_context.hpp"
#include "lib/dispatcher_host.hpp"
#include "platform/application.hpp"

namespace qf::lib {

// The set-up step, run once when the main loop is ready: the set-up hook (data folder, state objects,
// background tasks), then the main window, whose close requests the command host offers to the page.
std::expected<void, std::string> setup(platform::Application& app, const config::AppContext& context,
                                       DispatcherHost& host);

}  // namespace qf::lib
