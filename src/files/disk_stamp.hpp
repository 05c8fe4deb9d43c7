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

// A save compares the content of a file of any size when time and size both match: it runs on a worker
// and writes the whole text anyway, so reading it once more costs about as much as the save itself. The
// check on every focus of the window reads only files up to this size, which it reads in the time a focus
// allows; a larger file is told there by its time and size alone (the next save still compares it).
inline constexpr std::uint64_t content_check_limit = 2 * 1024 * 1024;

struct DiskStamp {
  std::uint64_t modified_ms = 0;
  std::uint64_t size = 0;
  // SHA-256 of the file's bytes (lower-case hex).
  std::optional<std::string> sha256;
};

// Time and size of the metadata (no digest).
DiskStamp stamp_of(const struct stat& st) noexcept;

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// The digest kept in a stamp: the SHA-256 of the bytes, whatever their size.
std::optional<std::string> content_digest(std::string_view bytes);

// What the page recorded of the file; a part it does not send is not compared (a page or a recovery
// copy from before sizes were recorded still gets the time check).
struct ExpectedStamp {
  std::optional<std::uint64_t> modified_ms;
  std::optional<std::uint64_t> size;
  std::optional<std::string> sha256;
};

// True when the file on disk is not the one recorded: another time, another size, or (both equal, a
// digest recorded, the file at most `content_limit` long) other content. Nothing expected (no time) is
// never a change. `disk_digest` is asked only for that last comparison; when it cannot tell (unreadable,
// grown meanwhile) it answers none and the file counts as unchanged, as an unreadable time does.
bool stamp_differs(const ExpectedStamp& expected, const DiskStamp& disk,
                   const std::function<std::optional<std::string>()>& disk_digest,
                   std::uint64_t content_limit = content_check_limit);

// The digest of the file's bytes now, read in pieces (never the whole file in memory), or none when it
// cannot be read, is not a regular file or is longer than `limit`.
std::optional<std::string> digest_on_disk(const std::filesystem::path& path,
                                          std::uint64_t limit = content_check_limit);

// The file's stamp now, compared with the record by time, size and content whatever its size (the check
// a save makes, on a worker): the disk's stamp when it differs, else none (also when the metadata cannot
// be read).
std::optional<DiskStamp> changed_stamp(const std::filesystem::path& path, const ExpectedStamp& expected);

}  // namespace qf::files
