/*
 * Tests how paths are compared and how the list of recent files and the set of approved files are
 * kept. same_path compares paths by their components and by their text only, without looking at
 * the disk. RecentFiles keeps the newest path first, trims the list to ten when a path is touched,
 * and loads and saves the list as JSON. FileAccess reads that list once when it is built and
 * approves its paths. approve adds a path to both the approvals and the list and saves the list,
 * while allow only approves the path for the current run.
 */
#include <gtest/gtest.h>

#include "recent/file_access.hpp"
#include "recent/path_equality.hpp"
#include "recent/recent_files.hpp"
#include "test_support.hpp"

using qf::recent::FileAccess;
using qf::recent::RecentFiles;
using qf::recent::same_path;

namespace {

struct EqualityCase {
  const char* a;
  const char* b;
  bool equal;
};

class PathEquality : public testing::TestWithParam<EqualityCase> {};

TEST_P(PathEquality, ComparesComponentsLexically) {
  const auto& c = GetParam();
  // Checked in both orders, so the comparison must give the same answer either way round.
  EXPECT_EQ(same_path(c.a, c.b), c.equal) << c.a << " vs " << c.b;
  EXPECT_EQ(same_path(c.b, c.a), c.equal);
}

// From these cases: repeated or trailing slashes and "." components are ignored; ".." is not
// resolved; letter case counts; a leading "./" is kept apart from no prefix at all; an empty path
// is not "."; and the bytes are compared as they are, whether or not they are valid UTF-8.
const EqualityCase equality_cases[] = {
    {"/a/b", "/a/b", true},
    {"/a//b/", "/a/b", true},
    {"/a/./b", "/a/b", true},
    {"//a/b", "/a/b", true},
    {"/home/writer//a.fountain", "/home/writer/a.fountain", true},
    {"/home/writer/x/../a.fountain", "/home/writer/a.fountain", false},
    {"/HOME/writer/a.fountain", "/home/writer/a.fountain", false},
    {"./a", "a", false},
    {"./a", "././a", true},
    {"a/.", "a", true},
    {"/a", "a", false},
    {"/", "//", true},
    {"", ".", false},
    {"/a/b\xE9", "/a/b\xE9", true},
    {"/a b", "/a  b", false},
};

INSTANTIATE_TEST_SUITE_P(Recent, PathEquality, testing::ValuesIn(equality_cases));

std::vector<std::string> texts(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> out;
  // Uses the exact text stored, so the tests see the spelling that was kept, such as the trailing
  // slash in "/c/".
  for (const auto& p : paths) out.push_back(p.native());
  return out;
}

TEST(RecentFiles, TouchMovesToTheFrontAndKeepsTen) {
  RecentFiles list({"/a", "/b", "/c", "/d"});
  // "/c/" matches "/c" under same_path, so the old entry is removed and the new spelling goes to
  // the front.
  list.touch("/c/");
  EXPECT_EQ(texts(list.paths()), (std::vector<std::string>{"/c/", "/a", "/b", "/d"}));
  for (int i = 0; i < 12; ++i) list.touch("/n" + std::to_string(i));
  EXPECT_EQ(list.paths().size(), 10u);
  EXPECT_EQ(list.paths().front(), "/n11");
  // Sixteen entries are trimmed to ten: "/n11" down to "/n2" are kept, and "/n1", "/n0" and the
  // four first paths are dropped.
  EXPECT_EQ(list.paths().back(), "/n2");
}

TEST(RecentFiles, HandWrittenListIsTakenAsItIsUntilTheNextTouch) {
  qf::test::TempDir dir;
  qf::test::write_file(dir / "recent-files.json",
                       R"({"other": 1, "paths": ["/p1","/p2","/p1","/p3","/p4","/p5","/p6","/p7","/p8","/p9","/p2","/p10"]})");
  RecentFiles list = RecentFiles::load(dir / "recent-files.json");
  // Loading keeps the file's twelve entries, duplicates included; the list is only trimmed when a
  // path is touched.
  EXPECT_EQ(list.paths().size(), 12u);
  list.touch("/p1");
  // The touch removes both "/p1" entries and puts one at the front, which gives 11 entries, and
  // trimming to ten drops "/p10". The second "/p2" stays, because only the touched path is
  // de-duplicated.
  EXPECT_EQ(texts(list.paths()),
            (std::vector<std::string>{"/p1", "/p2", "/p3", "/p4", "/p5", "/p6", "/p7", "/p8", "/p9", "/p2"}));
}

TEST(RecentFiles, MalformedFilesGiveAnEmptyList) {
  qf::test::TempDir dir;
  // Each input gives an empty list: nothing, text that is not JSON, no paths key, an empty array,
  // a string in place of an array, a number in the array, an array at the top level, and a path
  // that is not valid UTF-8. A single bad entry throws away the whole list.
  for (const std::string bytes : {"", "not json", "{}", R"({"paths": []})", R"({"paths": "/a"})",
                                  R"({"paths": ["/a", 3]})", R"(["/a"])", "{\"paths\": [\"/a\xFF\"]}"}) {
    qf::test::write_file(dir / "recent-files.json", bytes);
    EXPECT_TRUE(RecentFiles::load(dir / "recent-files.json").paths().empty()) << bytes;
  }
  EXPECT_TRUE(RecentFiles::load(dir / "missing.json").paths().empty());
  std::filesystem::create_directory(dir / "folder.json");
  EXPECT_TRUE(RecentFiles::load(dir / "folder.json").paths().empty());
}

TEST(RecentFiles, FileFormatIsTwoSpacePrettyJsonWithoutLineEnd) {
  qf::test::TempDir dir;
  const auto file = dir / "recent-files.json";
  ASSERT_TRUE(RecentFiles().save(file));
  // Even an empty list is written with the paths key, and no newline follows the closing brace.
  EXPECT_EQ(qf::test::read_file(file), "{\n  \"paths\": []\n}");
  ASSERT_TRUE(RecentFiles({"/home/w/b.fountain", "/home/w/\xE2\x80\x9Cq\xE2\x80\x9D \"x\".fountain"}).save(file));
  EXPECT_EQ(qf::test::read_file(file),
            "{\n  \"paths\": [\n    \"/home/w/b.fountain\",\n    \"/home/w/\xE2\x80\x9Cq\xE2\x80\x9D \\\"x\\\".fountain\"\n"
            "  ]\n}");
}

TEST(RecentFiles, PathThatIsNotUtf8CannotBeSavedAndTheOldFileStays) {
  qf::test::TempDir dir;
  const auto file = dir / "recent-files.json";
  qf::test::write_file(file, "{\"paths\": [\"/a\"]}");
  const auto saved = RecentFiles({"/caf\xE9.fountain"}).save(file);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind(), qf::files::ErrorKind::InvalidData);
  // The refused save leaves the old file's bytes as they were.
  EXPECT_EQ(qf::test::read_file(file), "{\"paths\": [\"/a\"]}");
}

