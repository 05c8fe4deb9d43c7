#pragma once
#include <gtest/gtest.h>

#include "../files/test_support.hpp"
#include "commands/file_commands.hpp"
#include "fake_app.hpp"
#include "recent/file_access.hpp"

namespace qf::test {

// A data folder, the shared FileAccess over its "recent-files.json", and a fake application.
class CommandTest : public testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path data = dir / "data";
  std::filesystem::path docs = dir / "docs";
  bool made = std::filesystem::create_directories(data) && std::filesystem::create_directories(docs);
  recent::FileAccess access{data / "recent-files.json"};
  files::PathProbe probe;
  FakeApp app{data};

  std::filesystem::path doc(const std::string& name) const { return docs / name; }
  // Opens the file through the dialog, as the writer would, and answers its OpenedFile.
  commands::CommandValue open_via_dialog(const std::filesystem::path& path) {
    app.dialogs.answer_open(path);
    auto opened = commands::open_file_dialog(app.handle, access);
    EXPECT_TRUE(opened) << (opened ? "" : opened.error());
    return opened ? *opened : commands::CommandValue();
  }
};

}  // namespace qf::test
