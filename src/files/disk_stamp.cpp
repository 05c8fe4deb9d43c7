#include "files/disk_stamp.hpp"

#include <glib.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>
#include <vector>

#include "files/file_times.hpp"
#include "files/unique_fd.hpp"

namespace qf::files {

DiskStamp stamp_of(const struct stat& st) noexcept {
  DiskStamp stamp;
  stamp.modified_ms = modified_ms(st);
  stamp.size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
  return stamp;
}

std::string sha256_hex(std::string_view bytes) {
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sum(g_checksum_new(G_CHECKSUM_SHA256), &g_checksum_free);
  // GLib takes a signed length: feed very large texts in parts.
  constexpr std::size_t part = 1 << 30;
  for (std::size_t at = 0; at < bytes.size(); at += part) {
    const std::string_view piece = bytes.substr(at, part);
    g_checksum_update(sum.get(), reinterpret_cast<const guchar*>(piece.data()), static_cast<gssize>(piece.size()));
  }
  return g_checksum_get_string(sum.get());
}

std::optional<std::string> content_digest(std::string_view bytes) { return sha256_hex(bytes); }

bool stamp_differs(const ExpectedStamp& expected, const DiskStamp& disk,
                   const std::function<std::optional<std::string>()>& disk_digest, std::uint64_t content_limit) {
  if (!expected.modified_ms) return false;
  if (disk.modified_ms != *expected.modified_ms) return true;
  if (expected.size && disk.size != *expected.size) return true;
  if (!expected.sha256 || disk.size > content_limit) return false;
  const auto now = disk_digest();
  return now && *now != *expected.sha256;
}

std::optional<std::string> digest_on_disk(const std::filesystem::path& path, std::uint64_t limit) {
  // O_NONBLOCK: a path that became a FIFO cannot hold the open up; fstat then refuses it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return std::nullopt;
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > limit) return std::nullopt;
  std::unique_ptr<GChecksum, decltype(&g_checksum_free)> sum(g_checksum_new(G_CHECKSUM_SHA256), &g_checksum_free);
  std::vector<unsigned char> piece(1 << 20);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd.get(), piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > limit) return std::nullopt;  // grew while read: not the file that was measured
    g_checksum_update(sum.get(), piece.data(), n);
  }
  return std::string(g_checksum_get_string(sum.get()));
}

std::optional<DiskStamp> changed_stamp(const std::filesystem::path& path, const ExpectedStamp& expected) {
  if (!expected.modified_ms) return std::nullopt;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const DiskStamp disk = stamp_of(st);
  // Time and size match: the content decides, whatever the size (another program may have rewritten a
  // large script at the same length and put the old time back). The sizes are equal here, so the read
  // is bounded by the size the page recorded.
  const auto differs = stamp_differs(
      expected, disk, [&] { return digest_on_disk(path, disk.size); }, std::numeric_limits<std::uint64_t>::max());
  if (!differs) return std::nullopt;
  return disk;
}

}  // namespace qf::files
