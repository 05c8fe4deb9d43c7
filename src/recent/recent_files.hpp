#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "files/io_error.hpp"

namespace qf::recent {

inline constexpr std::size_t recent_limit = 10;

// The recently used scripts, newest first, at most ten after a touch, no two equal.
class RecentFiles {
 public:
  RecentFiles() = default;
  explicit RecentFiles(std::vector<std::filesystem::path> paths) : paths_(std::move(paths)) {}

  // The list in "recent-files.json"; a missing, unreadable or malformed file is an empty list.
  // Taken as it is (not cut or deduplicated until the next touch).
  static RecentFiles load(const std::filesystem::path& file);

  // Makes the path the newest entry: equal entries removed, then cut to ten.
  void touch(const std::filesystem::path& path);

  // Writes the list atomically; a path that is not UTF-8 cannot be written (invalid data).
  std::expected<void, files::IoError> save(const std::filesystem::path& file) const;

  // {"paths": [...]} pretty-printed with two spaces, no line end after the closing brace.
  std::expected<std::string, files::IoError> serialise() const;

  const std::vector<std::filesystem::path>& paths() const { return paths_; }

 private:
  std::vector<std::filesystem::path> paths_;
};

}  // namespace qf::recent
