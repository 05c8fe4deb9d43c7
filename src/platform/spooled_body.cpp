/*
 * Keeps bytes sent to the program in a temporary file that has no name, so the file disappears
 * once its last descriptor closes. create opens the file and shares its descriptor among copies of
 * the body; append writes at the end recorded in size_, and of does both for bytes already at
 * hand.
 */
#include "platform/spooled_body.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace qf::platform {
namespace {

// Reads errno, so it must run right after the failing call.
std::string failure(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

// An unnamed file 0600 in the temporary folder; a named one removed at once where unnamed files are not
// supported.
int open_unnamed(const std::filesystem::path& folder) {
  // O_TMPFILE needs kernel and filesystem support; only the errors that signal its absence fall
  // back to a named file, and any other failure is returned as it is.
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != ENOENT)) return fd;
  std::string name = (folder / "quillframe-body-XXXXXX").string();
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  // Unlinked at once, so the file has no name left, as with O_TMPFILE.
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

}  // namespace

std::expected<SpooledBody, std::string> SpooledBody::create() {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  // Without a usable temporary folder, /tmp is tried.
  if (ec) folder = "/tmp";
  const int fd = open_unnamed(folder);
  if (fd < 0) return std::unexpected(failure("cannot keep the data sent"));
  SpooledBody body;
  // The last copy of the body to go closes the descriptor.
  body.file_ = std::shared_ptr<const int>(new int(fd), [](const int* p) {
    ::close(*p);
    delete p;
  });
  return body;
}

std::expected<SpooledBody, std::string> SpooledBody::of(std::string_view bytes) {
  auto body = create();
  if (!body) return body;
  if (auto appended = body->append({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}); !appended)
    return std::unexpected(appended.error());
  return body;
}

std::expected<void, std::string> SpooledBody::append(std::span<const std::uint8_t> bytes) {
  if (!file_) return std::unexpected(std::string("no file to keep the data sent in"));
  while (!bytes.empty()) {
    // Writing at size_ puts each chunk after the last; a short write loops on the rest, and an
    // interrupted one is retried.
    const ssize_t n = ::pwrite(*file_, bytes.data(), bytes.size(), static_cast<off_t>(size_));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(failure("cannot keep the data sent"));
    }
    size_ += static_cast<std::uint64_t>(n);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace qf::platform
