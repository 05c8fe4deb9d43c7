#include "files/path_probe.hpp"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "log/log.hpp"

namespace qf::files {

// The paths whose look is still running, shared with the threads that run them.
struct PathProbe::Hanging {
  std::mutex lock;
  std::set<std::string> paths;
};

namespace {

// The answers of one call, shared with its threads: a thread that ends after the call gave up writes
// into it all the same, and the last owner frees it.
struct Answers {
  explicit Answers(std::size_t count) : metadata(count), answered(count, false) {}
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::optional<struct stat>> metadata;
  std::vector<bool> answered;
  std::size_t count = 0;
};

}  // namespace

PathProbe::PathProbe() : PathProbe([](const char* path, struct stat* out) { return ::stat(path, out); }) {}

PathProbe::PathProbe(StatFunction stat)
    : hanging_(std::make_shared<Hanging>()), stat_(std::make_shared<const StatFunction>(std::move(stat))) {}

std::vector<std::optional<struct stat>> PathProbe::stat_all(const std::vector<std::filesystem::path>& paths,
                                                             std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // One look per distinct path; a path listed twice takes the answer of its first place.
  std::map<std::string, std::size_t> first;
  std::vector<std::size_t> looked_at;
  auto answers = std::make_shared<Answers>(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string path = paths[i].native();
    if (!first.emplace(path, i).second) continue;
    {
      std::lock_guard guard(hanging_->lock);
      if (!hanging_->paths.insert(path).second) continue;  // still hangs from an earlier look
    }
    try {
      std::thread([hanging = hanging_, stat = stat_, answers, i, path] {
        struct stat st{};
        const bool read = (*stat)(path.c_str(), &st) == 0;
        {
          std::lock_guard guard(hanging->lock);
          hanging->paths.erase(path);
        }
        std::lock_guard guard(answers->lock);
        if (read) answers->metadata[i] = st;
        answers->answered[i] = true;
        ++answers->count;
        answers->changed.notify_all();
      }).detach();
      looked_at.push_back(i);
    } catch (...) {
      // No thread to be had: the path counts as not answering.
      std::lock_guard guard(hanging_->lock);
      hanging_->paths.erase(path);
    }
  }

  std::vector<std::optional<struct stat>> result(paths.size());
  std::unique_lock wait(answers->lock);
  answers->changed.wait_until(wait, deadline, [&] { return answers->count == looked_at.size(); });
  std::vector<std::size_t> silent;
  for (std::size_t i : looked_at) {
    if (answers->answered[i]) result[i] = answers->metadata[i];
    else silent.push_back(i);
  }
  wait.unlock();
  if (!silent.empty()) {
    // The bound that gave up and how long the call waited: a drive that hangs is told apart from one
    // that is merely slow, and the bound in force can be read from the log.
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - (deadline - limit)).count();
    for (std::size_t i : silent)
      log::warn(log::files_target, "a drive did not answer within " + std::to_string(limit.count()) + " ms (waited " +
                                       std::to_string(waited) + " ms): " + paths[i].filename().string());
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::size_t at = first.at(paths[i].native());
    if (at != i) result[i] = result[at];
  }
  return result;
}

std::optional<struct stat> PathProbe::stat_one(const std::filesystem::path& path, std::chrono::milliseconds limit) {
  return stat_all({path}, limit).front();
}

}  // namespace qf::files
