#pragma once
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "recent/poison_lock.hpp"
#include "recent/recent_files.hpp"

namespace qf::recent {

// The paths the page may read or write (opened, saved, listed among the recent files, or
// allowed by the sync commands) and the recent list. One per process, shared by every command.
// Two locks, never held together; a broken approved lock approves nothing, a broken recent
// lock reads as an empty list and leaves the list and its file alone.
class FileAccess {
 public:
  // Loads the recent list from "recent-files.json" and approves every path in it. Writes nothing.
  explicit FileAccess(std::filesystem::path recent_path);
  FileAccess(const FileAccess&) = delete;
  FileAccess& operator=(const FileAccess&) = delete;

  // Approves the path, makes it the newest recent entry and saves the list (a failed save is
  // logged; the approval stands). A path that is not UTF-8 is approved but not listed.
  void approve(const std::filesystem::path& path);
  // Approves the path without touching the recent list.
  void allow(const std::filesystem::path& path);
  bool is_approved(const std::filesystem::path& path) const;
  // True when the path names, on disk, the same file as an approved path (same device and inode;
  // links followed), however it is spelled. Used where an approved script must never be replaced.
  bool is_approved_file(const std::filesystem::path& path) const;
  // A copy of the recent list in order (empty when its lock is broken).
  std::vector<std::filesystem::path> recent() const;

  const std::filesystem::path& recent_path() const { return recent_path_; }

#ifdef QF_TEST_HOOKS
  // Breaks the locks as an operation that failed while holding them would.
  void break_locks_for_test(bool approved, bool recent);
#endif

 private:
  FileAccess(std::filesystem::path recent_path, RecentFiles loaded);
  std::filesystem::path recent_path_;
  PoisonLock<std::set<std::string>> approved_;  // lexical keys
  PoisonLock<RecentFiles> recent_;
};

}  // namespace qf::recent
