#include "lib/start_failure_text.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace qf::lib {
namespace {

// What the writer reads when the log folder cannot be made, by the system's reason: the folder, why in
// plain words, and what to do. No error number or system phrase reaches the dialog.
TEST(StartFailureText, AFolderNotMadeSaysWhereWhyAndWhatToDo) {
  const struct {
    int code;
    const char* expected;
  } rows[] = {
      {EROFS,
       "QuillFrame Writer could not make its log folder \u201c/d/logs\u201d: the drive it is on is read-only. Make "
       "that drive writable, then start QuillFrame Writer again."},
      {EACCES,
       "QuillFrame Writer could not make its log folder \u201c/d/logs\u201d: you don't have permission to write "
       "there. Make that folder writable for your account, then start QuillFrame Writer again."},
      {ENOSPC,
       "QuillFrame Writer could not make its log folder \u201c/d/logs\u201d: the drive is full. Free up some space "
       "on that drive, then start QuillFrame Writer again."},
      {ENOTDIR,
       "QuillFrame Writer could not make its log folder \u201c/d/logs\u201d: a file stands where one of its folders "
       "should be. Move or rename that file, then start QuillFrame Writer again."},
      {EIO,
       "QuillFrame Writer could not make its log folder \u201c/d/logs\u201d: the system refused to make it. Check "
       "that the folder can be written, then start QuillFrame Writer again."},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(folder_not_made_text("QuillFrame Writer", "its log folder", "/d/logs", row.code), row.expected)
        << "errno " << row.code;
  }
}

}  // namespace
}  // namespace qf::lib
