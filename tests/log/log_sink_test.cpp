/*
 * Tests sink::install and sink::write_line. install creates the log folder, with any missing
 * parents, plus an empty log file. write_line then adds lines to that file. A failed install
 * returns an error that carries a message, the folder and a nonzero system error code.
 */
#include "log/log_sink.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qf::log {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LogSink, CreatesTheFolderAndAnEmptyFileThenHoldsExactlyTheFirstLine) {
  char pattern[] = "/tmp/qf-log-sink-XXXXXX";
  const fs::path root = mkdtemp(pattern);
  const fs::path folder = root / "com.quillframe.writer" / "logs";
  ASSERT_TRUE(sink::install(folder, "quillframe-writer.log").has_value());
  const fs::path file = folder / "quillframe-writer.log";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);
  // The line can be read back right after write_line returns, so it has already reached the file.
  sink::write_line("[2024-01-01][00:00:00][quillframe_writer_lib][INFO] first\n");
  EXPECT_EQ(read(file), "[2024-01-01][00:00:00][quillframe_writer_lib][INFO] first\n");
  fs::remove_all(root);
}

TEST(LogSink, AFolderThatCannotBeCreatedIsAnError) {
  // New folders cannot be made under /proc, so this install always fails.
  const auto installed = sink::install("/proc/qf-no-such-folder/logs", "quillframe-writer.log");
  ASSERT_FALSE(installed.has_value());
  EXPECT_NE(installed.error().message.find("cannot create the log folder"), std::string::npos);
  EXPECT_EQ(installed.error().folder, "/proc/qf-no-such-folder/logs");
  EXPECT_NE(installed.error().code, 0);
}

}  // namespace
}  // namespace qf::log
