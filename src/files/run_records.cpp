/*
 * Keeps one empty file per process id in a folder. record_run creates it; ended_runs lists
 * recorded ids whose process is gone; forget_runs deletes those records after the sweep, sparing
 * any id a live process now holds. RunRecord::ensure records the current process under its mutex
 * and keeps retrying on later calls until it succeeds.
 */
#include "files/run_records.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

namespace qf::files {
namespace {

std::string name_of(pid_t pid) { return std::to_string(pid); }

std::optional<pid_t> pid_of(std::string_view name) {
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  // Only the plain decimal form of a positive id is accepted, so "042", "0", "12a", "." and ".."
  // give none.
  if (error != std::errc{} || end != name.data() + name.size() || pid <= 0 || name.front() == '0') return std::nullopt;
  return pid;
}

}  // namespace

bool process_runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

std::expected<void, IoError> record_run(const std::filesystem::path& folder, pid_t pid) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(IoError::system(errno));
  // A record left by an earlier process of the same id is taken over as it is.
  const int fd = ::open((folder / name_of(pid)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(IoError::system(errno));
  ::close(fd);
  return {};
}

void RunRecord::ensure() {
  std::lock_guard guard(lock_);
  if (!recorded_) recorded_ = record_run(folder_, ::getpid()).has_value();
}

std::set<pid_t> ended_runs(const std::filesystem::path& folder) {
  std::set<pid_t> ended;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return ended;
  while (const dirent* entry = ::readdir(dir)) {
    const auto pid = pid_of(entry->d_name);
    // This process is never listed as ended, so its own record survives its sweep.
    if (pid && *pid != ::getpid() && !process_runs(*pid)) ended.insert(*pid);
  }
  ::closedir(dir);
  return ended;
}

void forget_runs(const std::filesystem::path& folder, const std::set<pid_t>& runs) {
  for (const pid_t pid : runs) {
    // Taken over by a process that runs now: its record stays.
    if (process_runs(pid)) continue;
    (void)::unlink((folder / name_of(pid)).c_str());
  }
}

}  // namespace qf::files
