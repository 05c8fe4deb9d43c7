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

// The same, answering the system's error number (errno) for callers that tell the reasons apart.
std::expected<void, int> make_folder(const std::filesystem::path& folder);

// The system's description of an error number, e.g. "Permission denied (os error 13)".
std::string os_error(int code);

}  // namespace qf::log
