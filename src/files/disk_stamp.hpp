#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What a script file looked like on disk when the program last read or wrote it, and the comparison
// that tells a change made by another program. The time alone cannot: `cp -p`, `rsync -t` and
// `touch -r` put the old time back on new content.
namespace qf::files {

// Files up to this size are also compared by content when time and size both match: reading and
// hashing them costs about as much as a save's own write or less, so it is cheap on every save and
// every focus of the window. A larger file is told by its time and size alone.
inline constexpr std::uint64_t content_check_limit = 2 * 1024 * 1024;

struct DiskStamp {
  std::uint64_t modified_ms = 0;
  std::uint64_t size = 0;
  // SHA-256 of the file's bytes (lower-case hex) when it is at most content_check_limit long.
  std::optional<std::string> sha256;
};

// Time and size of the metadata (no digest).
DiskStamp stamp_of(const struct stat& st) noexcept;

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// The digest kept in a stamp: the SHA-256 of bytes at most content_check_limit long, else none.
std::optional<std::string> content_digest(std::string_view bytes);

// What the page recorded of the file; a part it does not send is not compared (a page or a recovery
// copy from before sizes were recorded still gets the time check).
struct ExpectedStamp {
  std::optional<std::uint64_t> modified_ms;
  std::optional<std::uint64_t> size;
  std::optional<std::string> sha256;
};

// True when the file on disk is not the one recorded: another time, another size, or (both equal, a
// digest recorded) other content. Nothing expected (no time) is never a change. `disk_digest` is asked
// only for that last comparison; when it cannot tell (unreadable, grown too large) it answers none and
// the file counts as unchanged, as an unreadable time does.
bool stamp_differs(const ExpectedStamp& expected, const DiskStamp& disk,
                   const std::function<std::optional<std::string>()>& disk_digest);

// The digest of the file's bytes now (read through the bounded reader), or none when it cannot be read
// or is larger than content_check_limit.
std::optional<std::string> digest_on_disk(const std::filesystem::path& path);

// The file's stamp now, compared with the record: the disk's stamp when it differs, else none (also when
// the metadata cannot be read).
std::optional<DiskStamp> changed_stamp(const std::filesystem::path& path, const ExpectedStamp& expected);

}  // namespace qf::files
