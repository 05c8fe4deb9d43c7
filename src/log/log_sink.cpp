#include "log/log_sink.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

#include "log/folders.hpp"
#include "log/log_file.hpp"

namespace qf::log::sink {
namespace {

// The one log facility of the process, shared by every thread.
struct Sink {
  std::mutex lock;
  std::optional<RotatingLogFile> file;
};

// Never destroyed: threads may still log while the process exits.
Sink& sink() {
  static Sink* instance = new Sink;
  return *instance;
}

void write_stderr(std::string_view text) noexcept {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::expected<void, InstallError> install(const std::filesystem::path& folder, std::string_view file_name) {
  if (auto made = make_folder(folder); !made) {
    return std::unexpected(InstallError{
        "cannot create the log folder " + folder.string() + ": " + os_error(made.error()), folder, made.error()});
  }
  auto file = RotatingLogFile::open(folder / file_name);
  if (!file) return std::unexpected(InstallError{file.error(), folder, 0});
  std::lock_guard guard(sink().lock);
  sink().file.emplace(std::move(*file));
  return {};
}

void write_line(std::string_view line) noexcept {
  try {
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

}  // namespace qf::log::sink
