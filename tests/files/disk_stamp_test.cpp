#include <gtest/gtest.h>

#include "files/disk_stamp.hpp"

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

TEST(DiskStamp, KeepsADigestOnlyForFilesCheapToCompare) {
  EXPECT_EQ(qf::files::content_digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(qf::files::content_digest(std::string(content_check_limit, 'x')));
  EXPECT_FALSE(qf::files::content_digest(std::string(content_check_limit + 1, 'x')));
}

}  // namespace
