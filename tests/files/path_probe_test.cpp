#include "files/path_probe.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A drive where paths starting with "/hung/" do not answer until released, and every path is counted.
class FakeDrive : public std::enable_shared_from_this<FakeDrive> {
 public:
  qf::files::PathProbe::StatFunction stat() {
    return [self = shared_from_this()](const char* path, struct stat* out) { return self->look(path, out); };
  }
  int look(const char* path, struct stat* out) {
      const std::string p = path;
      {
        std::lock_guard guard(lock_);
        ++looks_[p];
      }
      if (p.starts_with("/hung/")) {
        std::unique_lock wait(lock_);
        released_.wait(wait, [&] { return release_; });
      }
      if (p.ends_with("/gone")) return -1;
      *out = {};
      out->st_mode = S_IFREG | 0644;
      out->st_size = static_cast<off_t>(p.size());
      return 0;
  }
  int looks(const std::string& path) {
    std::lock_guard guard(lock_);
    return looks_[path];
  }
  void release() {
    std::lock_guard guard(lock_);
    release_ = true;
    released_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable released_;
  bool release_ = false;
  std::map<std::string, int> looks_;
};

TEST(PathProbe, AnswersWhatAnswersInTimeAndLeavesOutTheRestUnderOneBound) {
  auto drive = std::make_shared<FakeDrive>();  // outlives the threads still hanging at the end
  qf::files::PathProbe probe(drive->stat());
  const auto start = Clock::now();
  const auto found = probe.stat_all({"/a/one", "/hung/two", "/a/gone", "/hung/three", "/a/four", "/a/one"}, 300ms);
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 2s);  // one bound for the list, not one per path
  ASSERT_EQ(found.size(), 6u);
  EXPECT_TRUE(found[0].has_value());
  EXPECT_FALSE(found[1].has_value());
  EXPECT_FALSE(found[2].has_value());
  EXPECT_FALSE(found[3].has_value());
  ASSERT_TRUE(found[4].has_value());
  EXPECT_EQ(found[4]->st_size, 7);
  EXPECT_TRUE(found[5].has_value());  // a path listed twice takes its first answer
  EXPECT_EQ(drive->looks("/a/one"), 1);

  // While the earlier looks still hang, those paths count as not answering at once, without a new look.
  const auto again_start = Clock::now();
  const auto again = probe.stat_all({"/hung/two", "/hung/three"}, 5s);
  EXPECT_LT(Clock::now() - again_start, 1s);
  EXPECT_FALSE(again[0].has_value());
  EXPECT_FALSE(again[1].has_value());
  EXPECT_EQ(drive->looks("/hung/two"), 1);

  // Once the drive answers again, the next look asks it again.
  drive->release();
  for (int i = 0; i < 200 && probe.stat_one("/hung/two", 1s) == std::nullopt; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(probe.stat_one("/hung/two", 1s).has_value());
  EXPECT_GE(drive->looks("/hung/two"), 2);
}

TEST(PathProbe, ReturnsAsSoonAsEveryPathAnswered) {
  auto drive = std::make_shared<FakeDrive>();
  qf::files::PathProbe probe(drive->stat());
  const auto start = Clock::now();
  const auto found = probe.stat_all({"/a/x", "/a/y", "/a/gone"}, 10s);
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_TRUE(found[0].has_value());
  EXPECT_TRUE(found[1].has_value());
  EXPECT_FALSE(found[2].has_value());
  EXPECT_TRUE(probe.stat_all({}, 10s).empty());
}

}  // namespace
