/*
 * These tests check `describe`, which turns a file action, a file name and an I/O error into the
 * sentence shown to the writer. The error can be a system errno, a program error with a kind and a
 * text, or a "not a script" reason. The sentence depends on the error's kind and on whether the
 * action was Open, Save or Export. Errors without a sentence of their own fall back to "Could not
 * <action> …" followed by the error text. `describe` also writes a warning line to standard error
 * with the escaped name, the kind and the OS error number. Those texts come from `IoError`.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "files/describe.hpp"

using qf::files::describe;
using qf::files::ErrorKind;
using qf::files::FileAction;
using qf::files::IoError;
using qf::files::NotAScript;

namespace {

struct DescribeCase {
  const char* label;
  FileAction action;
  IoError error;
  const char* expected;
};

class DescribeTable : public testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeTable, GivesTheWritersSentence) {
  const auto& c = GetParam();
  // Every case uses the same file name, so only the action and the error change the expected
  // sentence.
  EXPECT_EQ(describe(c.action, "scene.fountain", c.error), c.expected);
}

// Errors of the same kind share a sentence. ENOENT and a program NotFound match, as do EACCES and
// EPERM, and ENOSPC and EDQUOT. Save adds a pointer to Save As where Export does not. An
// InvalidData program error with no not-a-script reason falls through to the generic "Could not …"
// sentence.
const DescribeCase describe_cases[] = {
    {"missing_open", FileAction::Open, IoError::system(ENOENT),
     "\u201Cscene.fountain\u201D isn't there any more. It may have been moved, renamed or deleted."},
    {"missing_save", FileAction::Save, IoError::system(ENOENT),
     "The folder for \u201Cscene.fountain\u201D isn't there any more. Choose another folder with Save As."},
    {"missing_export", FileAction::Export, IoError::system(ENOENT),
     "The folder for \u201Cscene.fountain\u201D isn't there any more. Choose another folder."},
    {"missing_by_kind_only", FileAction::Save, IoError::program(ErrorKind::NotFound, "gone"),
     "The folder for \u201Cscene.fountain\u201D isn't there any more. Choose another folder with Save As."},
    {"denied_open", FileAction::Open, IoError::system(EACCES),
     "QuillFrame Writer isn't allowed to open \u201Cscene.fountain\u201D. Check the file's permissions, or copy it to "
     "a folder you own."},
    {"denied_open_eperm", FileAction::Open, IoError::system(EPERM),
     "QuillFrame Writer isn't allowed to open \u201Cscene.fountain\u201D. Check the file's permissions, or copy it to "
     "a folder you own."},
    {"denied_save", FileAction::Save, IoError::system(EACCES),
     "QuillFrame Writer can't save here. Choose another folder with Save As."},
    {"denied_export", FileAction::Export, IoError::program(ErrorKind::PermissionDenied, "no"),
     "QuillFrame Writer can't save here. Choose another folder."},
    {"full_open", FileAction::Open, IoError::system(ENOSPC),
     "The disk is full, so \u201Cscene.fountain\u201D wasn't saved. Free up some space, or save to another drive "
     "with Save As."},
    {"full_save", FileAction::Save, IoError::system(ENOSPC),
     "The disk is full, so \u201Cscene.fountain\u201D wasn't saved. Free up some space, or save to another drive "
     "with Save As."},
    {"quota_export", FileAction::Export, IoError::system(EDQUOT),
     "The disk is full, so \u201Cscene.fountain\u201D wasn't saved. Free up some space, or choose another drive."},
    {"read_only_open", FileAction::Open, IoError::system(EROFS), "\u201Cscene.fountain\u201D is on a read-only drive."},
    {"read_only_save", FileAction::Save, IoError::system(EROFS),
     "This drive is read-only, so \u201Cscene.fountain\u201D wasn't saved. Choose another folder with Save As."},
    {"read_only_export", FileAction::Export, IoError::system(EROFS),
     "This drive is read-only, so \u201Cscene.fountain\u201D wasn't saved. Choose another folder."},
    {"busy_open", FileAction::Open, IoError::system(EBUSY),
     "Another program has \u201Cscene.fountain\u201D locked. Close it there, then try again."},
    {"text_busy_save", FileAction::Save, IoError::system(ETXTBSY),
     "Another program has \u201Cscene.fountain\u201D locked. Close it there, then save again."},
    {"too_large_open", FileAction::Open, IoError::not_a_script(NotAScript::TooLarge),
     "\u201Cscene.fountain\u201D is too large to be a script (over 16 MB), so QuillFrame Writer won't open it."},
    {"too_large_save", FileAction::Save, IoError::not_a_script(NotAScript::TooLarge),
     "\u201Cscene.fountain\u201D would be too large to be a script (over 16 MB), so it wasn't saved. Cut some text, "
     "then save again."},
    {"not_text_open", FileAction::Open, IoError::not_a_script(NotAScript::NotText),
     "\u201Cscene.fountain\u201D isn't plain text, so QuillFrame Writer can't open it without risking the words in "
     "it. Scripts from Final Draft or Word come in through Import."},
    {"other_open", FileAction::Open, IoError::system(EISDIR),
     "Could not open \u201Cscene.fountain\u201D: Is a directory (os error 21)"},
    {"other_save", FileAction::Save, IoError::system(EISDIR),
     "Could not save \u201Cscene.fountain\u201D: Is a directory (os error 21)"},
    {"other_export", FileAction::Export, IoError::system(EIO),
     "Could not export \u201Cscene.fountain\u201D: Input/output error (os error 5)"},
    {"other_program_error", FileAction::Save, IoError::program(ErrorKind::WriteZero, "failed to write whole buffer"),
     "Could not save \u201Cscene.fountain\u201D: failed to write whole buffer"},
    {"other_invalid_data_without_payload", FileAction::Open,
     IoError::program(ErrorKind::InvalidData, "path is not valid UTF-8"),
     "Could not open \u201Cscene.fountain\u201D: path is not valid UTF-8"},
};

// Each case is named after its label, so a failure reads, for example,
// `Files/DescribeTable.GivesTheWritersSentence/missing_open`.
INSTANTIATE_TEST_SUITE_P(Files, DescribeTable, testing::ValuesIn(describe_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Describe, LogLineNamesActionQuotedNameKindAndOsError) {
  testing::internal::CaptureStderr();
  // The name holds a quote, a backslash, a newline and an escape byte, to check that the log line
  // escapes each of them.
  describe(FileAction::Save, "a \"b\"\\c\n\x1b.fountain", IoError::system(EACCES));
  describe(FileAction::Open, "x.fountain", IoError::not_a_script(NotAScript::NotText));
  const std::string log = testing::internal::GetCapturedStderr();
  // The log gives the action, the escaped name in quotes, the error text, and then the kind and
  // the OS error number, which is present for system errors.
  EXPECT_NE(log.find("[quillframe_writer_lib::files][WARN] Save failed for \"a \\\"b\\\"\\\\c\\n\\u{1b}.fountain\": "
                     "Permission denied (os error 13) (kind PermissionDenied, os Some(13))"),
            std::string::npos)
      << log;
  // A not-a-script error has no OS number, and its text describes the reason rather than a system
  // message.
  EXPECT_NE(log.find("Open failed for \"x.fountain\": not UTF-8 text (kind InvalidData, os None)"), std::string::npos)
      << log;
}

TEST(IoErrorText, SystemErrorsCarryTheOsNumber) {
  // A system error's text is the system message followed by "(os error N)", and its kind is
  // derived from the errno.
  EXPECT_EQ(IoError::system(ENOENT).text(), "No such file or directory (os error 2)");
  EXPECT_EQ(IoError::system(ENOENT).kind(), ErrorKind::NotFound);
  EXPECT_EQ(IoError::system(EPERM).kind(), ErrorKind::PermissionDenied);
  EXPECT_EQ(IoError::not_a_script(NotAScript::TooLarge).text(), "too large to be a script");
  // Not-a-script errors carry no OS error number.
  EXPECT_FALSE(IoError::not_a_script(NotAScript::TooLarge).os_error());
}

}  // namespace
