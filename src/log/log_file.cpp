/*
 * Formats log records and appends them to one size-limited file. format_log_line stamps each
 * record in UTC and escapes the target and the message through escape, which walks the text one
 * UTF-8 sequence at a time. RotatingLogFile owns a file descriptor and a running byte count.
 * append checks that count against the limit before each line and, when the line would pass the
 * limit, deletes the file and reopens it empty.
 */
#include "log/log_file.hpp"

#include "text/utf8.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

namespace qf::log {
namespace {

std::string system_error(std::string_view what, int code) {
  return std::string(what) + ": " + std::strerror(code);
}

void append_escape(std::string& out, std::uint32_t code) {
  switch (code) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "\\u{%x}", code);
      out += buffer;
    }
  }
}

// Line and paragraph separators and the bidirectional controls: a viewer may break the line there or
// show the text around them reordered, so they are written as escapes like the control characters.
bool is_invisible_format(char32_t c) { return c == 0x2028 || c == 0x2029 || text::is_bidi_control(c); }

std::string escape(std::string_view text, bool brackets) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = text::utf8_sequence_length(text.substr(i));
    // A length of 0 marks invalid UTF-8; only that one byte is replaced, so decoding picks up
    // again at the next byte.
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++i;
      continue;
    }
    const char32_t c = text::decode_sequence(text.substr(i, length));
    // C0 controls, DEL and the C1 range 0x7F–0x9F are escaped; with brackets set, "[" and "]" are
    // escaped as well.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || is_invisible_format(c) || (brackets && (c == '[' || c == ']')))
      append_escape(out, c);
    else
      out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace

std::string escape_log_text(std::string_view text) { return escape(text, false); }

std::string escape_log_target(std::string_view target) { return escape(target, true); }

std::string format_log_line(std::chrono::system_clock::time_point when, std::string_view level,
                            std::string_view target, std::string_view message) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[40];
  // tm_year counts from 1900 and tm_mon from 0, which is why both are adjusted before printing.
  std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d]", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  std::string line = stamp;
  line += "[";
  line += escape_log_target(target);
  line += "][";
  line += level;
  line += "] ";
  line += escape_log_text(message);
  line += "\n";
  return line;
}

std::expected<RotatingLogFile, std::string> RotatingLogFile::open(std::filesystem::path path, std::uint64_t limit) {
  RotatingLogFile file(std::move(path), limit);
  if (auto opened = file.open_file(false); !opened) return std::unexpected(opened.error());
  // A file left at or above the limit by an earlier run is begun afresh before the first line is
  // written.
  if (file.size_ >= file.limit_) {
    if (auto rotated = file.rotate(); !rotated) return std::unexpected(rotated.error());
  }
  return file;
}

RotatingLogFile::RotatingLogFile(RotatingLogFile&& other) noexcept
    : path_(std::move(other.path_)),
      limit_(other.limit_),
      fd_(std::exchange(other.fd_, -1)),
      size_(other.size_) {}

RotatingLogFile& RotatingLogFile::operator=(RotatingLogFile&& other) noexcept {
  if (this != &other) {
    // Our own descriptor is closed first; otherwise it would leak when it is overwritten.
    close_file();
    path_ = std::move(other.path_);
    limit_ = other.limit_;
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
  }
  return *this;
}

RotatingLogFile::~RotatingLogFile() { close_file(); }

void RotatingLogFile::close_file() noexcept {
  if (fd_ >= 0) ::close(fd_);
  // Resetting to -1 makes a second call do nothing and tells append that it must reopen.
  fd_ = -1;
}

std::expected<void, std::string> RotatingLogFile::open_file(bool fresh) {
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (fresh ? O_TRUNC : 0);
  const int fd = ::open(path_.c_str(), flags, 0666);
  if (fd < 0) return std::unexpected(system_error("cannot open the log file " + path_.string(), errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // errno is saved before close, which may overwrite it.
    const int code = errno;
    ::close(fd);
    return std::unexpected(system_error("cannot read the log file's size", code));
  }
  // fd_ is set only on success, so after a failed open or rotate it stays -1, and the next append
  // tries to open again.
  fd_ = fd;
  // The starting size is read from the file itself, because O_APPEND places new writes after
  // whatever is already there.
  size_ = static_cast<std::uint64_t>(info.st_size);
  return {};
}

std::expected<void, std::string> RotatingLogFile::rotate() {
  close_file();
  // ENOENT means the file is already gone, which is the result we want anyway.
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(system_error("cannot delete the full log file", errno));
  }
  return open_file(true);
}

std::expected<void, std::string> RotatingLogFile::append(std::string_view line) {
  if (fd_ < 0) {
    if (auto opened = open_file(false); !opened) return opened;
  }
  // The size_ != 0 test keeps an oversized line from rotating an empty file over and over. With
  // limit 2,000,000, size 1,999,950 and a 60-byte line, the total would be 2,000,010, so the file
  // is rotated and ends at 60.
  if (size_ != 0 && size_ + line.size() > limit_) {
    if (auto rotated = rotate(); !rotated) return rotated;
  }
  std::size_t written = 0;
  while (written < line.size()) {
    // write may store only part of the line, so the loop continues from the offset it reached, and
    // it retries when a signal interrupts it.
    const ssize_t n = ::write(fd_, line.data() + written, line.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      // Bytes written before the error are counted, so size_ keeps matching what is in the file.
      size_ += written;
      return std::unexpected(system_error("cannot write to the log file", code));
    }
    written += static_cast<std::size_t>(n);
  }
  size_ += written;
  return {};
}

}  // namespace qf::log
