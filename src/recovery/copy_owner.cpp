#include "recovery/copy_owner.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <random>
#include <vector>

namespace qf::recovery {
namespace {

constexpr std::string_view lock_prefix = "owner-";
constexpr std::string_view lock_extension = ".lock";
constexpr std::size_t token_size = 16;

std::string fresh_token() {
  std::array<unsigned char, token_size / 2> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  if (filled < bytes.size()) {
    std::random_device device;
    for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
  }
  constexpr char hex[] = "0123456789abcdef";
  std::string token;
  for (const auto byte : bytes) {
    token.push_back(hex[byte >> 4]);
    token.push_back(hex[byte & 15]);
  }
  return token;
}

std::filesystem::path lock_file_of(const std::filesystem::path& folder, std::string_view token) {
  return folder / (std::string(lock_prefix) + std::string(token) + std::string(lock_extension));
}

// The name still leads to the file the descriptor has open (it was not removed or replaced meanwhile).
bool still_named(int fd, const std::filesystem::path& file) {
  struct stat opened{};
  struct stat named{};
  if (::fstat(fd, &opened) != 0 || ::fstatat(AT_FDCWD, file.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

int flock_now(int fd, int operation) {
  int done;
  do done = ::flock(fd, operation | LOCK_NB);
  while (done != 0 && errno == EINTR);
  return done;
}

// Opens a file of ours for a lock: never through a link, never blocking on a FIFO, a regular file only.
files::UniqueFd open_for_lock(const std::filesystem::path& file, int flags) {
  files::UniqueFd fd(::open(file.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
  struct stat st{};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return fd;
}

}  // namespace

CopyOwner::CopyOwner() : token_(fresh_token()) {}

CopyOwner::~CopyOwner() {
  if (held_ && still_named(held_.get(), lock_file_)) ::unlink(lock_file_.c_str());
}

bool CopyOwner::hold(const std::filesystem::path& folder) {
  std::lock_guard guard(lock_);
  if (held_) return true;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  const auto file = lock_file_of(folder, token_);
  // Another program sweeping ended owners' files may remove this one between its creation and its lock
  // (it finds it unheld): the lock is then on a file no longer named, and the file is made again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    auto fd = open_for_lock(file, O_RDWR | O_CREAT);
    if (!fd) return false;
    if (flock_now(fd.get(), LOCK_EX) != 0) {
      // Held for a moment by a program asking whether this one runs.
      if (errno != EWOULDBLOCK) return false;
      ::usleep(1000);
      continue;
    }
    if (!still_named(fd.get(), file)) continue;
    lock_file_ = file;
    held_ = std::move(fd);
    return true;
  }
  return false;
}

std::optional<files::UniqueFd> CopyOwner::claim(const std::string& id, const std::filesystem::path& file) {
  std::lock_guard guard(lock_);
  if (const auto it = claimed_.find(id); it != claimed_.end()) {
    if (still_named(it->second.get(), file)) {
      files::UniqueFd again(::fcntl(it->second.get(), F_DUPFD_CLOEXEC, 0));
      if (!again) return std::nullopt;
      return again;
    }
    claimed_.erase(it);
  }
  auto fd = open_for_lock(file, O_RDONLY);
  if (!fd || flock_now(fd.get(), LOCK_EX) != 0 || !still_named(fd.get(), file)) return std::nullopt;
  files::UniqueFd answer(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
  if (!answer) return std::nullopt;
  claimed_.emplace(id, std::move(fd));
  return answer;
}

void CopyOwner::release(std::string_view id) {
  std::lock_guard guard(lock_);
  if (const auto it = claimed_.find(id); it != claimed_.end()) claimed_.erase(it);
}

bool is_owner_token(std::string_view token) {
  return token.size() == token_size &&
         std::ranges::all_of(token, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

WriterState writer_state(const std::filesystem::path& folder, std::string_view token) {
  if (!is_owner_token(token)) return WriterState::Unknown;
  const auto file = lock_file_of(folder, token);
  const auto fd = open_for_lock(file, O_RDONLY);
  if (!fd) {
    struct stat st{};
    return ::fstatat(AT_FDCWD, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT ? WriterState::Ended
                                                                                               : WriterState::Unknown;
  }
  if (flock_now(fd.get(), LOCK_SH) != 0) return errno == EWOULDBLOCK ? WriterState::Running : WriterState::Unknown;
  ::flock(fd.get(), LOCK_UN);
  return WriterState::Ended;
}

void sweep_ended_owners(const std::filesystem::path& folder, std::size_t limit) {
  std::vector<std::filesystem::path> ended;
  if (DIR* dir = ::opendir(folder.c_str())) {
    std::size_t seen = 0;
    while (const dirent* entry = ::readdir(dir)) {
      if (++seen > limit) break;
      const std::string_view name = entry->d_name;
      if (!name.starts_with(lock_prefix) || !name.ends_with(lock_extension)) continue;
      const auto token = name.substr(lock_prefix.size(), name.size() - lock_prefix.size() - lock_extension.size());
      if (is_owner_token(token)) ended.push_back(folder / name);
    }
    ::closedir(dir);
  }
  for (const auto& file : ended) {
    // Removed only while held here: the lock shows its owner has ended, and one starting right now finds
    // its file gone once it has the lock, and makes it again.
    const auto fd = open_for_lock(file, O_RDONLY);
    if (fd && flock_now(fd.get(), LOCK_EX) == 0 && still_named(fd.get(), file)) ::unlink(file.c_str());
  }
}

}  // namespace qf::recovery
