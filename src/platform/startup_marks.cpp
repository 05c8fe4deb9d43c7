/*
 * Records named start-up moments, one per name, under a mutex and turns them into text lines; once
 * report() has run, later calls to mark() and mark_request() keep nothing.
 */
#include "platform/startup_marks.hpp"

#include <cstdio>

namespace qf::platform {

void StartupMarks::mark(std::string_view name, Clock::time_point at) {
  std::scoped_lock lock(mutex_);
  // A repeated name keeps its first time. names_ gives the duplicate check without scanning
  // marks_, which keeps the order of recording.
  if (reported_ || names_.contains(name)) return;
  names_.emplace(name);
  marks_.emplace_back(std::string(name), at);
}

void StartupMarks::mark_request(std::string_view path) { mark("request " + std::string(path)); }

std::string StartupMarks::report() {
  std::scoped_lock lock(mutex_);
  reported_ = true;
  std::string text;
  for (const auto& [name, at] : marks_) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
    char moment[48];
    // Splits the microseconds since the epoch into whole milliseconds and a three-digit fraction:
    // 1700000000123456 µs prints "1700000000123.456".
    std::snprintf(moment, sizeof moment, "%lld.%03lld", static_cast<long long>(micros / 1000),
                  static_cast<long long>(micros % 1000));
    text += "startup-mark ";
    text += moment;
    text += ' ';
    text += name;
    text += '\n';
  }
  return text;
}

}  // namespace qf::platform
