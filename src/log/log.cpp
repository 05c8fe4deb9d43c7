#include "log/log.hpp"

#include <chrono>

#include "log/log_file.hpp"
#include "log/log_sink.hpp"

// Records of level Info and above become one line each on the log file and on standard error.
namespace qf::log {
namespace {
std::string_view level_name(Level level) noexcept {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  return "INFO";
}
}  // namespace

bool enabled(Level level) noexcept { return level <= Level::Info; }

void write(Level level, std::string_view target, std::string_view message) noexcept {
  if (!enabled(level)) return;
  try {
    sink::write_line(
        format_log_line(std::chrono::system_clock::now(), level_name(level), target, message));
  } catch (...) {
    // Formatting failed (memory): the record is lost, the program goes on.
  }
}
}  // namespace qf::log
