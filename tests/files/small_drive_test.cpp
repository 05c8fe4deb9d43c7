/*
 * Tests write_atomic and its error sentences on a real tmpfs of 64 KiB mounted over a temporary
 * folder, which only works when the tests run as root. One test fills the drive and the other
 * remounts it read-only. Both check that the old script survives the failed write.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>

#include "files/describe.hpp"
#include "files/write_atomic.hpp"
#include "test_support.hpp"

namespace {

// A real, tiny tmpfs mounted over a temporary folder for the length of one test (root only).
class SmallDrive {
 public:
  explicit SmallDrive(const std::filesystem::path& at) : at_(at) {
    // mounted_ is only true when the mount succeeded, so the destructor never unmounts a folder it
    // did not mount.
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0;
  }
  ~SmallDrive() {
    // MNT_DETACH unmounts the drive even if something still has it open.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool make_read_only() {
    // Remounts the same tmpfs read-only in place, so the files written earlier are still there.
    return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") == 0;
  }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

TEST(SmallDrive, FullDiskGivesTheFullSentenceAndKeepsTheOldScript) {
  QF_SKIP_UNLESS_ROOT();
  qf::test::TempDir dir;
  SmallDrive drive(dir.path());
  if (!drive.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const auto path = dir / "s.fountain";
  ASSERT_TRUE(qf::files::write_atomic(path, "old words"));
  // One MiB cannot fit in 64 KiB, so the write fails with ENOSPC.
  const auto written = qf::files::write_atomic(path, std::string(1 << 20, 'x'));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().os_error(), ENOSPC);
  EXPECT_EQ(qf::files::describe(qf::files::FileAction::Save, "s.fountain", written.error()),
            "The disk is full, so \u201Cs.fountain\u201D wasn't saved. Free up some space, or save to another drive "
            "with Save As.");
  EXPECT_EQ(qf::test::read_file(path), "old words");
  EXPECT_EQ(qf::test::entry_count(dir.path()), 1u);  // the partial temporary file is gone
  ASSERT_TRUE(qf::files::write_atomic(path, "newer words"));  // and its space is free again
  EXPECT_EQ(qf::test::read_file(path), "newer words");
}

TEST(SmallDrive, ReadOnlyDriveGivesTheReadOnlySentenceAndKeepsTheOldScript) {
  QF_SKIP_UNLESS_ROOT();
  qf::test::TempDir dir;
  SmallDrive drive(dir.path());
  if (!drive.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const auto path = dir / "s.fountain";
  ASSERT_TRUE(qf::files::write_atomic(path, "old words"));
  ASSERT_TRUE(drive.make_read_only());
  const auto written = qf::files::write_atomic(path, "new words");
  ASSERT_FALSE(written);
  // The sentence is the read-only one even though the action is Export.
  EXPECT_EQ(qf::files::describe(qf::files::FileAction::Export, "s.fountain", written.error()),
            "This drive is read-only, so \u201Cs.fountain\u201D wasn't saved. Choose another folder.");
  EXPECT_EQ(qf::test::read_file(path), "old words");
}

}  // namespace
