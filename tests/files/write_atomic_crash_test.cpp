/*
 * Repeatedly starts a separate harness program that writes one target with write_atomic, kills it
 * with SIGKILL after a random delay, and checks that the target then holds one of two whole
 * contents. A pipe tells the test that the harness has finished at least one write before the
 * delay starts. Across 200 rounds both contents must turn up, which shows the kills really land at
 * different moments.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "../harness/crash_contents.hpp"
#include "files/write_atomic.hpp"
#include "test_support.hpp"

// The test's own environment is passed on to each spawned harness.
extern char** environ;

namespace {

#ifdef QF_WRITE_ATOMIC_HARNESS
// A writer killed at any moment leaves the target as exactly one of the two complete contents:
// never empty, never shorter, never mixed.
TEST(WriteAtomicCrash, TargetIsAlwaysOneWholeContentAfterAKill) {
  const std::string a = qf::test::crash_content(0);
  const std::string b = qf::test::crash_content(1);
  ASSERT_NE(a, b);
  qf::test::TempDir dir;
  const auto target = dir / "script.fountain";
  // The target starts out holding content a, so a kill that lands before the harness's first
  // rename still leaves a whole content.
  ASSERT_TRUE(qf::files::write_atomic(target, a));

  // With a fixed seed, the delays, and so the kill moments, repeat from run to run.
  std::mt19937 rng(20261213);
  std::uniform_int_distribution<int> delay_us(0, 30000);
  int saw_a = 0, saw_b = 0;
  for (int round = 0; round < 200; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The harness's standard output becomes the pipe's write end, and the child closes the read
    // end, so the first byte it prints is the start signal.
    posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    const std::string harness = QF_WRITE_ATOMIC_HARNESS;
    char* argv[] = {const_cast<char*>(harness.c_str()), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, harness.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    char byte = 0;
    // The parent's write end is already closed, so a harness that dies before writing gives end of
    // file here (read returns 0) instead of blocking forever.
    const bool running = ::read(ready[0], &byte, 1) == 1;  // the loop has written once
    ::close(ready[0]);
    if (running) std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // This is checked only after the kill and the wait, so even a failing round reaps the child
    // rather than leaving it running.
    ASSERT_TRUE(running) << "the harness did not start writing";
    // A harness that ended on its own means the kill came after writing had stopped, so the round
    // would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the harness ended on its own: " << status;

    const std::string now = qf::test::read_file(target);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes, neither content";
    (now == a ? saw_a : saw_b)++;
    // A kill between create and rename leaves the harness's temporary sibling: remove it.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (entry.path() != target) std::filesystem::remove(entry.path());
  }
  // Seeing both contents shows that the kills fell at different points of the write cycle.
  EXPECT_GT(saw_a, 0);
  EXPECT_GT(saw_b, 0);
}
#endif

}  // namespace
