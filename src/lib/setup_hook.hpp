#pragma once
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "commands/state.hpp"

// The set-up hook: runs once on the main thread when the run loop is ready, before any window exists.
// Makes the data folder, registers the seven state objects in order, then opens the main window.
namespace qf {

using OpenMainWindow = std::function<std::expected<void, std::string>()>;

// data_dir: the application data folder (empty when it could not be determined).
// The error is the text after "Failed to setup app: error encountered during setup hook: ".
std::expected<void, std::string> run_setup_hook(StateRegistry& states, const std::filesystem::path& data_dir,
                                                const OpenMainWindow& open_main_window);

}  // namespace qf
