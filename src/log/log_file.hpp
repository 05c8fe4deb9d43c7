#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// The log file target: one file that is deleted and begun afresh when the next line would take
// it past its size limit (no older log is kept), and the one-line record format.
namespace qf::log {

inline constexpr std::uint64_t log_file_limit = 2'000'000;

// Makes a text safe for one log line: invalid UTF-8 becomes U+FFFD, and control characters (C0, DEL,
// C1), the line and paragraph separators and the bidirectional controls are written as escapes ("\n",
// "\r", "\t", otherwise e.g. "\u{1b}") so that one record always stays one line and reads as written.
std::string escape_log_text(std::string_view text);
// The same for a target, which also escapes "[" and "]": a target cannot close its brackets and forge
// the level that follows.
std::string escape_log_target(std::string_view target);

// "[" date "][" time "][" target "][" level "] " message "\n", date and time in UTC.
std::string format_log_line(std::chrono::system_clock::time_point when, std::string_view level,
                            std::string_view target, std::string_view message);

class RotatingLogFile {
 public:
  // Opens (creating with mode 0666 before the umask) the file for appending; a file that already
  // holds `limit` bytes or more is begun afresh at once.
  static std::expected<RotatingLogFile, std::string> open(std::filesystem::path path,
                                                          std::uint64_t limit = log_file_limit);
  RotatingLogFile(const RotatingLogFile&) = delete;
  RotatingLogFile& operator=(const RotatingLogFile&) = delete;
  RotatingLogFile(RotatingLogFile&& other) noexcept;
  RotatingLogFile& operator=(RotatingLogFile&& other) noexcept;
  ~RotatingLogFile();

  // Appends one whole line. When the file is not empty and the line would take it past the
  // limit, the file is deleted and begun afresh first; a line longer than the limit is still
  // written whole into the fresh file.
  std::expected<void, std::string> append(std::string_view line);

  std::uint64_t size() const noexcept { return size_; }

 private:
  RotatingLogFile(std::filesystem::path path, std::uint64_t limit) : path_(std::move(path)), limit_(limit) {}
  std::expected<void, std::string> open_file(bool fresh);
  std::expected<void, std::string> rotate();
  void close_file() noexcept;

  std::filesystem::path path_;
  std::uint64_t limit_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace qf::log
