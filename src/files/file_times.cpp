/*
 * Reads a file's modification time as whole milliseconds since the epoch, from given metadata or
 * by a stat of a path.
 */
#include "files/file_times.hpp"

namespace qf::files {

std::uint64_t modified_ms(const struct stat& st) noexcept {
  if (st.st_mtim.tv_sec < 0) return 0;
  // For example, tv_sec 2 and tv_nsec 999999999 give 2999.
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 +
         static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 1'000'000;
}

std::optional<std::uint64_t> modified_ms(const std::filesystem::path& path) noexcept {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return modified_ms(st);
}

}  // namespace qf::files
