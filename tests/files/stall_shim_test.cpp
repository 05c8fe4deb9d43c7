#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "test_support.hpp"

// The stalling drive the end-to-end tests use: a marked path waits the given time, or for good; every
// other path answers at once. Checked through stat (statx), cat (open) and test -e (access) with the
// library loaded the way the tests load it.
#ifdef QF_STALL_SHIM
namespace {

struct ShimRun {
  int status;
  double seconds;
};

ShimRun run_with_shim(const std::string& seconds, const std::string& command) {
  const std::string line = "LD_PRELOAD='" + std::string(QF_STALL_SHIM) + "' QF_STALL_MARKER=stalled-drive QF_STALL_SECONDS=" +
                           seconds + " timeout 4 " + command + " >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(line.c_str());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, took.count()};
}

TEST(StallShim, MarkedPathsWaitOtherPathsDoNot) {
  qf::test::TempDir dir;
  std::filesystem::create_directory(dir / "stalled-drive");
  qf::test::write_file(dir / "stalled-drive" / "pilot.fountain", "INT. HOUSE\n");
  qf::test::write_file(dir / "pilot.fountain", "INT. HOUSE\n");
  const std::string marked = "'" + (dir / "stalled-drive" / "pilot.fountain").string() + "'";
  const std::string plain = "'" + (dir / "pilot.fountain").string() + "'";

  struct Case {
    const char* what;
    std::string seconds;
    std::string command;
    int status;  // 124: timeout ended it
    double at_least;
    double below;
  };
  const Case cases[] = {
      {"stat of a marked path waits, then answers", "1.5", "stat " + marked, 0, 1.5, 3.5},
      {"open of a marked path waits, then reads", "1.5", "cat " + marked, 0, 1.5, 3.5},
      {"access of a marked path waits", "1.5", "test -e " + marked, 0, 1.5, 3.5},
      {"a marked path that hangs for good never answers", "forever", "stat " + marked, 124, 3.9, 6},
      {"an unmarked path answers at once", "forever", "stat " + plain, 0, 0, 1},
      {"an unmarked path opens at once", "forever", "cat " + plain, 0, 0, 1},
  };
  for (const auto& c : cases) {
    const ShimRun run = run_with_shim(c.seconds, c.command);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_GE(run.seconds, c.at_least) << c.what;
    EXPECT_LT(run.seconds, c.below) << c.what;
  }
}

}  // namespace
#endif
