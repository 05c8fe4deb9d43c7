/*
 * Writes a log line to standard error as a UTC timestamp, then the target and the level in
 * brackets, then the message. Lines below the enabled level are dropped before any formatting.
 */
#include "lib/log.hpp"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

// Placeholder sink (standard error only) until the file target with rotation lands.
namespace qf::log {
namespace {
std::mutex sink_lock;
const char* level_name(Level level) {
  switch (level) {
    case Level::Error: return "ERROR";
    case Level::Warn: return "WARN";
    case Level::Info: return "INFO";
    case Level::Debug: return "DEBUG";
    case Level::Trace: return "TRACE";
  }
  // A value outside the listed enumerators prints as INFO.
  return "INFO";
}
}  // namespace

// Only levels that compare no greater than Info are written.
bool enabled(Level level) noexcept { return level <= Level::Info; }

void write(Level level, std::string_view target, std::string_view message) noexcept {
  if (!enabled(level)) return;
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "[%Y-%m-%d][%H:%M:%S]", &utc);
  // The lock keeps lines from concurrent threads from interleaving; the stamp is formatted before
  // taking it.
  std::lock_guard guard(sink_lock);
  // %.*s prints the string views by length, since they need not end in a null character.
  std::fprintf(stderr, "%s[%.*s][%s] %.*s\n", stamp, static_cast<int>(target.size()), target.data(),
               level_name(level), static_cast<int>(message.size()), message.data());
}
}  // namespace qf::log
