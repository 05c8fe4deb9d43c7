#include <gtest/gtest.h>

#include "files/disk_stamp.hpp"
#include "test_support.hpp"

using qf::files::content_check_limit;
using qf::files::DiskStamp;
using qf::files::ExpectedStamp;
using qf::files::stamp_differs;

namespace {

struct StampCase {
  const char* what;
  ExpectedStamp expected;
  DiskStamp disk;
  std::optional<std::string> digest_now;  // what reading the file now gives
  bool differs;
  bool reads_content;
};

const std::string kOld = std::string(64, 'a');
const std::string kNew = std::string(64, 'b');

TEST(DiskStamp, TellsAChangedFileByTimeSizeAndWhereCheapContent) {
  const std::vector<StampCase> cases = {
      {"nothing recorded", {}, {5, 10, {}}, kNew, false, false},
      {"the same time, size and content", {5, 10, kOld}, {5, 10, {}}, kOld, false, true},
      {"a later time", {5, 10, kOld}, {6, 10, {}}, kOld, true, false},
      {"an earlier time", {5, 10, kOld}, {4, 10, {}}, kOld, true, false},
      {"the old time kept, a line appended", {5, 10, kOld}, {5, 38, {}}, kOld, true, false},
      {"the old time kept, the file cut", {5, 10, kOld}, {5, 0, {}}, kOld, true, false},
      {"the old time and size kept, other bytes", {5, 10, kOld}, {5, 10, {}}, kNew, true, true},
      {"content that cannot be read now", {5, 10, kOld}, {5, 10, {}}, std::nullopt, false, true},
      {"a record without a size or digest (older page, recovery)", {5, {}, {}}, {5, 38, {}}, kNew, false, false},
      {"a record without a digest", {5, 10, {}}, {5, 10, {}}, kNew, false, false},
      {"a file past the content limit is told by time and size",
       {5, content_check_limit + 1, kOld}, {5, content_check_limit + 1, {}}, kNew, false, false},
      {"a file at the content limit is read", {5, content_check_limit, kOld}, {5, content_check_limit, {}}, kNew, true, true},
  };
  for (const auto& c : cases) {
    bool read = false;
    const bool differs = stamp_differs(c.expected, c.disk, [&] {
      read = true;
      return c.digest_now;
    });
    EXPECT_EQ(differs, c.differs) << c.what;
    EXPECT_EQ(read, c.reads_content) << c.what;
  }
}

// The digest is kept for a script of any size: a save compares the content of every file.
TEST(DiskStamp, KeepsADigestWhateverTheSize) {
  EXPECT_EQ(qf::files::content_digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(qf::files::content_digest(std::string(content_check_limit, 'x')));
  EXPECT_EQ(qf::files::content_digest(std::string(content_check_limit + 1, 'x')),
            qf::files::sha256_hex(std::string(content_check_limit + 1, 'x')));
}

// A large script rewritten by another program at the same size with its time put back: the save's check
// reads it (in pieces) and tells it; the focus check keeps its bound and does not read it.
TEST(DiskStamp, TheSaveCheckComparesTheContentOfAFileOfAnySize) {
  qf::test::TempDir dir;
  const auto file = dir / "large.fountain";
  const std::uint64_t size = content_check_limit + 1024 * 1024 + 7;  // past the bound, not a whole piece
  std::string mine(size, 'm');
  qf::test::write_file(file, mine);
  qf::test::set_modified_ms(file, 1'700'000'000'000);
  const ExpectedStamp recorded{1'700'000'000'000u, size, qf::files::sha256_hex(mine)};
  EXPECT_EQ(qf::files::digest_on_disk(file, size), recorded.sha256);
  EXPECT_FALSE(qf::files::changed_stamp(file, recorded)) << "the file as recorded";

  std::string theirs = mine;
  theirs[size - 1] = 't';  // the last byte only, in the last piece read
  qf::test::write_file(file, theirs);
  qf::test::set_modified_ms(file, 1'700'000'000'000);
  const auto changed = qf::files::changed_stamp(file, recorded);
  ASSERT_TRUE(changed) << "the same size and time, other content";
  EXPECT_EQ(changed->modified_ms, 1'700'000'000'000u);
  EXPECT_EQ(qf::files::digest_on_disk(file), std::nullopt) << "past the focus bound nothing is read";
  EXPECT_EQ(qf::files::digest_on_disk(file, size - 1), std::nullopt) << "a file longer than its bound";
}

}  // namespace
