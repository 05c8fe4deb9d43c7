#include "recent/file_access.hpp"

#include <sys/stat.h>

#include <stdexcept>

#include "text/utf8.hpp"
#include "log/log.hpp"
#include "recent/path_equality.hpp"

namespace qf::recent {
namespace {

std::set<std::string> keys_of(const RecentFiles& recent) {
  std::set<std::string> keys;
  for (const auto& p : recent.paths()) keys.insert(lexical_key(p));
  return keys;
}

}  // namespace

FileAccess::FileAccess(std::filesystem::path recent_path)
    : FileAccess(recent_path, RecentFiles::load(recent_path)) {}

FileAccess::FileAccess(std::filesystem::path recent_path, RecentFiles loaded)
    : recent_path_(std::move(recent_path)), approved_(keys_of(loaded)), recent_(std::move(loaded)) {}

void FileAccess::approve(const std::filesystem::path& path) {
  const std::string key = lexical_key(path);
  approved_.with([&](std::set<std::string>& set) { set.insert(key); });
  // A name that is not UTF-8 cannot be stored in the list's file, and the page only ever sees it
  // with replacement characters, so a listed entry could not be reopened anyway. Kept out of the
  // list, it cannot make every later save of the list fail for the rest of the run.
  if (!text::is_valid_utf8(path.native())) {
    log::warn(log::commands_target, "recent files not saved: path is not valid UTF-8");
    return;
  }
  recent_.with([&](RecentFiles& list) {
    list.touch(path);
    if (auto saved = list.save(recent_path_); !saved)
      log::warn(log::commands_target, "recent files not saved: " + saved.error().text());
  });
}

void FileAccess::allow(const std::filesystem::path& path) {
  const std::string key = lexical_key(path);
  approved_.with([&](std::set<std::string>& set) { set.insert(key); });
}

bool FileAccess::is_approved(const std::filesystem::path& path) const {
  // No file on disk has a NUL in its path; the system would see only the part before it.
  if (path.native().find('\0') != std::string::npos) return false;
  const std::string key = lexical_key(path);
  bool found = false;
  approved_.with([&](const std::set<std::string>& set) { found = set.contains(key); });
  return found;
}

bool FileAccess::is_approved_file(const std::filesystem::path& path) const {
  struct stat target{};
  if (::stat(path.c_str(), &target) != 0) return false;
  std::vector<std::string> keys;
  approved_.with([&](const std::set<std::string>& set) { keys.assign(set.begin(), set.end()); });
  // The disk is asked outside the lock: a slow drive must not hold up other commands.
  for (const auto& key : keys) {
    struct stat st{};
    if (::stat(key.c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino) return true;
  }
  return false;
}

std::vector<std::filesystem::path> FileAccess::recent() const {
  std::vector<std::filesystem::path> copy;
  recent_.with([&](const RecentFiles& list) { copy = list.paths(); });
  return copy;
}

#ifdef QF_TEST_HOOKS
void FileAccess::break_locks_for_test(bool approved, bool recent) {
  auto fail = [](auto&) { throw std::runtime_error("broken for a test"); };
  try {
    if (approved) approved_.with(fail);
  } catch (const std::runtime_error&) {
  }
  try {
    if (recent) recent_.with(fail);
  } catch (const std::runtime_error&) {
  }
}
#endif

}  // namespace qf::recent
