#pragma once
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The moments of a start-up (main entered, toolkit ready, web view made, the page's first requests...),
// kept for the start-up benchmark's breakdown. Test builds make one only when the benchmark asks;
// recording is cheap and prints nothing, so the start-up it measures is the one it reports on.
namespace qf::platform {

class StartupMarks {
 public:
  using Clock = std::chrono::system_clock;  // the page's Date.now() and the benchmark use the same clock

  // Records `name` at `at` (now by default). Only the first moment of a name is kept. Thread-safe.
  void mark(std::string_view name, Clock::time_point at = Clock::now());
  // Records "request <path>" the first time a path is asked for.
  void mark_request(std::string_view path);

  // Every mark in the order recorded, as "startup-mark <ms since the epoch, 3 decimals> <name>" lines.
  // The start-up is then over: later marks are not kept.
  std::string report();

 private:
  std::mutex mutex_;
  bool reported_ = false;
  std::set<std::string, std::less<>> names_;
  std::vector<std::pair<std::string, Clock::time_point>> marks_;
};

}  // namespace qf::platform
