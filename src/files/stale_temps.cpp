#include "files/stale_temps.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "files/bounded.hpp"
#include "files/link_target.hpp"
#include "files/run_records.hpp"
#include "files/write_atomic.hpp"

namespace qf::files {
namespace {

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The process id and time stamp of a temporary file name of write_atomic.
struct TempName {
  pid_t pid;
  std::string_view nanos;
};

std::optional<TempName> parse_temp_name(std::string_view name) {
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
  return TempName{static_cast<pid_t>(value), nanos};
}

// Removes in `folder` the regular files of this user that are temporary files of write_atomic, of a
// process that no longer runs, and that `ours` accepts by name.
std::size_t remove_in(const std::filesystem::path& folder,
                      const std::function<bool(std::string_view name, const TempName&)>& ours) {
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
    const auto temp = parse_temp_name(name);
    if (!temp || temp->pid == self || process_runs(temp->pid) || !ours(name, *temp)) continue;
    struct stat st{};
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != me) continue;
    if (::unlinkat(dir_fd, entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace

std::optional<pid_t> temp_file_pid(std::string_view name) {
  const auto temp = parse_temp_name(name);
  if (!temp) return std::nullopt;
  return temp->pid;
}

std::size_t remove_stale_temps(const std::filesystem::path& folder) {
  return remove_in(folder, [](std::string_view, const TempName&) { return true; });
}

namespace {

// The name of a numbered copy of `target` ("Pilot 2.fountain" for "Pilot.fountain", 2 to 999), which a
// "Keep both" or a draft saved beside it is written under; none for any other name.
bool numbered_copy_of(const std::filesystem::path& target, std::string_view name) {
  const std::string stem = target.stem().native();
  const std::string extension = target.extension().native();
  if (!name.starts_with(stem + " ") || !name.ends_with(extension)) return false;
  const std::string_view number = name.substr(stem.size() + 1, name.size() - stem.size() - 1 - extension.size());
  if (!all_digits(number) || number.size() > 3 || number.front() == '0') return false;
  return number != "1";
}

}  // namespace

std::size_t remove_stale_temps_of(const std::filesystem::path& target, const std::set<pid_t>& our_runs) {
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  return remove_in(folder, [&](std::string_view name, const TempName& temp) {
    if (our_runs.contains(temp.pid)) return true;
    std::uint64_t nanos = 0;
    const auto [end, error] = std::from_chars(temp.nanos.data(), temp.nanos.data() + temp.nanos.size(), nanos);
    if (error != std::errc{} || end != temp.nanos.data() + temp.nanos.size()) return false;
    const auto temp_of = [&](const std::filesystem::path& file) {
      return temp_path_for(file, static_cast<long>(temp.pid), nanos).filename().native() == name;
    };
    // Exactly the name write_atomic gives a temporary file of this target (shortened the same way).
    if (temp_of(target)) return true;
    // Or of one of its numbered copies: the name between the leading dot and ".pid.nanos.tmp".
    const std::string suffix = "." + std::to_string(temp.pid) + "." + std::string(temp.nanos) + ".tmp";
    if (!name.ends_with(suffix)) return false;
    const std::string_view copy = name.substr(1, name.size() - 1 - suffix.size());
    return numbered_copy_of(target, copy) && temp_of(folder / std::string(copy));
  });
}

SweepResult sweep_stale_temps(const std::vector<std::filesystem::path>& folders,
                              const std::vector<std::filesystem::path>& scripts, const std::set<pid_t>& our_runs,
                              std::chrono::milliseconds limit) {
  SweepResult result;
  const auto add = [&result](std::optional<std::size_t> removed) {
    if (removed) result.removed += *removed;
    else result.complete = false;
  };
  for (const auto& folder : folders) add(bounded([folder] { return remove_stale_temps(folder); }, limit));
  // Beside a script, other programs keep files of their own, some with names like ours: only the
  // temporary files of that script's own saves (and of its numbered copies), and those of this
  // program's ended runs, are taken as ours. A save through a link wrote beside the link's final target,
  // which may be in another folder: that is where a crash mid-save left its temporary file. The link is
  // read again now; a target it no longer names is no longer known to be written by us and is left alone.
  for (const auto& script : scripts) {
    if (!script.is_absolute()) continue;
    add(bounded(
        [script, our_runs]() -> std::size_t {
          std::size_t count = remove_stale_temps_of(script, our_runs);
          auto target = link_target(script);
          if (target && *target != script) count += remove_stale_temps_of(*target, our_runs);
          return count;
        },
        limit));
  }
  return result;
}

}  // namespace qf::files
