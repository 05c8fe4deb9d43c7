/*
 * Writes log lines to stderr and, after install has opened a rotating file in a folder it creates,
 * appends them to that file too. One process-wide Sink holds the file behind a single mutex, so
 * install and write_line may be called from any thread.
 */
#include "platform/log_sink.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/log_file.hpp"

namespace qf::platform::log_sink {
namespace {

// The one log facility of the process, shared by every thread.
struct Sink {
  std::mutex lock;
  // Empty until install succeeds; a later install replaces the earlier file.
  std::optional<RotatingLogFile> file;
};

Sink& sink() {
  static Sink instance;
  return instance;
}

// Loops because write may take only part of the text; EINTR retries, and any other failure gives
// up, as stderr is the last place to report to.
void write_stderr(std::string_view text) noexcept {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

// Creates `folder` and its missing parents with mode 0777 (before the umask).
std::expected<void, std::string> create_folder(const std::filesystem::path& folder) {
  std::filesystem::path partial;
  for (const auto& part : folder) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) {
      return std::unexpected("cannot create the log folder " + partial.string() + ": " + std::strerror(errno));
    }
  }
  struct stat info {};
  // mkdir answers EEXIST for an existing file as well, so the final path is checked to be a
  // folder.
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return std::unexpected("the log folder " + folder.string() + " is not a folder");
  }
  return {};
}

}  // namespace

std::expected<void, std::string> install(const std::filesystem::path& folder, std::string_view file_name) {
  if (auto created = create_folder(folder); !created) return created;
  auto file = RotatingLogFile::open(folder / file_name);
  if (!file) return std::unexpected(file.error());
  std::lock_guard guard(sink().lock);
  sink().file.emplace(std::move(*file));
  return {};
}

void write_line(std::string_view line) noexcept {
  try {
    // Held across the file append and the stderr copy, so lines from different threads do not
    // interleave in either.
    std::lock_guard guard(sink().lock);
    if (sink().file) {
      if (auto appended = sink().file->append(line); !appended) {
        write_stderr("log: " + appended.error() + "\n");
      }
    }
    write_stderr(line);
  } catch (...) {
    // A log record must never take the program down.
  }
}

}  // namespace qf::platform::log_sink