TEST(FileAccess, RecentPathsAreApprovedAtStartAndNothingIsWritten) {
  qf::test::TempDir dir;
  const auto file = dir / "recent-files.json";
  const std::string original = R"({"paths": ["/home/writer/a.fountain", "/b"]})";
  qf::test::write_file(file, original);
  // Building FileAccess reads the list and approves what it finds; it does not rewrite the file.
  FileAccess access(file);
  EXPECT_TRUE(access.is_approved("/home/writer//a.fountain"));
  EXPECT_FALSE(access.is_approved("/home/writer/x/../a.fountain"));
  EXPECT_FALSE(access.is_approved("/HOME/writer/a.fountain"));
  EXPECT_TRUE(access.is_approved("/b/"));
  EXPECT_FALSE(access.is_approved("/c"));
  EXPECT_EQ(qf::test::read_file(file), original);
  // A hand-edited list with a NUL inside a path approves nothing through it.
  qf::test::write_file(file, R"({"paths": ["/b\u0000/etc/passwd"]})");
  FileAccess edited(file);
  // The JSON escape turns into a real NUL inside the path, making a 14-byte string; a path with a
  // NUL in it approves nothing.
  EXPECT_FALSE(edited.is_approved(std::string("/b\0/etc/passwd", 14)));
}

