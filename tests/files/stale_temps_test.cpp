#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "files/stale_temps.hpp"
#include "files/write_atomic.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
using qf::files::remove_stale_temps;
using qf::files::temp_file_pid;

// A process id that ran and is gone: a child that has ended and been waited for.
pid_t dead_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

TEST(StaleTemps, OnlyTheAtomicWritesOwnNamesCarryAProcessId) {
  struct Case {
    std::string name;
    std::optional<pid_t> pid;
  };
  const std::string nanos = "1733990400123456789";
  const Case cases[] = {
      {".scene.fountain.4711." + nanos + ".tmp", 4711},
      {".a.b.c.12." + nanos + ".tmp", 12},
      {qf::files::temp_path_for("/x/Pilot (QuillFrame copy).fountain", 99, 1733990400123456789ull).filename(), 99},
      {"scene.fountain.4711." + nanos + ".tmp", std::nullopt},  // not hidden
      {"..4711." + nanos + ".tmp", std::nullopt},               // no target name
      {".scene.fountain.4711.123.tmp", std::nullopt},           // not a time stamp
      {".scene.fountain.47a1." + nanos + ".tmp", std::nullopt},
      {".scene.fountain.0." + nanos + ".tmp", std::nullopt},
      {".scene.fountain.4711." + nanos + ".swp", std::nullopt},
      {".scene.fountain." + nanos + ".tmp", std::nullopt},
      {".tmp", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(temp_file_pid(c.name), c.pid) << c.name;
}

TEST(StaleTemps, RemovesTheTemporaryFilesOfEndedProcessesOnly) {
  qf::test::TempDir dir;
  const std::string nanos = ".1733990400123456789.tmp";
  const pid_t gone = dead_pid();
  const std::string stale = ".Pilot.fountain." + std::to_string(gone) + nanos;
  const std::string running = ".Pilot.fountain." + std::to_string(::getppid()) + nanos;
  const std::string mine = ".Pilot.fountain." + std::to_string(::getpid()) + nanos;
  const std::string folder_named_so = ".Folder." + std::to_string(gone) + nanos;
  const std::string link_named_so = ".Link." + std::to_string(gone) + nanos;
  for (const auto& name : {stale, running, mine, std::string("Pilot.fountain"), std::string(".hidden.tmp")})
    qf::test::write_file(dir / name, "INT. HOUSE - DAY\n");
  fs::create_directory(dir / folder_named_so);
  fs::create_symlink(dir / "Pilot.fountain", dir / link_named_so);

  EXPECT_EQ(remove_stale_temps(dir.path()), 1u);
  EXPECT_FALSE(fs::exists(dir / stale));
  for (const auto& kept : {running, mine, std::string("Pilot.fountain"), std::string(".hidden.tmp"), folder_named_so})
    EXPECT_TRUE(fs::exists(dir / kept)) << kept;
  EXPECT_TRUE(fs::is_symlink(dir / link_named_so));
  EXPECT_EQ(remove_stale_temps(dir / "no such folder"), 0u);
}

TEST(PublishNew, TakesTheNextFreeNameAndLeavesOnlyTheWholeFile) {
  qf::test::TempDir dir;
  qf::test::write_file(dir / "Act One.fountain", "someone else's");
  const auto name_at = [](int n) { return n == 1 ? std::string("Act One.fountain") : "Act One " + std::to_string(n) + ".fountain"; };
  const auto exhausted = qf::files::IoError::program(qf::files::ErrorKind::AlreadyExists, "all taken");
  std::uint64_t ms = 0;
  auto written = qf::files::publish_new(dir.path(), name_at, 3, "FADE IN:", qf::files::Privacy::Normal, exhausted, &ms);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->filename(), "Act One 2.fountain");
  EXPECT_EQ(qf::test::read_file(*written), "FADE IN:");
  EXPECT_EQ(qf::test::read_file(dir / "Act One.fountain"), "someone else's");
  EXPECT_GT(ms, 0u);
  EXPECT_EQ(qf::test::entry_count(dir.path()), 2u);

  ASSERT_TRUE(qf::files::publish_new(dir.path(), name_at, 3, "x", qf::files::Privacy::Private, exhausted));
  auto full = qf::files::publish_new(dir.path(), name_at, 3, "y", qf::files::Privacy::Private, exhausted);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().text(), "all taken");
  EXPECT_EQ(qf::test::entry_count(dir.path()), 3u);
}

}  // namespace
