#include "files/link_target.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace qf::files {

std::expected<std::filesystem::path, IoError> link_target(const std::filesystem::path& path) {
  std::filesystem::path at = path;
  for (int hop = 0; hop <= link_hops_limit; ++hop) {
    struct stat st{};
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno == ENOENT) return at;  // nothing there (yet): a write creates it here
      return std::unexpected(IoError::system(errno));
    }
    if (!S_ISLNK(st.st_mode)) return at;
    if (hop == link_hops_limit) break;
    // The target's length is only a hint (0 on some file systems): grow until it fits.
    std::string target(st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1 : 256, '\0');
    for (;;) {
      const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
      if (n < 0) return std::unexpected(IoError::system(errno));
      if (static_cast<std::size_t>(n) < target.size()) {
        target.resize(static_cast<std::size_t>(n));
        break;
      }
      if (target.size() > 65536) return std::unexpected(IoError::system(ENAMETOOLONG));
      target.resize(target.size() * 2);
    }
    const std::filesystem::path next(target);
    at = next.is_absolute() ? next : at.parent_path() / next;
  }
  return std::unexpected(IoError::system(ELOOP));
}

}  // namespace qf::files
