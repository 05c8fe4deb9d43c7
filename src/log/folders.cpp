/*
 * Creates folders one path prefix at a time with mkdir, and checks afterwards that the result is a
 * folder, reporting failures as the system's error number or its text.
 */
#include "log/folders.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace qf::log {
std::string os_error(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

std::expected<void, int> make_folder(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    // Each prefix is made in turn, so /a/b tries "/", "/a" and "/a/b"; prefixes that already exist
    // fail with EEXIST and are passed over.
    if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return std::unexpected(errno);
  }
  struct stat info {};
  // mkdir also answers EEXIST when a file holds the final name, so only stat tells a folder from a
  // file there.
  if (::stat(folder.c_str(), &info) != 0) return std::unexpected(errno);
  if (!S_ISDIR(info.st_mode)) return std::unexpected(ENOTDIR);
  return {};
}

std::expected<void, std::string> create_folder(const std::filesystem::path& folder) {
  if (auto made = make_folder(folder); !made) return std::unexpected(os_error(made.error()));
  return {};
}

}  // namespace qf::log
