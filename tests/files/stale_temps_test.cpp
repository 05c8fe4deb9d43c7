#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>

#include "files/run_records.hpp"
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

// A save through a symbolic link writes its temporary file beside the link's target, in another folder.
// The start-up sweep removes a crashed save's leftover there, and only that: in the target's folder,
// where this program wrote nothing else, other leftovers that look like ours are not taken as ours.
TEST(StaleTemps, TheStartSweepRemovesACrashedLinkSavesTemporaryFileBesideItsTarget) {
  qf::test::TempDir dir;
  fs::create_directory(dir / "kept");
  fs::create_directory(dir / "side");
  const fs::path target = dir / "side" / "pilot.fountain";
  const fs::path long_target = dir / "side" / (std::string(240, 'a') + ".fountain");  // its temp name is shortened
  for (const auto& file : {target, long_target}) qf::test::write_file(file, "INT. HOUSE - DAY\n");
  const fs::path link = dir / "kept" / "pilot.fountain";
  const fs::path long_link = dir / "kept" / "long.fountain";
  fs::create_symlink("../side/pilot.fountain", link);  // relative, as writers make them
  fs::create_symlink(long_target, long_link);
  const fs::path plain = dir / "kept" / "plain.fountain";
  qf::test::write_file(plain, "FADE IN:\n");

  const pid_t gone = dead_pid();
  const std::uint64_t nanos = 1733990400123456789ull;
  const auto temp_of = [&](const fs::path& file, pid_t pid) { return qf::files::temp_path_for(file, pid, nanos); };
  const fs::path removed[] = {temp_of(target, gone), temp_of(long_target, gone), temp_of(link, gone)};
  const fs::path kept[] = {
      temp_of(target, ::getppid()),                    // its process still runs
      temp_of(dir / "side" / "notes.fountain", gone),  // a file we never saved, in a folder we do not own
  };
  for (const auto& file : removed) qf::test::write_file(file, "half a save");
  for (const auto& file : kept) qf::test::write_file(file, "half a save");
  const fs::path link_named_so = temp_of(target, dead_pid());  // a link is never followed nor removed
  fs::create_symlink(target, link_named_so);
  const fs::path folder_named_so = temp_of(long_target, dead_pid());
  fs::create_directory(folder_named_so);

  // The folders as the start knows them (the links' own folder) and the scripts as the writer named them.
  const auto count = qf::files::sweep_stale_temps({dir / "kept"}, {link, long_link, plain, dir / "side" / "gone.fountain"},
                                                  {}, std::chrono::seconds(30));
  EXPECT_TRUE(count.complete);
  EXPECT_EQ(count.removed, 3u);
  for (const auto& file : removed) EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
  for (const auto& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
  EXPECT_TRUE(fs::is_symlink(link_named_so));
  EXPECT_TRUE(fs::is_directory(folder_named_so));
  EXPECT_EQ(qf::test::read_file(target), "INT. HOUSE - DAY\n");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(qf::test::entry_count(dir / "side"), 6u);  // the two scripts and the four kept entries
}

// A script's folder is shared with other programs, whose files may carry names like ours: the sweep
// removes there only the temporary files of the script's own saves and of its numbered copies, and those
// of this program's ended runs under any name (a conflict's copy, a draft opened under a new name).
TEST(StaleTemps, BesideAScriptTheSweepRemovesOnlyThisProgramsTemporaryFiles) {
  qf::test::TempDir dir;
  fs::create_directory(dir / "data");
  fs::create_directory(dir / "scripts");
  const fs::path script = dir / "scripts" / "pilot.fountain";
  qf::test::write_file(script, "INT. HOUSE - DAY\n");
  const pid_t gone = dead_pid();
  const std::uint64_t nanos = 1765800000000000000ull;
  const pid_t ours = dead_pid();
  const auto temp_of = [&](const fs::path& file) { return qf::files::temp_path_for(file, gone, nanos); };
  const auto our_temp_of = [&](const fs::path& file) { return qf::files::temp_path_for(file, ours, nanos); };
  const fs::path removed[] = {
      our_temp_of(dir / "scripts" / "pilot (this computer's copy 2026-12-15 20.31).fountain"),
      our_temp_of(dir / "scripts" / "opened from the website.fountain"),
      temp_of(script),
      temp_of(dir / "scripts" / "pilot 2.fountain"),  // a "Keep both" copy
      temp_of(dir / "scripts" / "pilot 999.fountain"),
      temp_of(dir / "data" / "recovery.json"),  // the program's own folder: all of its leftovers
  };
  const fs::path kept[] = {
      dir / "scripts" / ".notes.txt.999999.1765800000000000000.tmp",
      temp_of(dir / "scripts" / "notes.txt"),
      temp_of(dir / "scripts" / "other.fountain"),
      temp_of(dir / "scripts" / "pilot 1.fountain"),
      temp_of(dir / "scripts" / "pilot 02.fountain"),
      temp_of(dir / "scripts" / "pilot 2.txt"),
      temp_of(dir / "scripts" / "pilot 1000.fountain"),
  };
  for (const auto& file : removed) qf::test::write_file(file, "half a save");
  for (const auto& file : kept) qf::test::write_file(file, "another program's");

  const auto swept = qf::files::sweep_stale_temps({dir / "data"}, {script}, {ours}, std::chrono::seconds(30));
  EXPECT_EQ(swept.removed, std::size(removed));
  for (const auto& file : removed) EXPECT_FALSE(fs::exists(file)) << file;
  for (const auto& file : kept) EXPECT_TRUE(fs::exists(file)) << file;
}

// Each run is recorded at its start; a later start takes as ended only those whose process is gone, and
// forgets them once swept, unless the id now belongs to a process that runs.
TEST(RunRecords, EndedRunsAreThoseWhoseProcessIsGone) {
  qf::test::TempDir dir;
  const fs::path runs = dir / "data" / "runs";
  fs::create_directory(dir / "data");
  const pid_t gone = dead_pid();
  for (const pid_t pid : {gone, ::getpid(), ::getppid()}) ASSERT_TRUE(qf::files::record_run(runs, pid));
  ASSERT_TRUE(qf::files::record_run(runs, gone));  // recorded again: taken over
  qf::test::write_file(runs / "notes.txt", "not a record");
  EXPECT_EQ((fs::status(runs).permissions() & fs::perms::all), fs::perms::owner_all);
  EXPECT_EQ(qf::files::ended_runs(runs), std::set<pid_t>{gone});
  qf::files::forget_runs(runs, {gone, ::getppid()});
  EXPECT_FALSE(fs::exists(runs / std::to_string(gone)));
  EXPECT_TRUE(fs::exists(runs / std::to_string(::getppid())));
  EXPECT_TRUE(qf::files::ended_runs(runs).empty());
  EXPECT_TRUE(qf::files::ended_runs(dir / "no such folder").empty());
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
