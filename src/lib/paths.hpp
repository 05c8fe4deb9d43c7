#pragma once
#include <expected>
#include <filesystem>
#include <string>

// The application's per-user folders.
namespace qf::lib::paths {

// $XDG_DATA_HOME (when absolute), else ~/.local/share, followed by "com.quillframe.writer".
// The error text is "unknown path" when neither can be determined.
std::expected<std::filesystem::path, std::string> data_dir();
// The data folder's sub-folder "logs".
std::expected<std::filesystem::path, std::string> log_dir();
// Where the web view keeps local storage and its other website data: the data folder's "webview".
std::expected<std::filesystem::path, std::string> website_data_dir();

inline constexpr const char* log_file_name = "quillframe-writer.log";

// Creates `folder` and its missing parents, mode 0777 before the umask; an existing folder is fine.
std::expected<void, std::string> create_folder(const std::filesystem::path& folder);

}  // namespace qf::lib::paths
