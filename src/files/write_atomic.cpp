#include "files/write_atomic.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "files/file_times.hpp"
#include "files/unique_fd.hpp"
#include "text/utf8.hpp"

namespace qf::files {

const WriteOps system_write_ops{
    .write = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
    .fsync = [](int fd) { return ::fsync(fd); },
    .close = [](int fd) { return ::close(fd); },
    .rename = [](const char* from, const char* to) { return ::rename(from, to); },
};

namespace {

std::uint64_t wall_clock_nanos() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
}

void flush_folder(const std::filesystem::path& folder) {
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) (void)::fsync(dir.get());  // the new content is already in place: nothing to report
}

}  // namespace

std::filesystem::path temp_path_for(const std::filesystem::path& target, long pid, std::uint64_t nanos) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string name = target.filename().native();
  if (name.empty() || !text::is_valid_utf8(name)) name = "script";
  const std::string suffix = "." + std::to_string(pid) + "." + std::to_string(nanos) + ".tmp";
  const std::size_t room = file_name_limit - 1 - suffix.size();
  name = std::string(text::utf8_prefix(name, room));
  return folder / ("." + name + suffix);
}

std::expected<void, IoError> write_atomic(const std::filesystem::path& path, std::string_view bytes,
                                          Privacy privacy) {
  return write_atomic(path, bytes, privacy, system_write_ops);
}

namespace {

// Writes all of `data` to the descriptor.
std::expected<void, IoError> write_all(int fd, const char* data, std::size_t left, const WriteOps& ops) {
  while (left > 0) {
    const std::size_t chunk = std::min<std::size_t>(left, std::size_t{1} << 30);
    const ssize_t written = ops.write(fd, data, chunk);
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::system(errno));
    }
    if (written == 0) return std::unexpected(IoError::program(ErrorKind::WriteZero, "failed to write whole buffer"));
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return {};
}

using Fill = std::function<std::expected<void, IoError>(int fd)>;

std::expected<void, IoError> write_with(const std::filesystem::path& path, Privacy privacy, const WriteOps& ops,
                                        std::uint64_t* written_ms, const Fill& fill);

}  // namespace

std::expected<void, IoError> write_atomic(const std::filesystem::path& path, std::string_view bytes,
                                          Privacy privacy, const WriteOps& ops, std::uint64_t* written_ms) {
  return write_with(path, privacy, ops, written_ms,
                    [&](int fd) { return write_all(fd, bytes.data(), bytes.size(), ops); });
}

std::expected<void, IoError> write_atomic(const std::filesystem::path& path, FileBytes bytes, Privacy privacy) {
  const WriteOps& ops = system_write_ops;
  return write_with(path, privacy, ops, nullptr, [&](int fd) -> std::expected<void, IoError> {
    std::vector<char> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size, 1u << 20)));
    std::uint64_t done = 0;
    while (done < bytes.size) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size - done, chunk.size()));
      const ssize_t n = ::pread(bytes.fd, chunk.data(), want, static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(IoError::system(errno));
      if (n == 0) return std::unexpected(IoError::program(ErrorKind::InvalidData, "the data to write ended early"));
      if (auto written = write_all(fd, chunk.data(), static_cast<std::size_t>(n), ops); !written) return written;
      done += static_cast<std::uint64_t>(n);
    }
    return {};
  });
}

namespace {

std::expected<void, IoError> write_with(const std::filesystem::path& path, Privacy privacy, const WriteOps& ops,
                                        std::uint64_t* written_ms, const Fill& fill) {
  struct stat target{};
  const bool exists = ::stat(path.c_str(), &target) == 0;
  const mode_t create_mode = exists || privacy == Privacy::Private ? 0600 : 0666;

  // Exclusive creation; a name already taken (same nanosecond) gets a fresh time stamp, and an
  // interrupted open is tried again.
  std::filesystem::path temp;
  UniqueFd fd;
  int last_error = EEXIST;
  for (int attempt = 0; attempt < 8 && !fd; ++attempt) {
    temp = temp_path_for(path, static_cast<long>(::getpid()), wall_clock_nanos());
    fd = UniqueFd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, create_mode));
    if (fd) break;
    last_error = errno;
    if (last_error != EEXIST && last_error != EINTR) return std::unexpected(IoError::system(last_error));
  }
  if (!fd) return std::unexpected(IoError::system(last_error));

  // From here on a failure closes the file if it is open and removes the temporary path.
  auto fail = [&](IoError error) -> std::unexpected<IoError> {
    fd.reset();
    (void)::unlink(temp.c_str());
    return std::unexpected(std::move(error));
  };

  if (exists && ::fchmod(fd.get(), target.st_mode & 07777) != 0) return fail(IoError::system(errno));

  if (auto filled = fill(fd.get()); !filled) return fail(filled.error());

  if (ops.fsync(fd.get()) != 0) return fail(IoError::system(errno));
  if (written_ms) {
    struct stat written{};
    *written_ms = ::fstat(fd.get(), &written) == 0 ? modified_ms(written) : 0;
  }
  // close: the descriptor is gone whatever it answers (a retry could close someone else's). An
  // error can mean lost data (e.g. on a network file system), so it fails the write; an
  // interruption cannot, the data being flushed already.
  if (ops.close(fd.release()) != 0 && errno != EINTR) return fail(IoError::system(errno));

  if (ops.rename(temp.c_str(), path.c_str()) != 0) return fail(IoError::system(errno));

  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  flush_folder(folder);
  return {};
}

}  // namespace

}  // namespace qf::files
