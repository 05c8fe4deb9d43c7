/*
 * Tests for reading a script from disk. Each case writes a real file, folder, pipe or link in a
 * temporary folder, reads it with read_script, and checks either the text that comes back or the
 * refusal's kind, OS error number and the sentence describe builds from it. Text is only accepted
 * if it is valid UTF-8, and the file must be under the size limit. The last test opens a
 * descriptor with open_regular and checks that read_opened keeps reading that same file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <fcntl.h>

#include "files/describe.hpp"
#include "files/read_script.hpp"
#include "test_support.hpp"

using qf::files::ErrorKind;
using qf::files::NotAScript;
using qf::files::DiskStamp;
using qf::files::read_script;
using qf::files::sha256_hex;
using qf::files::script_size_limit;

namespace {

// A file of `size` bytes of ASCII text, written without holding it all twice.
void write_sized(const std::filesystem::path& path, std::uint64_t size) {
  // Writes in pieces of at most 1024 bytes. Each piece is cut from the front of a 1023-byte line
  // plus its newline, so a size of 2050 gives two whole lines and then the two bytes "aa".
  std::ofstream out(path, std::ios::binary);
  const std::string line(1023, 'a');
  std::uint64_t left = size;
  while (left > 0) {
    const std::uint64_t n = std::min<std::uint64_t>(left, 1024);
    // The buffer is rebuilt on each pass, and only its first n bytes are written, so the last
    // piece may stop partway through a line.
    out.write((line + "\n").data(), static_cast<std::streamsize>(n));
    left -= n;
  }
}

// A file's exact bytes paired with the text read_script must return for them.
struct TextCase {
  const char* label;
  std::string bytes;
  std::optional<std::string> text;  // none: refused as not text
};

class ReadScriptText : public testing::TestWithParam<TextCase> {};

TEST_P(ReadScriptText, KeepsTextByteForByteAndRefusesWhatIsNotUtf8) {
  const auto& c = GetParam();
  qf::test::TempDir dir;
  qf::test::write_file(dir / "s.fountain", c.bytes);
  const auto read = read_script(dir / "s.fountain");
  if (c.text) {
    // On failure the message shows the error's text, so an unexpected refusal explains itself.
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(*read, *c.text);
  } else {
    ASSERT_FALSE(read);
    // A refused case must be both InvalidData and NotText, so the test can tell it apart from a
    // TooLarge refusal, which has another reason.
    EXPECT_EQ(read.error().kind(), ErrorKind::InvalidData);
    EXPECT_EQ(read.error().not_a_script_reason(), NotAScript::NotText);
  }
}

// The label of each case names what its bytes test and becomes its test name.
const TextCase text_cases[] = {
    {"empty", "", ""},
    {"crlf_and_trailing_blanks_kept", "INT. HOUSE - DAY  \r\n\r\nShe waits.\t \r\n", "INT. HOUSE - DAY  \r\n\r\nShe waits.\t \r\n"},
    {"bom_only", "\xEF\xBB\xBF", ""},
    {"bom_dropped_once", "\xEF\xBB\xBF\xEF\xBB\xBFtext", "\xEF\xBB\xBFtext"},
    {"multibyte", "\xE2\x80\x9CQuote\xE2\x80\x9D \xF0\x9F\x8E\xAC caf\xC3\xA9", "\xE2\x80\x9CQuote\xE2\x80\x9D \xF0\x9F\x8E\xAC caf\xC3\xA9"},
    {"bom_then_invalid", std::string("\xEF\xBB\xBF") + "\xFF", std::nullopt},
    {"latin1", "caf\xE9", std::nullopt},
    {"overlong_slash", "\xC0\xAF", std::nullopt},
    {"surrogate", "\xED\xA0\x80", std::nullopt},
    {"above_max", "\xF4\x90\x80\x80", std::nullopt},
    {"truncated_at_end", "abc\xE2\x80", std::nullopt},
    {"nul_is_text", std::string("a\0b", 3), std::string("a\0b", 3)},
};

INSTANTIATE_TEST_SUITE_P(Files, ReadScriptText, testing::ValuesIn(text_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ReadScript, SizeLimitIsExactlySixteenMebibytes) {
  qf::test::TempDir dir;
  write_sized(dir / "limit.fountain", script_size_limit);
  write_sized(dir / "over.fountain", script_size_limit + 1);
  // A file of exactly script_size_limit bytes is read whole; one byte more is refused as TooLarge.
  const auto at_limit = read_script(dir / "limit.fountain");
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(at_limit->size(), script_size_limit);
  const auto over = read_script(dir / "over.fountain");
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().not_a_script_reason(), NotAScript::TooLarge);
}

TEST(ReadScript, SparseHugeFileIsRefusedFromItsMetadata) {
  qf::test::TempDir dir;
  const auto path = dir / "huge.fountain";
  qf::test::write_file(path, "x");
  std::filesystem::resize_file(path, std::uint64_t{1} << 40);  // 1 TiB, sparse: reading it would never end
  // Only one byte of this file is really stored, so the TooLarge refusal has to come from the size
  // the file reports, not from reading its contents.
  const auto read = read_script(path);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().not_a_script_reason(), NotAScript::TooLarge);
}

struct KindCase {
  const char* label;
  // Builds the path to read inside the given temporary folder, making a folder, pipe or link there
  // first when the case needs one.
  std::function<std::filesystem::path(const std::filesystem::path&)> make;
  ErrorKind kind;
  // The expected OS error number, or none where the refusal is the reader's own, as for anything
  // that is not a regular file.
  std::optional<int> os;
  const char* open_message;  // what the writer reads, the name being "x"
};

class ReadScriptRefusal : public testing::TestWithParam<KindCase> {};

TEST_P(ReadScriptRefusal, RefusesWithoutHangingAndSaysWhy) {
  const auto& c = GetParam();
  qf::test::TempDir dir;
  const auto path = c.make(dir.path());
  const auto read = read_script(path);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), c.kind);
  EXPECT_EQ(read.error().os_error(), c.os);
  // NotFound gets its own sentence, while the other kinds quote the OS text and its error number
  // after the quoted name.
  EXPECT_EQ(qf::files::describe(qf::files::FileAction::Open, "x", read.error()), c.open_message);
}

const KindCase refusal_cases[] = {
    {"missing", [](const auto& d) { return d / "nope.fountain"; }, ErrorKind::NotFound, ENOENT,
     "\u201Cx\u201D isn't there any more. It may have been moved, renamed or deleted."},
    {"folder",
     [](const auto& d) {
       std::filesystem::create_directory(d / "folder.fountain");
       return d / "folder.fountain";
     },
     ErrorKind::IsADirectory, EISDIR, "Could not open \u201Cx\u201D: Is a directory (os error 21)"},
    {"fifo_without_writer",
     [](const auto& d) {
       ::mkfifo((d / "pipe.fountain").c_str(), 0644);
       // A plain blocking open of a pipe with no writer waits until a writer appears, so this case
       // checks that a refusal comes back instead.
       return d / "pipe.fountain";
     },
     ErrorKind::InvalidInput, std::nullopt, "Could not open \u201Cx\u201D: not a regular file"},
    {"character_device", [](const auto&) { return std::filesystem::path("/dev/zero"); }, ErrorKind::InvalidInput,
     std::nullopt, "Could not open \u201Cx\u201D: not a regular file"},
    {"link_to_device",
     [](const auto& d) {
       // The link itself is followed, and what it leads to is a character device, so the read is
       // refused in the same way as opening the device directly.
       std::filesystem::create_symlink("/dev/urandom", d / "random.fountain");
       return d / "random.fountain";
     },
     ErrorKind::InvalidInput, std::nullopt, "Could not open \u201Cx\u201D: not a regular file"},
    {"dangling_link",
     [](const auto& d) {
       std::filesystem::create_symlink(d / "gone", d / "dangling.fountain");
       // A link whose target is gone is reported like a missing file, with ENOENT.
       return d / "dangling.fountain";
     },
     ErrorKind::NotFound, ENOENT, "\u201Cx\u201D isn't there any more. It may have been moved, renamed or deleted."},
    {"file_used_as_folder",
     [](const auto& d) {
       qf::test::write_file(d / "plain", "x");
       // A regular file used as a parent folder makes the OS answer ENOTDIR.
       return d / "plain" / "s.fountain";
     },
     ErrorKind::NotADirectory, ENOTDIR, "Could not open \u201Cx\u201D: Not a directory (os error 20)"},
};

INSTANTIATE_TEST_SUITE_P(Files, ReadScriptRefusal, testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ReadScript, FollowsSymbolicLinks) {
  qf::test::TempDir dir;
  qf::test::write_file(dir / "real.fountain", "FADE IN:");
  std::filesystem::create_symlink(dir / "real.fountain", dir / "link.fountain");
  EXPECT_EQ(read_script(dir / "link.fountain").value(), "FADE IN:");
}

TEST(ReadScript, NonUtf8FileNameIsReadLikeAnyOther) {
  qf::test::TempDir dir;
  const auto path = dir / "caf\xE9.fountain";
  qf::test::write_file(path, "text");
  EXPECT_EQ(read_script(path).value(), "text");
}

TEST(ReadScript, AnswersTheTimeOfTheOpenedFile) {
  qf::test::TempDir dir;
  const auto path = dir / "t.fountain";
  qf::test::write_file(path, "text");
  // The first entry, UTIME_OMIT, leaves the access time as it is; the second sets the modified
  // time to 1'700'000'000 s and 123'456'789 ns, which the stamp should give as 1'700'000'000'123
  // ms.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'789}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  DiskStamp stamp;
  // Passing a stamp makes read_script also fill in the time, size and SHA-256 of the file it read.
  ASSERT_TRUE(read_script(path, &stamp));
  EXPECT_EQ(stamp.modified_ms, 1'700'000'000'123u);
  EXPECT_EQ(stamp.size, 4u);
  EXPECT_EQ(stamp.sha256, sha256_hex("text"));
}

TEST(ReadScript, UnreadableFileIsPermissionDeniedForAnUnprivilegedUser) {
  QF_SKIP_UNLESS_ROOT();
  qf::test::TempDir dir;
  // The folder is opened to everyone so the unprivileged user can reach the file, while the file
  // is written as root and set to 0600, so only its owner can read it.
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  const auto path = dir / "secret.fountain";
  qf::test::write_file(path, "text");
  ::chmod(path.c_str(), 0600);
  const auto read = qf::test::as_unprivileged([&] { return read_script(path); });
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind(), ErrorKind::PermissionDenied);
  EXPECT_EQ(qf::files::describe(qf::files::FileAction::Open, "secret.fountain", read.error()),
            "QuillFrame Writer isn't allowed to open \u201Csecret.fountain\u201D. Check the file's permissions, or copy "
            "it to a folder you own.");
}

}  // namespace

// A kept descriptor reads the file it opened, whole, however often: from its start whatever its position,
// and still that file after another has taken its name; a file that grew past the limit is refused.
TEST(ReadOpened, ReadsTheOpenedFileWholeEachTime) {
  qf::test::TempDir dir;
  qf::test::write_file(dir / "font.ttf", "chosen bytes");
  qf::test::write_file(dir / "other.ttf", "other");
  // The second argument is the largest size accepted; "chosen bytes" is exactly 12 bytes.
  auto fd = qf::files::open_regular(dir / "font.ttf", 12);
  ASSERT_TRUE(fd) << fd.error().text();
  EXPECT_EQ(qf::files::read_opened(*fd, 12).value(), "chosen bytes");
  ::lseek(fd->get(), 5, SEEK_SET);
  EXPECT_EQ(qf::files::read_opened(*fd, 12).value(), "chosen bytes");
  std::filesystem::rename(dir / "other.ttf", dir / "font.ttf");
  // After the rename the name points to "other", but the descriptor still holds the first file.
  EXPECT_EQ(qf::files::read_opened(*fd, 12).value(), "chosen bytes");

  // The name now holds "other", which is 5 bytes and fits within the bound of 6.
  auto growing = qf::files::open_regular(dir / "font.ttf", 6);
  ASSERT_TRUE(growing);
  qf::test::write_file(dir / "font.ttf", "now longer than six");
  auto refused = qf::files::read_opened(*growing, 6);
  ASSERT_FALSE(refused);
  // The rewrite leaves 19 bytes in the file this descriptor holds, which is more than 6, so it is
  // refused as TooLarge.
  EXPECT_EQ(refused.error().not_a_script_reason(), NotAScript::TooLarge);
}
