#include "files/write_atomic.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "files/file_times.hpp"
#include "files/link_target.hpp"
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

mode_t current_umask() {
  // /proc answers without the set-and-restore of umask(2), which would race with other threads.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) != 0) continue;
    try {
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8) & 0777);
    } catch (...) {
      break;
    }
  }
  return 022;
}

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

// The temporary sibling of `target`, created exclusively and 0600; a name already taken (same
// nanosecond) gets a fresh time stamp, and an interrupted open is tried again.
std::expected<std::pair<std::filesystem::path, UniqueFd>, IoError> create_temp(const std::filesystem::path& target) {
  int last_error = EEXIST;
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto temp = temp_path_for(target, static_cast<long>(::getpid()), wall_clock_nanos());
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
    if (fd) return std::pair{std::move(temp), std::move(fd)};
    last_error = errno;
    if (last_error != EEXIST && last_error != EINTR) break;
  }
  return std::unexpected(IoError::system(last_error));
}

enum class FlushOrder { BeforeRename, AfterRename };

std::expected<void, IoError> write_with(const std::filesystem::path& path, Privacy privacy, const WriteOps& ops,
                                        std::uint64_t* written_ms, const Fill& fill,
                                        FlushOrder order = FlushOrder::BeforeRename);

}  // namespace

std::expected<void, IoError> write_atomic(const std::filesystem::path& path, std::string_view bytes,
                                          Privacy privacy, const WriteOps& ops, std::uint64_t* written_ms) {
  return write_with(path, privacy, ops, written_ms,
                    [&](int fd) { return write_all(fd, bytes.data(), bytes.size(), ops); });
}

std::expected<void, IoError> write_then_flush(const std::filesystem::path& path, std::string_view bytes,
                                              Privacy privacy, const WriteOps& ops) {
  return write_then_flush(path, [&](const PutBytes& put) { return put(bytes); }, privacy, ops);
}

std::expected<void, IoError> write_then_flush(const std::filesystem::path& path, const ProduceBytes& produce,
                                              Privacy privacy, const WriteOps& ops) {
  return write_with(
      path, privacy, ops, nullptr,
      [&](int fd) { return produce([&](std::string_view b) { return write_all(fd, b.data(), b.size(), ops); }); },
      FlushOrder::AfterRename);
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

std::expected<void, IoError> write_with(const std::filesystem::path& named, Privacy privacy, const WriteOps& ops,
                                        std::uint64_t* written_ms, const Fill& fill, FlushOrder order) {
  // A script is written where the writer keeps it: through its symbolic links, so the link stays a link
  // and its target gets the text. The program's private data is never written through a link.
  std::filesystem::path path = named;
  if (privacy == Privacy::Normal) {
    auto resolved = link_target(named);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    path = std::move(*resolved);
  }
  struct stat target{};
  const bool exists = ::stat(path.c_str(), &target) == 0;
  const mode_t final_mode = exists && privacy != Privacy::AlwaysPrivate ? target.st_mode & 07777
                            : privacy == Privacy::Normal                 ? 0666 & ~current_umask()
                                                                         : 0600;

  auto temp = create_temp(path);
  if (!temp) return std::unexpected(std::move(temp.error()));
  auto& [temp_path, fd] = *temp;

  // From here on a failure closes the file if it is open and removes the temporary path.
  auto fail = [&](IoError error) -> std::unexpected<IoError> {
    fd.reset();
    (void)::unlink(temp_path.c_str());
    return std::unexpected(std::move(error));
  };

  if (auto filled = fill(fd.get()); !filled) return fail(filled.error());
  // The final permissions only once the content is complete (a write also clears set-id bits).
  if (final_mode != 0600 && ::fchmod(fd.get(), final_mode) != 0) return fail(IoError::system(errno));

  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  if (order == FlushOrder::AfterRename) {
    if (ops.rename(temp_path.c_str(), path.c_str()) != 0) return fail(IoError::system(errno));
    // The content is in place: a flush or close that fails now is reported, and nothing is removed.
    const bool flushed = ops.fsync(fd.get()) == 0;
    const int flush_error = errno;
    const bool closed = ops.close(fd.release()) == 0 || errno == EINTR;
    const int close_error = errno;
    if (!flushed) return std::unexpected(IoError::system(flush_error));
    if (!closed) return std::unexpected(IoError::system(close_error));
    flush_folder(folder);
    return {};
  }

  if (ops.fsync(fd.get()) != 0) return fail(IoError::system(errno));
  if (written_ms) {
    struct stat written{};
    *written_ms = ::fstat(fd.get(), &written) == 0 ? modified_ms(written) : 0;
  }
  // close: the descriptor is gone whatever it answers (a retry could close someone else's). An
  // error can mean lost data (e.g. on a network file system), so it fails the write; an
  // interruption cannot, the data being flushed already.
  if (ops.close(fd.release()) != 0 && errno != EINTR) return fail(IoError::system(errno));

  if (ops.rename(temp_path.c_str(), path.c_str()) != 0) return fail(IoError::system(errno));

  flush_folder(folder);
  return {};
}

}  // namespace

std::expected<std::filesystem::path, IoError> publish_new(const std::filesystem::path& folder,
                                                          const std::function<std::string(int)>& name_at, int count,
                                                          std::string_view bytes, Privacy privacy,
                                                          const IoError& exhausted, std::uint64_t* written_ms) {
  if (count < 1) return std::unexpected(exhausted);
  auto temp = create_temp(folder / name_at(1));
  if (!temp) return std::unexpected(std::move(temp.error()));
  auto& [temp_path, fd] = *temp;
  bool temp_left = true;
  auto fail = [&](IoError error) -> std::unexpected<IoError> {
    fd.reset();
    if (temp_left) (void)::unlink(temp_path.c_str());
    return std::unexpected(std::move(error));
  };

  if (auto written = write_all(fd.get(), bytes.data(), bytes.size(), system_write_ops); !written)
    return fail(written.error());
  if (privacy == Privacy::Normal && ::fchmod(fd.get(), 0666 & ~current_umask()) != 0)
    return fail(IoError::system(errno));
  if (::fsync(fd.get()) != 0) return fail(IoError::system(errno));
  if (written_ms) {
    struct stat written{};
    *written_ms = ::fstat(fd.get(), &written) == 0 ? modified_ms(written) : 0;
  }
  if (::close(fd.release()) != 0 && errno != EINTR) return fail(IoError::system(errno));

  // The name is claimed only now, by an exclusive link of the whole text: the first free one wins.
  for (int n = 1; n <= count; ++n) {
    const std::filesystem::path candidate = folder / name_at(n);
    if (::link(temp_path.c_str(), candidate.c_str()) == 0) {
      (void)::unlink(temp_path.c_str());
      flush_folder(folder);
      return candidate;
    }
    int error = errno;
    if (error == EPERM || error == EOPNOTSUPP || error == ENOTSUP || error == EMLINK) {
      // A file system without hard links: an exclusive rename claims the name the same way.
      if (::renameat2(AT_FDCWD, temp_path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) {
        temp_left = false;
        flush_folder(folder);
        return candidate;
      }
      error = errno;
    }
    if (error == EEXIST) continue;
    return fail(IoError::system(error));
  }
  return fail(exhausted);
}

}  // namespace qf::files
