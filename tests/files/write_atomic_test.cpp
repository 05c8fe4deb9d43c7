/*
 * Checks write_atomic and write_then_flush against real files and through injected system calls.
 * The plain cases cover the resulting mode under a set umask, the permission bits kept on replace,
 * symbolic links, name-length limits, a bare name, and the wording describe gives for each error.
 * WriteOps lets a test swap out one call (write, fsync, close or rename) while the rest stay the
 * system's, so each failure path can be shown to keep the old content and leave no temporary
 * sibling. Globals carry counters and records out of the capture-free lambdas used as those calls.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/describe.hpp"
#include "files/write_atomic.hpp"
#include "test_support.hpp"

using qf::files::ErrorKind;
using qf::files::Privacy;
using qf::files::system_write_ops;
using qf::files::WriteOps;
using qf::files::write_atomic;

namespace {

// Sets the process-wide umask for one test and restores the previous mask on destruction, so later
// tests see the mask they started with.
class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(WriteAtomic, CreatesANewFileWithTheUmaskedModeAndLeavesNoTemporaryFile) {
  UmaskGuard mask(022);
  qf::test::TempDir dir;
  ASSERT_TRUE(write_atomic(dir / "new.fountain", "FADE IN:"));
  EXPECT_EQ(qf::test::read_file(dir / "new.fountain"), "FADE IN:");
  // 0644 is what a umask of 022 leaves of read-write access for everyone.
  EXPECT_EQ(qf::test::mode_of(dir / "new.fountain"), 0644u);
  // A single entry means the temporary sibling did not survive the save.
  EXPECT_EQ(qf::test::entry_count(dir.path()), 1u);
}

TEST(WriteAtomic, PrivateDataIsCreatedForTheUserAlone) {
  // A zero umask clears no bits, so the 0600 result shows that Private itself asks for owner-only
  // bits.
  UmaskGuard mask(0);
  qf::test::TempDir dir;
  ASSERT_TRUE(write_atomic(dir / "recovery.json", "{}", Privacy::Private));
  EXPECT_EQ(qf::test::mode_of(dir / "recovery.json"), 0600u);
}

TEST(WriteAtomic, ReplacingKeepsTheTargetsPermissionBits) {
  UmaskGuard mask(022);
  qf::test::TempDir dir;
  // The list includes a set-group-id mode and a read-only one, and Private is passed: an existing
  // file's exact bits still win, and a 0444 file is still replaced.
  for (const unsigned mode : {0640u, 0604u, 02640u, 0444u}) {
    const auto path = dir / "kept.fountain";
    qf::test::write_file(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_TRUE(write_atomic(path, "new", Privacy::Private));
    EXPECT_EQ(qf::test::read_file(path), "new");
    EXPECT_EQ(qf::test::mode_of(path), mode);
    // Removed so that the next mode starts from a fresh file.
    std::filesystem::remove(path);
  }
}

TEST(WriteAtomic, EmptyBufferWritesAnEmptyFile) {
  qf::test::TempDir dir;
  qf::test::write_file(dir / "e.fountain", "old");
  ASSERT_TRUE(write_atomic(dir / "e.fountain", ""));
  EXPECT_EQ(qf::test::read_file(dir / "e.fountain"), "");
}

// A script opened through a symbolic link is the link's target: a save writes there, atomically (its
// temporary file beside the target), and the link stays a link, for chains and relative links too.
TEST(WriteAtomic, AScriptNamedThroughSymbolicLinksIsWrittenAtTheirTarget) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link path (in the folder) -> what it holds
    std::string named;                                       // what the writer opened
    std::string target;                                      // the file that must get the text
    bool target_exists = true;
  };
  // real and side exist in every case, so a link placed in side can climb back up into real.
  const std::vector<Case> cases = {
      {"an absolute link", {{"link.fountain", "@/real/pilot.fountain"}}, "link.fountain", "real/pilot.fountain"},
      {"a relative link", {{"link.fountain", "real/pilot.fountain"}}, "link.fountain", "real/pilot.fountain"},
      {"a relative link up and over", {{"side/link.fountain", "../real/pilot.fountain"}}, "side/link.fountain",
       "real/pilot.fountain"},
      {"a chain of two, the second relative to its own folder",
       {{"a.fountain", "side/b.fountain"}, {"side/b.fountain", "../real/pilot.fountain"}}, "a.fountain",
       "real/pilot.fountain"},
      {"a dangling link creates its target", {{"link.fountain", "real/new.fountain"}}, "link.fountain",
       "real/new.fountain", false},
  };
  for (const auto& c : cases) {
    qf::test::TempDir dir;
    std::filesystem::create_directories(dir / "real");
    std::filesystem::create_directories(dir / "side");
    if (c.target_exists) {
      qf::test::write_file(dir / c.target, "old");
      ::chmod((dir / c.target).c_str(), 0640);
    }
    for (const auto& [link, holds] : c.links) {
      // A string starting with '@' becomes absolute: its first two characters ("@/") are dropped
      // and the rest is joined to the temp folder. Any other string is stored as written, so it
      // resolves relative to the link's own folder.
      const std::string to = holds[0] == '@' ? (dir.path() / holds.substr(2)).native() : holds;
      std::filesystem::create_symlink(to, dir / link);
    }
    ASSERT_TRUE(write_atomic(dir / c.named, "new")) << c.what;
    EXPECT_EQ(qf::test::read_file(dir / c.target), "new") << c.what;
    // The target stays a regular file, so the save replaced the file at the end of the chain, not
    // a link.
    EXPECT_FALSE(std::filesystem::is_symlink(dir / c.target)) << c.what;
    for (const auto& [link, holds] : c.links) EXPECT_TRUE(std::filesystem::is_symlink(dir / link)) << c.what;
    if (c.target_exists) EXPECT_EQ(qf::test::mode_of(dir / c.target), 0640u) << c.what;
    // Nothing but the links and the target: no temporary file left anywhere.
    std::size_t entries = 0;
    // Directories are skipped (a link to a file is not one), so the expected total is one per link
    // plus the target.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) entries += e.is_directory() ? 0 : 1;
    EXPECT_EQ(entries, c.links.size() + 1) << c.what;
  }
}

TEST(WriteAtomic, ALinkLoopIsRefusedAndWritesNothing) {
  qf::test::TempDir dir;
  std::filesystem::create_symlink("b.fountain", dir / "a.fountain");
  std::filesystem::create_symlink("a.fountain", dir / "b.fountain");
  // Two links naming each other never reach a file, so resolving them fails with ELOOP. Both links
  // must survive, and no temporary file may appear, which leaves exactly two entries.
  const auto written = write_atomic(dir / "a.fountain", "new");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().os_error(), ELOOP);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "a.fountain"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "b.fountain"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}

// The program's own private data is never written through a link: whatever stood at its name is replaced.
TEST(WriteAtomic, PrivateDataReplacesASymbolicLinkAndLeavesItsTargetAlone) {
  qf::test::TempDir dir;
  qf::test::write_file(dir / "elsewhere.json", "old");
  std::filesystem::create_symlink(dir / "elsewhere.json", dir / "recovery.json");
  ASSERT_TRUE(write_atomic(dir / "recovery.json", "new", qf::files::Privacy::Private));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "recovery.json"));
  EXPECT_EQ(qf::test::read_file(dir / "recovery.json"), "new");
  EXPECT_EQ(qf::test::read_file(dir / "elsewhere.json"), "old");
}

TEST(WriteAtomic, BareNameIsWrittenInTheCurrentFolder) {
  qf::test::TempDir dir;
  const auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const auto written = write_atomic("draft.fountain", "text");
  // The folder is restored before any assertion, because a failing ASSERT returns at once and
  // would leave the process inside a folder that is about to be deleted.
  std::filesystem::current_path(old_cwd);
  ASSERT_TRUE(written);
  EXPECT_EQ(qf::test::read_file(dir / "draft.fountain"), "text");
  EXPECT_EQ(qf::test::entry_count(dir.path()), 1u);
}

TEST(WriteAtomic, TemporaryNameIsADotSiblingWithPidAndNanoseconds) {
  using qf::files::temp_path_for;
  // The temporary name is a dot, the target's name, the pid, the nanoseconds and then .tmp, all
  // joined by dots and placed in the target's folder.
  EXPECT_EQ(temp_path_for("/home/w/scene.fountain", 4711, 1733990400123456789u),
            "/home/w/.scene.fountain.4711.1733990400123456789.tmp");
  // A bare name gets "./" as its folder.
  EXPECT_EQ(temp_path_for("draft.fountain", 7, 9), "./.draft.fountain.7.9.tmp");
  // A name that is not valid UTF-8, or no name at all as with "/w/", falls back to "script" as the
  // base.
  EXPECT_EQ(temp_path_for("/w/caf\xE9.fountain", 7, 9), "/w/.script.7.9.tmp");
  EXPECT_EQ(temp_path_for("/w/", 7, 9), "/w/.script.7.9.tmp");
  // A name near the limit is shortened (never inside a character) so the temporary name fits.
  const std::string long_name = std::string(250, 'a') + "\xC3\xA9.fountain";
  const auto temp = temp_path_for("/w/" + long_name, 4194304, 1733990400123456789u).filename().native();
  EXPECT_LE(temp.size(), qf::files::file_name_limit);
  EXPECT_TRUE(temp.starts_with(".aaaa"));
  EXPECT_TRUE(temp.ends_with(".4194304.1733990400123456789.tmp"));
}

TEST(WriteAtomic, NameAtTheLengthLimitIsStillWritten) {
  qf::test::TempDir dir;
  // The temporary name for this target would be longer still, so this write succeeds only because
  // that name gets shortened.
  const std::string name = std::string(246, 'n') + ".fountain";  // 255 bytes
  ASSERT_TRUE(write_atomic(dir / name, "long"));
  EXPECT_EQ(qf::test::read_file(dir / name), "long");
  EXPECT_EQ(qf::test::entry_count(dir.path()), 1u);
  // One byte more is refused by the system; nothing is left behind.
  const auto too_long = write_atomic(dir / (name + "x"), "long");
  ASSERT_FALSE(too_long);
  // The target's own name is never cut: one byte over the limit fails with the system's
  // ENAMETOOLONG.
  EXPECT_EQ(too_long.error().os_error(), ENAMETOOLONG);
  EXPECT_EQ(qf::test::entry_count(dir.path()), 1u);
}

TEST(WriteAtomic, FailedRenameOverAFolderLeavesNothingBehind) {
  qf::test::TempDir dir;
  std::filesystem::create_directory(dir / "taken.fountain");
  // A rename over a directory fails with EISDIR, and the temporary sibling must be removed all the
  // same, so only the directory stays.
  const auto written = write_atomic(dir / "taken.fountain", "text");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().os_error(), EISDIR);
  // The generic wording quotes the name and appends the system message with its error number.
  EXPECT_EQ(qf::files::describe(qf::files::FileAction::Save, "taken.fountain", written.error()),
            "Could not save \u201Ctaken.fountain\u201D: Is a directory (os error 21)");
  EXPECT_EQ(qf::test::entry_count(dir.path()), 1u);
}

TEST(WriteAtomic, DeletedFolderGivesTheMissingWording) {
  qf::test::TempDir dir;
  std::filesystem::create_directory(dir / "gone");
  std::filesystem::remove(dir / "gone");
  const auto written = write_atomic(dir / "gone" / "s.fountain", "text");
  ASSERT_FALSE(written);
  // Save and Export share the missing-folder wording and differ only in the advice; only Save
  // points to Save As.
  EXPECT_EQ(qf::files::describe(qf::files::FileAction::Save, "s.fountain", written.error()),
            "The folder for \u201Cs.fountain\u201D isn't there any more. Choose another folder with Save As.");
  EXPECT_EQ(qf::files::describe(qf::files::FileAction::Export, "s.fountain", written.error()),
            "The folder for \u201Cs.fountain\u201D isn't there any more. Choose another folder.");
}

TEST(WriteAtomic, UnwritableFolderIsDeniedForAnUnprivilegedUserAndTheOldFileStays) {
  QF_SKIP_UNLESS_ROOT();
  qf::test::TempDir dir;
  // The folder is created by root, so with 0755 the user nobody can enter it but cannot create a
  // sibling there. The save fails even though the file itself is writable.
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  const auto path = dir / "s.fountain";
  qf::test::write_file(path, "old words");
  ::chmod(path.c_str(), 0666);  // the file itself is writable; its folder is not
  // Runs with nobody's file-system ids, because root would pass the folder's permission bits.
  const auto written = qf::test::as_unprivileged([&] { return write_atomic(path, "new words"); });
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), ErrorKind::PermissionDenied);
  EXPECT_EQ(qf::files::describe(qf::files::FileAction::Save, "s.fountain", written.error()),
            "QuillFrame Writer can't save here. Choose another folder with Save As.");
  EXPECT_EQ(qf::test::read_file(path), "old words");
  EXPECT_EQ(qf::test::entry_count(dir.path()), 1u);
}

// ---- injected failures: each leaves the old content and no temporary file ----

std::size_t short_write_calls = 0;

// One injected row: ops with a single call replaced, the ErrorKind that failure must map to, and
// the Save wording describe gives for it.
struct InjectedCase {
  const char* label;
  WriteOps ops;
  ErrorKind kind;
  const char* save_message;  // for the name "s.fountain"
};

class WriteAtomicInjected : public testing::TestWithParam<InjectedCase> {};

TEST_P(WriteAtomicInjected, OldContentStaysAndNoTemporaryFileIsLeft) {
  const auto& c = GetParam();
  qf::test::TempDir dir;
  const auto path = dir / "s.fountain";
  qf::test::write_file(path, "old words");
  // A 1 MiB buffer (1,048,576 bytes) takes several write calls, so the midway row fails after some
  // data has already reached the temporary file.
  const std::string big(1 << 20, 'x');
  const auto written = write_atomic(path, big, Privacy::Normal, c.ops);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), c.kind);
  EXPECT_EQ(qf::files::describe(qf::files::FileAction::Save, "s.fountain", written.error()), c.save_message);
  EXPECT_EQ(qf::test::read_file(path), "old words");
  EXPECT_EQ(qf::test::entry_count(dir.path()), 1u);
}

// Copies the system ops and replaces only write. The parameter is a plain function pointer, so
// only capture-free lambdas fit.
WriteOps with_write(ssize_t (*write)(int, const void*, std::size_t)) {
  WriteOps ops = system_write_ops;
  ops.write = write;
  return ops;
}

// ENOSPC and EDQUOT map to different kinds but share the full-disk wording. A write that accepts 0
// bytes becomes WriteZero. Errors with no wording of their own fall back to "Could not save" plus
// the system message.
const InjectedCase injected_cases[] = {
    {"disk_full_at_once", with_write([](int, const void*, std::size_t) -> ssize_t { errno = ENOSPC; return -1; }),
     ErrorKind::StorageFull,
     "The disk is full, so \u201Cs.fountain\u201D wasn't saved. Free up some space, or save to another drive with "
     "Save As."},
    {"disk_full_midway",
     with_write([](int fd, const void* d, std::size_t n) -> ssize_t {
       // The first three calls write up to 1000 bytes each and every later call fails with ENOSPC,
       // so about 3000 bytes are written before the disk seems full.
       if (++short_write_calls > 3) { errno = ENOSPC; return -1; }
       return ::write(fd, d, std::min<std::size_t>(n, 1000));
     }),
     ErrorKind::StorageFull,
     "The disk is full, so \u201Cs.fountain\u201D wasn't saved. Free up some space, or save to another drive with "
     "Save As."},
    {"quota", with_write([](int, const void*, std::size_t) -> ssize_t { errno = EDQUOT; return -1; }),
     ErrorKind::FilesystemQuotaExceeded,
     "The disk is full, so \u201Cs.fountain\u201D wasn't saved. Free up some space, or save to another drive with "
     "Save As."},
    {"write_accepts_nothing", with_write([](int, const void*, std::size_t) -> ssize_t { return 0; }),
     ErrorKind::WriteZero, "Could not save \u201Cs.fountain\u201D: failed to write whole buffer"},
    {"read_only_drive", with_write([](int, const void*, std::size_t) -> ssize_t { errno = EROFS; return -1; }),
     ErrorKind::ReadOnlyFilesystem,
     "This drive is read-only, so \u201Cs.fountain\u201D wasn't saved. Choose another folder with Save As."},
    {"fsync_fails",
     [] {
       WriteOps ops = system_write_ops;
       ops.fsync = [](int) { errno = EIO; return -1; };
       return ops;
     }(),
     ErrorKind::Uncategorized, "Could not save \u201Cs.fountain\u201D: Input/output error (os error 5)"},
    {"close_fails",
     [] {
       WriteOps ops = system_write_ops;
       // The descriptor really is closed before the failure is reported, so only the reported
       // result is faked.
       ops.close = [](int fd) { ::close(fd); errno = EIO; return -1; };
       return ops;
     }(),
     ErrorKind::Uncategorized, "Could not save \u201Cs.fountain\u201D: Input/output error (os error 5)"},
    {"rename_fails",
     [] {
       WriteOps ops = system_write_ops;
       // The forced EXDEV arrives after the temporary file is complete, so the cleanup after a
       // failed rename is exercised.
       ops.rename = [](const char*, const char*) { errno = EXDEV; return -1; };
       return ops;
     }(),
     ErrorKind::CrossesDevices, "Could not save \u201Cs.fountain\u201D: Invalid cross-device link (os error 18)"},
};

INSTANTIATE_TEST_SUITE_P(Files, WriteAtomicInjected, testing::ValuesIn(injected_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(WriteAtomic, InterruptedAndShortWritesStillWriteEveryByte) {
  qf::test::TempDir dir;
  WriteOps ops = system_write_ops;
  // Every third call fails with EINTR and the others write at most 4093 bytes, so write_atomic
  // must retry after an interruption and carry on after a short write. The static counter lasts
  // across calls.
  ops.write = [](int fd, const void* d, std::size_t n) -> ssize_t {
    static int call = 0;
    if (++call % 3 == 0) { errno = EINTR; return -1; }
    return ::write(fd, d, std::min<std::size_t>(n, 4093));
  };
  std::string content;
  // 100000 bytes cycle through a to z, so a dropped or repeated chunk would shift the letters and
  // fail the comparison.
  for (int i = 0; i < 100000; ++i) content += static_cast<char>('a' + i % 26);
  ASSERT_TRUE(write_atomic(dir / "s.fountain", content, Privacy::Normal, ops));
  EXPECT_EQ(qf::test::read_file(dir / "s.fountain"), content);
}

// While its text is being written the temporary file is readable by the user alone, whatever the
// target's mode becomes: a crash mid-write leaves no copy of the text for others to read.
mode_t mode_while_writing = 0;
TEST(WriteAtomic, TheTemporaryFileIsPrivateUntilItsTextIsComplete) {
  UmaskGuard mask(022);
  qf::test::TempDir dir;
  WriteOps ops = system_write_ops;
  // Records the temporary file's permission bits at every write, read from the open descriptor
  // with fstat.
  ops.write = [](int fd, const void* d, std::size_t n) -> ssize_t {
    struct stat st{};
    ::fstat(fd, &st);
    mode_while_writing = st.st_mode & 07777;
    return ::write(fd, d, n);
  };
  struct Case {
    const char* what;
    std::optional<unsigned> existing;
    Privacy privacy;
    unsigned after;
  };
  // The after column gives the final mode: a new Normal file gets the umasked 0644, an existing
  // file keeps its bits including set-group-id, Private gives 0600, and AlwaysPrivate forces 0600
  // even over an existing 0644. During writing the mode is 0600 in every row.
  for (const Case c : {Case{"new script", std::nullopt, Privacy::Normal, 0644u},
                       Case{"script readable to all", 0644u, Privacy::Normal, 0644u},
                       Case{"set-group-id script", 02664u, Privacy::Normal, 02664u},
                       Case{"new private data", std::nullopt, Privacy::Private, 0600u},
                       Case{"private data made readable", 0644u, Privacy::AlwaysPrivate, 0600u}}) {
    const auto path = dir / "s.fountain";
    // Each row starts from its own state; remove does nothing when no file is there.
    std::filesystem::remove(path);
    if (c.existing) {
      qf::test::write_file(path, "old");
      ASSERT_EQ(::chmod(path.c_str(), *c.existing), 0);
    }
    // Reset for every row, so a row whose write never ran fails against 0 instead of passing on
    // the previous row's value.
    mode_while_writing = 0;
    ASSERT_TRUE(write_atomic(path, "new", c.privacy, ops)) << c.what;
    EXPECT_EQ(mode_while_writing, 0600u) << c.what;
    EXPECT_EQ(qf::test::mode_of(path), c.after) << c.what;
    EXPECT_EQ(qf::test::read_file(path), "new") << c.what;
  }
}

TEST(WriteAtomic, ReportsTheWrittenContentsModificationTime) {
  qf::test::TempDir dir;
  std::uint64_t ms = 0;
  ASSERT_TRUE(write_atomic(dir / "s.fountain", "text", Privacy::Normal, system_write_ops, &ms));
  struct stat st{};
  ::stat((dir / "s.fountain").c_str(), &st);
  // The reported time must equal the file's modification time in whole milliseconds: seconds times
  // 1000 plus nanoseconds divided by 1,000,000.
  EXPECT_EQ(ms, static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}


// A script is flushed before it takes its name; a recovery copy takes its name first and is flushed after,
// and a flush that fails then is reported with the new text already in place.
std::vector<std::string> calls_made;
TEST(WriteAtomic, AScriptIsFlushedBeforeItsRenameAndACopyAfterIt) {
  qf::test::TempDir dir;
  WriteOps ops = system_write_ops;
  // calls_made is a global because these lambdas must convert to plain function pointers and so
  // cannot capture anything.
  ops.fsync = [](int fd) { calls_made.emplace_back("fsync"); return ::fsync(fd); };
  ops.rename = [](const char* from, const char* to) { calls_made.emplace_back("rename"); return ::rename(from, to); };
  calls_made.clear();
  ASSERT_TRUE(write_atomic(dir / "s.fountain", "script", Privacy::Normal, ops));
  // For a script, fsync comes before rename, so the name only ever points at text that is already
  // flushed.
  EXPECT_EQ(calls_made, (std::vector<std::string>{"fsync", "rename"}));
  calls_made.clear();
  ASSERT_TRUE(qf::files::write_then_flush(dir / "copy.json", "copy", Privacy::AlwaysPrivate, ops));
  EXPECT_EQ(calls_made, (std::vector<std::string>{"rename", "fsync"}));
  EXPECT_EQ(qf::test::read_file(dir / "copy.json"), "copy");

  // Every fsync now fails: the call reports failure, yet the newer text already sits under the
  // name and the folder holds only the two files.
  ops.fsync = [](int) { errno = EIO; return -1; };
  const auto failed = qf::files::write_then_flush(dir / "copy.json", "newer", Privacy::AlwaysPrivate, ops);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::Uncategorized);
  EXPECT_EQ(qf::test::read_file(dir / "copy.json"), "newer");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}

}  // namespace
