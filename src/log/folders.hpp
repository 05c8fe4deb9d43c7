#pragma once
#include <expected>
#include <filesystem>
#include <string>

// Folder creation for the log folder; the shell makes the data folder the same way.
namespace qf::log {

// Creates `folder` and its missing parents with mode 0777 (before the umask); an existing
// folder is accepted unchanged. The error is the system's description, e.g.
// "Permission denied (os error 13)".
std::expected<void, std::string> create_folder(const std::filesystem::path& folder);

}  // namespace qf::log
