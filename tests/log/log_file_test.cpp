/*
 * Tests the log file layer. format_log_line builds one record per line, with a UTC date, time,
 * target and level in brackets. escape_log_text and escape_log_target rewrite control and
 * direction characters so that a record stays on one line and cannot fake its fields.
 * RotatingLogFile::open creates or opens the file, and append empties it when a record would push
 * it past 2,000,000 bytes. Each test gets its own TempFolder, and small helpers fill, read back
 * and build records of an exact size.
 */
#include "log/log_file.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace qf::log {
namespace {

namespace fs = std::filesystem;

// Makes a unique folder under /tmp for one test and removes it, with everything inside, when the
// test ends.
class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/qf-log-test-XXXXXX";
    // mkdtemp rewrites the X's in place, so the pattern must be a writable array and not a string
    // literal.
    path_ = mkdtemp(pattern);
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void fill(const fs::path& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  out << std::string(bytes, 'x');
}

// Builds a record of exactly `bytes` bytes, counting its newline; for example, line_of(3) is
// "rr\n". bytes must be at least 1, or the subtraction wraps around.
std::string line_of(std::size_t bytes) { return std::string(bytes - 1, 'r') + "\n"; }

TEST(LogLine, HasTheFixedLayoutInUtc) {
  using namespace std::chrono;
  // The 999 ms part checks that milliseconds are dropped, not rounded: the record shows 07:08:09.
  const auto when = sys_days{2024y / March / 5} + 7h + 8min + 9s + 999ms;
  EXPECT_EQ(format_log_line(when, "WARN", "quillframe_writer_lib", "refused to navigate the window to https://a.b"),
            "[2024-03-05][07:08:09][quillframe_writer_lib][WARN] refused to navigate the window to https://a.b\n");
}

TEST(LogLine, CurrentTimeMatchesTheFormat) {
  // The clock differs on every run, so only the shape of the line is checked.
  const std::string line = format_log_line(std::chrono::system_clock::now(), "INFO", "webview::main.tsx", "hello");
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(\[\d{4}-\d{2}-\d{2}\]\[\d{2}:\d{2}:\d{2}\]\[webview::main\.tsx\]\[INFO\] hello\n)")))
      << line;
}

struct EscapeCase {
  const char* name;
  std::string message;
  std::string written;
};

class LogEscape : public testing::TestWithParam<EscapeCase> {};

// Valid multi-byte text passes through unchanged, while line breaks, tabs and other control or
// direction characters become visible escapes, so one record can never span two lines.
TEST_P(LogEscape, KeepsOneRecordOnOneLine) { EXPECT_EQ(escape_log_text(GetParam().message), GetParam().written); }

INSTANTIATE_TEST_SUITE_P(
    Messages, LogEscape,
    testing::Values(EscapeCase{"plain", "saved draft.fountain", "saved draft.fountain"},
                    EscapeCase{"line_feed", "first\nsecond", "first\\nsecond"},
                    EscapeCase{"carriage_return", "a\r\nb", "a\\r\\nb"},
                    EscapeCase{"tab", "a\tb", "a\\tb"},
                    EscapeCase{"escape_sequence", "\x1b[31mred", "\\u{1b}[31mred"},
                    EscapeCase{"nul_and_del", std::string("a\0b\x7f", 4), "a\\u{0}b\\u{7f}"},
                    EscapeCase{"c1_control", "a\xC2\x85z", "a\\u{85}z"},
                    EscapeCase{"utf8_kept", "Szene \xC3\xA9t\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xAC", "Szene \xC3\xA9t\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xAC"},
                    EscapeCase{"invalid_utf8", "a\xFF\xC3(", "a\xEF\xBF\xBD\xEF\xBF\xBD("},
                    EscapeCase{"line_and_paragraph_separators", "a\u2028b\u2029c", "a\\u{2028}b\\u{2029}c"},
                    EscapeCase{"bidi_controls", "\u202Efdp.exe \u2066x\u2069 \u200F", "\\u{202e}fdp.exe \\u{2066}x\\u{2069} \\u{200f}"},
                    EscapeCase{"brackets_kept_in_messages", "[x]", "[x]"}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(LogLine, ATargetCannotCloseItsBracketsAndForgeTheLevel) {
  using namespace std::chrono;
  const auto when = sys_days{year{2026} / 3 / 4} + hours{5} + minutes{6} + seconds{7};
  EXPECT_EQ(format_log_line(when, "INFO", "webview::x][ERROR] forged", "m"),
            "[2026-03-04][05:06:07][webview::x\\u{5d}\\u{5b}ERROR\\u{5d} forged][INFO] m\n");
  EXPECT_EQ(qf::log::escape_log_target("a\u202Eb\nc"), "a\\u{202e}b\\nc");
}

// Rotation: the file size before, the size of the record written, and what the file holds after.
struct RotationCase {
  const char* name;
  std::size_t before;      // bytes in the file at start
  std::size_t record;      // bytes of the one record written (0: none)
  bool starts_afresh;      // the old content is gone
  std::size_t after;       // bytes in the file afterwards
};

class LogRotation : public testing::TestWithParam<RotationCase> {};

// On open, a file at or over the limit is emptied. On append, the file is emptied first if its
// size plus the record would pass 2,000,000 bytes. For example, 1,999,990 + 20 = 2,000,010 is over
// the limit, so the file holds only the 20-byte record, while 1,999,990 + 10 lands exactly on the
// limit and is appended.
TEST_P(LogRotation, FollowsTheLimit) {
  const auto& c = GetParam();
  TempFolder folder;
  const fs::path path = folder.path() / "quillframe-writer.log";
  if (c.before > 0) fill(path, c.before);
  auto file = RotatingLogFile::open(path);
  ASSERT_TRUE(file.has_value()) << file.error();
  if (c.record > 0) {
    ASSERT_TRUE(file->append(line_of(c.record)).has_value());
  }
  const std::string content = read(path);
  EXPECT_EQ(content.size(), c.after);
  // size() must match the bytes on disk, since the next rotation decision is based on it.
  EXPECT_EQ(file->size(), c.after);
  // The content starts with the filler 'x' only when the old bytes survived. A fresh file starts
  // with an 'r' from the record, or is empty.
  EXPECT_EQ(content.starts_with("x"), !c.starts_afresh && c.before > 0);
  if (c.starts_afresh && c.record > 0) {
    EXPECT_EQ(content, line_of(c.record));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LogRotation,
    testing::Values(
        RotationCase{"ten_short_then_twenty_byte_record", 1'999'990, 20, true, 20},
        RotationCase{"ten_short_then_ten_byte_record_reaches_the_limit", 1'999'990, 10, false, 2'000'000},
        RotationCase{"exactly_the_limit_at_start", 2'000'000, 0, true, 0},
        RotationCase{"one_byte_short_at_start_is_appended_to", 1'999'999, 0, false, 1'999'999},
        RotationCase{"one_byte_short_then_a_record_rotates", 1'999'999, 2, true, 2},
        RotationCase{"over_the_limit_at_start", 2'500'000, 5, true, 5},
        RotationCase{"no_file_yet", 0, 30, true, 30}),
    [](const testing::TestParamInfo<RotationCase>& info) { return std::string(info.param.name); });

// A record longer than the limit is still written whole into the empty file (2,000,100 bytes). The
// next append then sees the file over the limit and starts afresh.
TEST(LogRotation, AnOverlongLineIsWrittenWholeAndTheNextLineRotates) {
  TempFolder folder;
  const fs::path path = folder.path() / "quillframe-writer.log";
  auto file = RotatingLogFile::open(path);
  ASSERT_TRUE(file.has_value());
  ASSERT_TRUE(file->append(line_of(2'000'100)).has_value());
  EXPECT_EQ(fs::file_size(path), 2'000'100u);
  ASSERT_TRUE(file->append("next\n").has_value());
  EXPECT_EQ(read(path), "next\n");
}

// open creates the file at once, so it exists even before anything is logged.
TEST(LogRotation, ANewFileIsCreatedEmptyBeforeAnyRecord) {
  TempFolder folder;
  const fs::path path = folder.path() / "quillframe-writer.log";
  auto file = RotatingLogFile::open(path);
  ASSERT_TRUE(file.has_value());
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST(LogRotation, AMissingFolderIsAnError) {
  // open fails when the folder is missing, rather than creating it.
  EXPECT_FALSE(RotatingLogFile::open("/nonexistent-qf-folder/quillframe-writer.log").has_value());
}

}  // namespace
}  // namespace qf::log
