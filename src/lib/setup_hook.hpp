#pragma once
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "lib/state.hpp"
#include "platform/worker_runtime.hpp"

// The set-up hook: runs once on the main thread when the run loop is ready, before any window exists.
// Makes the data folder, registers the seven state objects in order, starts the owed-revocation task
// (never awaited), then opens the main window.
namespace qf {

// The three states of script files (recent files, recovery copy, last script), registered first and in
// that order. Defined by the files module (state_files.cpp).
void register_file_states(StateRegistry& states, const std::filesystem::path& data_dir);

using OpenMainWindow = std::function<std::expected<void, std::string>()>;

// data_dir: the application data folder (empty when it could not be determined).
// The error is the text after "Failed to setup app: error encountered during setup hook: ".
std::expected<void, std::string> run_setup_hook(StateRegistry& states, platform::WorkerPool& workers,
                                                const std::filesystem::path& data_dir,
                                                const OpenMainWindow& open_main_window);

}  // namespace qf