TEST(FileAccess, ApproveSavesTheListAndAllowDoesNot) {
  qf::test::TempDir dir;
  const auto file = dir / "recent-files.json";
  qf::test::write_file(file, "not json");
  FileAccess access(file);
  access.approve("/one");
  access.approve("/two");
  access.approve("/one");
  // "not json" loaded as an empty list, and approving "/one" again moves it to the front instead
  // of adding a second entry.
  EXPECT_EQ(qf::test::read_file(file), "{\n  \"paths\": [\n    \"/one\",\n    \"/two\"\n  ]\n}");
  access.allow("/paired");
  EXPECT_TRUE(access.is_approved("/paired"));
  // allow approved "/paired" but did not put it in the list.
  EXPECT_EQ(texts(access.recent()), (std::vector<std::string>{"/one", "/two"}));
  for (int i = 0; i < 11; ++i) access.approve("/n" + std::to_string(i));
  EXPECT_EQ(access.recent().size(), 10u);
  EXPECT_EQ(RecentFiles::load(file).paths().size(), 10u);
  // Eleven more approvals trim the list to ten, both in memory and on disk, so "/one" leaves the
  // list but keeps its approval.
  EXPECT_TRUE(access.is_approved("/one"));  // approvals are never taken back in a run
}

TEST(FileAccess, FailedSaveOfTheListKeepsTheApproval) {
  qf::test::TempDir dir;
  FileAccess access(dir / "no-such-folder" / "recent-files.json");
  testing::internal::CaptureStderr();
  access.approve("/a");
  const std::string log = testing::internal::GetCapturedStderr();
  // Saving fails because the folder does not exist; the failure is only logged as a warning, and
  // both the approval and the list in memory are kept.
  EXPECT_TRUE(access.is_approved("/a"));
  EXPECT_EQ(texts(access.recent()), (std::vector<std::string>{"/a"}));
  EXPECT_NE(log.find("[quillframe_writer_lib::commands][WARN] recent files not saved: No such file or directory (os error 2)"),
            std::string::npos)
      << log;
}

TEST(FileAccess, PathThatIsNotUtf8IsApprovedButNotListedSoTheListKeepsBeingSaved) {
  qf::test::TempDir dir;
  const auto file = dir / "recent-files.json";
  FileAccess access(file);
  access.approve("/a");
  testing::internal::CaptureStderr();
  access.approve("/caf\xE9.fountain");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(access.is_approved("/caf\xE9.fountain"));
  EXPECT_NE(log.find("recent files not saved: path is not valid UTF-8"), std::string::npos) << log;
  access.approve("/b");
  // The path that is not UTF-8 was approved but left out of the list, so "/a" and "/b" are still
  // saved.
  EXPECT_EQ(texts(access.recent()), (std::vector<std::string>{"/b", "/a"}));
  EXPECT_EQ(qf::test::read_file(file), "{\n  \"paths\": [\n    \"/b\",\n    \"/a\"\n  ]\n}");
}

#ifdef QF_TEST_HOOKS
TEST(FileAccess, BrokenLocksApproveNothingAndReadAsAnEmptyList) {
  qf::test::TempDir dir;
  const auto file = dir / "recent-files.json";
  qf::test::write_file(file, R"({"paths": ["/a"]})");
  {
    FileAccess access(file);
    access.break_locks_for_test(true, false);
    EXPECT_FALSE(access.is_approved("/a"));
    // With the first flag set, nothing is approved, not even paths from the file.
    access.approve("/b");  // the recent list still takes it
    EXPECT_FALSE(access.is_approved("/b"));
    EXPECT_EQ(texts(access.recent()), (std::vector<std::string>{"/b", "/a"}));
  }
  {
    qf::test::write_file(file, R"({"paths": ["/a"]})");
    FileAccess access(file);
    access.break_locks_for_test(false, true);
    // With the second flag set, the list reads as empty; approving still works, but the file is
    // left as it was.
    EXPECT_TRUE(access.recent().empty());
    access.approve("/c");
    EXPECT_TRUE(access.is_approved("/c"));
    EXPECT_EQ(qf::test::read_file(file), R"({"paths": ["/a"]})");
  }
}
#endif

}  // namespace
