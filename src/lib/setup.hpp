#pragma once
#include <expected>
#include <filesystem>
#include <string>

#include "commands/state.hpp"
#include "config/app_context.hpp"
#include "lib/page_host.hpp"
#include "platform/application.hpp"

namespace qf::lib {

// The set-up step, run once when the main loop is ready: the set-up hook (data folder, state objects),
// then the main window, whose close requests the page host offers to the page.
std::expected<void, std::string> setup(platform::Application& app, const config::AppContext& context,
                                       StateRegistry& states, const std::filesystem::path& data_dir,
                                       PageHost& host);

}  // namespace qf::lib
