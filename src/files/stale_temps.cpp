#include "files/stale_temps.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace qf::files {
namespace {

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A process that still runs (or that we may not signal, which means it runs as someone else).
bool running(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::optional<pid_t> temp_file_pid(std::string_view name) {
  constexpr std::string_view suffix = ".tmp";
  if (name.size() < 2 + suffix.size() || name.front() != '.' || !name.ends_with(suffix)) return std::nullopt;
  std::string_view rest = name.substr(1, name.size() - 1 - suffix.size());
  const auto nanos_dot = rest.rfind('.');
  if (nanos_dot == std::string_view::npos) return std::nullopt;
  const std::string_view nanos = rest.substr(nanos_dot + 1);
  rest = rest.substr(0, nanos_dot);
  const auto pid_dot = rest.rfind('.');
  if (pid_dot == std::string_view::npos || pid_dot == 0) return std::nullopt;  // the target's name comes first
  const std::string_view pid = rest.substr(pid_dot + 1);
  // Nanoseconds since 1970 have 19 digits today; a short number is some other program's name.
  if (!all_digits(nanos) || nanos.size() < 16 || nanos.size() > 20) return std::nullopt;
  if (!all_digits(pid) || pid.size() > 9) return std::nullopt;
  const long value = std::stol(std::string(pid));
  if (value <= 0) return std::nullopt;
  return static_cast<pid_t>(value);
}

std::size_t remove_stale_temps(const std::filesystem::path& folder) {
  const int dir_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return 0;
  DIR* dir = ::fdopendir(dir_fd);
  if (!dir) {
    ::close(dir_fd);
    return 0;
  }
  std::size_t removed = 0;
  const uid_t me = ::geteuid();
  const pid_t self = ::getpid();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    const auto pid = temp_file_pid(name);
    if (!pid || *pid == self || running(*pid)) continue;
    struct stat st{};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != me) continue;
    if (::unlinkat(dir_fd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace qf::files
