#pragma once
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qf::files {

// Looks at paths on drives that may be slow or hung (a network mount that stopped answering) without ever
// waiting longer than a bound. Each path is looked at on a thread of its own, all of them at once, under
// one time limit for the whole list; a path that does not answer in time counts as unreadable, and its
// thread is left to finish by itself. While that thread still hangs, the path counts as not answering at
// once: no second thread is started for it.
// One per process, shared by every command: it remembers which paths still hang.
class PathProbe {
 public:
  // How a path is looked at: ::stat, or a stand-in in tests. It must be safe to call from any thread
  // and may outlive the probe's callers.
  using StatFunction = std::function<int(const char* path, struct stat* out)>;

  PathProbe();
  explicit PathProbe(StatFunction stat);
  PathProbe(const PathProbe&) = delete;
  PathProbe& operator=(const PathProbe&) = delete;

  // The metadata of each path, following links, in order; none for a path whose metadata cannot be
  // read, that did not answer within `limit` of the call, or whose earlier look still hangs.
  std::vector<std::optional<struct stat>> stat_all(const std::vector<std::filesystem::path>& paths,
                                                   std::chrono::milliseconds limit);
  std::optional<struct stat> stat_one(const std::filesystem::path& path, std::chrono::milliseconds limit);

 private:
  struct Hanging;
  std::shared_ptr<Hanging> hanging_;
  std::shared_ptr<const StatFunction> stat_;
};

}  // namespace qf::files
