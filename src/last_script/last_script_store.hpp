#pragma once
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "files/io_error.hpp"

// The last-script record: which script was open, so that the next start reopens it.
namespace qf::last_script {

// The path of "last-script.json", fixed for the run. Building it touches no file.
struct LastScriptStore {
  std::filesystem::path file;
};

// The remembered path as stored; none when the file cannot be read or parsed, or the path is
// null, empty or only white space.
std::optional<std::filesystem::path> read(const std::filesystem::path& file);

// Writes {"path": path or null} as compact JSON through the atomic write.
std::expected<void, files::IoError> write(const std::filesystem::path& file, const std::optional<std::string>& path);

}  // namespace qf::last_script
