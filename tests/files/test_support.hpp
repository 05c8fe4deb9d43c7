#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>

// Small helpers shared by the file tests: a private temporary folder, whole-file reads and
// writes, and running a piece of code with the file rights of an unprivileged user.
namespace qf::test {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "qf-files-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline unsigned mode_of(const std::filesystem::path& path) {
  struct stat st{};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Sets the file's modification time to a whole number of milliseconds since the epoch.
inline void set_modified_ms(const std::filesystem::path& path, std::uint64_t ms) {
  const timespec times[2] = {{0, UTIME_OMIT},
                             {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Entries of a folder other than the ones named (to find left-over temporary files).
inline std::size_t entry_count(const std::filesystem::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++n;
  return n;
}

inline constexpr uid_t nobody = 65534;

// Permission cases need root, which can take the identity of an unprivileged user (as in CI).
inline bool can_switch_user() { return ::geteuid() == 0; }
#define QF_SKIP_UNLESS_ROOT() \
  if (!qf::test::can_switch_user()) GTEST_SKIP() << "permission cases need root to act as an unprivileged user"

// Runs fn on a thread whose file-system identity is the unprivileged user "nobody": when the
// tests run as root (as in CI), root would otherwise ignore every permission bit. Switching the
// file-system ids of one thread drops its file capabilities and touches no other thread.
template <class Fn>
auto as_unprivileged(Fn fn) -> decltype(fn()) {
  using Result = decltype(fn());
  std::optional<Result> result;
  std::thread([&] {
    ::syscall(SYS_setfsgid, nobody);
    ::syscall(SYS_setfsuid, nobody);
    result.emplace(fn());
  }).join();
  return std::move(*result);
}

}  // namespace qf::test
