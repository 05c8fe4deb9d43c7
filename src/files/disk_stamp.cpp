#include "files/disk_stamp.hpp"

#include <glib.h>

#include <memory>

#include "files/file_times.hpp"
#include "files/read_script.hpp"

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

std::optional<std::string> content_digest(std::string_view bytes) {
  if (bytes.size() > content_check_limit) return std::nullopt;
  return sha256_hex(bytes);
}

bool stamp_differs(const ExpectedStamp& expected, const DiskStamp& disk,
                   const std::function<std::optional<std::string>()>& disk_digest) {
  if (!expected.modified_ms) return false;
  if (disk.modified_ms != *expected.modified_ms) return true;
  if (expected.size && disk.size != *expected.size) return true;
  if (!expected.sha256 || disk.size > content_check_limit) return false;
  const auto now = disk_digest();
  return now && *now != *expected.sha256;
}

std::optional<std::string> digest_on_disk(const std::filesystem::path& path) {
  auto bytes = read_bounded(path, content_check_limit);
  if (!bytes) return std::nullopt;
  return sha256_hex(*bytes);
}

std::optional<DiskStamp> changed_stamp(const std::filesystem::path& path, const ExpectedStamp& expected) {
  if (!expected.modified_ms) return std::nullopt;
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const DiskStamp disk = stamp_of(st);
  if (!stamp_differs(expected, disk, [&] { return digest_on_disk(path); })) return std::nullopt;
  return disk;
}

}  // namespace qf::files
