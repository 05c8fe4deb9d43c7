#include "files/read_script.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/file_times.hpp"
#include "files/unique_fd.hpp"
#include "text/utf8.hpp"

namespace qf::files {
namespace {

std::unexpected<IoError> not_regular() {
  return std::unexpected(IoError::program(ErrorKind::InvalidInput, "not a regular file"));
}

// Refuses anything but a regular file of at most the limit, from metadata alone.
std::expected<void, IoError> check_metadata(const struct stat& st, std::uint64_t limit) {
  if (S_ISDIR(st.st_mode)) return std::unexpected(IoError::system(EISDIR));
  if (!S_ISREG(st.st_mode)) return not_regular();
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > limit)
    return std::unexpected(IoError::not_a_script(NotAScript::TooLarge));
  return {};
}

}  // namespace

std::expected<UniqueFd, IoError> open_regular(const std::filesystem::path& path, std::uint64_t limit) {
  // Checked before opening, so that opening a device or a FIFO never happens.
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::unexpected(IoError::system(errno));
  if (auto ok = check_metadata(st, limit); !ok) return std::unexpected(ok.error());

  // O_NONBLOCK: should the path have turned into a FIFO since the check, opening it cannot hang.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return std::unexpected(IoError::system(errno));
  // The descriptor is what gets read: check what it really is.
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(IoError::system(errno));
  if (auto ok = check_metadata(st, limit); !ok) return std::unexpected(ok.error());
  return fd;
}

std::expected<std::string, IoError> read_opened(const UniqueFd& fd, std::uint64_t limit, DiskStamp* stamp) {
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(IoError::system(errno));
  if (auto ok = check_metadata(st, limit); !ok) return std::unexpected(ok.error());
  if (stamp) *stamp = stamp_of(st);

  // Read at most limit + 1 bytes: a file that grew past the limit since fstat is still refused.
  const std::size_t cap = static_cast<std::size_t>(limit) + 1;
  std::string bytes;
  std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;  // one more to see the end
  if (capacity > cap) capacity = cap;
  bytes.resize(capacity);
  std::size_t total = 0;
  for (;;) {
    if (total == bytes.size()) {
      if (bytes.size() >= cap) break;
      bytes.resize(std::min(cap, bytes.size() * 2));
    }
    // pread: a descriptor kept and read again starts at the file's start every time.
    const ssize_t n = ::pread(fd.get(), bytes.data() + total, bytes.size() - total, static_cast<off_t>(total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::system(errno));
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  if (total > limit) return std::unexpected(IoError::not_a_script(NotAScript::TooLarge));
  bytes.resize(total);
  if (stamp) stamp->sha256 = content_digest(bytes);
  return bytes;
}

std::expected<std::string, IoError> read_bounded(const std::filesystem::path& path, std::uint64_t limit,
                                                 DiskStamp* stamp) {
  auto fd = open_regular(path, limit);
  if (!fd) return std::unexpected(fd.error());
  return read_opened(*fd, limit, stamp);
}

std::expected<std::string, IoError> read_script(const std::filesystem::path& path, DiskStamp* stamp) {
  auto read = read_bounded(path, script_size_limit, stamp);
  if (!read) return read;
  std::string& bytes = *read;
  std::string_view text(bytes);
  const bool bom = text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF";
  if (bom) text.remove_prefix(3);
  if (!text::is_valid_utf8(text)) return std::unexpected(IoError::not_a_script(NotAScript::NotText));
  if (bom) bytes.erase(0, 3);
  return read;
}

std::expected<std::string, IoError> read_text(const std::filesystem::path& path) {
  auto read = read_bounded(path, script_size_limit);
  if (read && !text::is_valid_utf8(*read)) return std::unexpected(IoError::not_a_script(NotAScript::NotText));
  return read;
}

}  // namespace qf::files
