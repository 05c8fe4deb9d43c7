/*
 * Tests drive save_export through a fake app whose dialogs hand out queued answers (save_answers,
 * message_answers) and record every request. Each test queues what the save dialog returns, calls
 * save_export with a body built by raw(), then checks three things: the file written, the result,
 * and the requests the dialogs recorded. The result is the written file's name, or null when a
 * dialog was cancelled. export_path is checked on its own as a mapping from a chosen path and kind
 * to the final path. The show_log tests read the fake opener to see whether the log file was
 * revealed or its folder opened.
 */
#include "command_fixture.hpp"
#include "commands/export_request.hpp"
#include "commands/file_helpers.hpp"
#include "files/file_times.hpp"
#include "platform/spooled_body.hpp"
#include "recent/recent_files.hpp"

using namespace qf::commands;
using qf::test::read_file;
using qf::test::write_file;

namespace {

// Marks the body as raw and adds the kind and name headers only when given, so a missing kind or
// name can be tested as an absent header.
ExportCall raw(std::string_view body, std::optional<std::string> kind, std::optional<std::string> name = std::nullopt) {
  ExportCall call;
  call.raw_body = true;
  call.body = body;
  if (kind) call.headers.emplace_back("x-export-kind", *kind);
  if (name) call.headers.emplace_back("x-export-name", *name);
  return call;
}

class SaveExport : public qf::test::CommandTest {};

TEST_F(SaveExport, WritesTheBodyByteForByteUnderTheChosenNameAndAnswersItsName) {
  // The body holds a NUL and bytes that are not valid UTF-8, so equality with the file shows
  // nothing was cut short or re-encoded.
  const std::string pdf("%PDF-1.7\n\0\xFF\xFE binary", 21);
  app.dialogs.answer_save(doc("Pilot"));
  // The answer is the bare file name, not the full path the dialog returned.
  EXPECT_EQ(save_export(app.handle, raw(pdf, "pdf", "Pilot"), access).value(), "Pilot.pdf");
  EXPECT_EQ(read_file(doc("Pilot.pdf")), pdf);
  const auto& request = app.dialogs.save_requests.at(0);
  EXPECT_FALSE(request.title);
  EXPECT_EQ(request.suggested_name, "Pilot");
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].name, "PDF");
  EXPECT_EQ(request.filters[0].extensions, (std::vector<std::string>{"pdf"}));
  // An export neither approves its path nor touches the recent files.
  EXPECT_FALSE(access.is_approved(doc("Pilot.pdf")));
  EXPECT_FALSE(std::filesystem::exists(data / "recent-files.json"));
}

TEST_F(SaveExport, StartsInTheFolderOfTheOpenScript) {
  std::filesystem::create_directories(doc("pilot"));
  write_file(doc("pilot/Pilot.fountain"), "x");
  open_via_dialog(doc("pilot/Pilot.fountain"));
  // A nullopt answer cancels the save dialog, so save_export answers null; only the folder the
  // dialog was asked to start in matters here.
  app.dialogs.save_answers.push_back(std::nullopt);
  EXPECT_EQ(save_export(app.handle, raw("%PDF", "pdf", "Pilot"), access).value(), nullptr);
  EXPECT_EQ(app.dialogs.save_requests.at(0).folder, doc("pilot"));
}

TEST_F(SaveExport, WritesABodyKeptOnDiskWhole) {
  // 3 MiB plus 17 bytes, filled with i*7 wrapped to a byte, so a dropped, repeated or shifted
  // block changes the file's contents.
  std::string pdf(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < pdf.size(); ++i) pdf[i] = static_cast<char>(i * 7);
  auto spooled = qf::platform::SpooledBody::of(pdf);
  ASSERT_TRUE(spooled) << spooled.error();
  app.dialogs.answer_save(doc("Big"));
  // This overload takes the body as a descriptor and size, with the kind and name passed directly
  // instead of as headers.
  EXPECT_EQ(save_export(app.handle, qf::files::FileBytes{spooled->fd(), spooled->size()}, "pdf", std::nullopt, access)
                .value(),
            "Big.pdf");
  EXPECT_EQ(read_file(doc("Big.pdf")), pdf);
}

TEST_F(SaveExport, RefusesJsonPayloadsAndUnknownKindsBeforeAnyDialog) {
  // An ExportCall without raw_body counts as a JSON payload, and it is refused even though it
  // carries a valid kind.
  ExportCall json;
  json.headers.emplace_back("x-export-kind", "pdf");
  EXPECT_EQ(save_export(app.handle, json, access).error(), "Export bytes must be sent as a raw body.");
  // Kind matching is exact. An absent kind, upper case, a trailing space, an unknown kind and a
  // non-ASCII kind all give the same error.
  for (const std::optional<std::string>& kind :
       {std::optional<std::string>{}, std::optional<std::string>{"PDF"}, std::optional<std::string>{"pdf "},
        std::optional<std::string>{"docx"}, std::optional<std::string>{"pd\xC3\xA9"}}) {
    EXPECT_EQ(save_export(app.handle, raw("x", kind), access).error(),
              "Export request did not say what kind of file to write.");
  }
  // Every refusal above happens before the save dialog is asked.
  EXPECT_TRUE(app.dialogs.save_requests.empty());
}

TEST_F(SaveExport, KindSelectsTheFilterAndHeaderNamesIgnoreCase) {
  const std::tuple<const char*, const char*, const char*> kinds[] = {
      {"pdf", "PDF", "pdf"}, {"fountain", "Fountain screenplay", "fountain"}, {"fdx", "Final Draft screenplay", "fdx"}};
  for (const auto& [kind, filter, extension] : kinds) {
    // raw() gets no kind, so the mixed-case header added next is the only one that names it.
    ExportCall call = raw("x", std::nullopt);
    call.headers.emplace_back("X-Export-Kind", kind);
    app.dialogs.save_answers.push_back(std::nullopt);
    EXPECT_EQ(save_export(app.handle, call, access).value(), nullptr);
    EXPECT_EQ(app.dialogs.save_requests.back().filters.at(0).name, filter);
    EXPECT_EQ(app.dialogs.save_requests.back().filters.at(0).extensions.at(0), extension);
  }
}

// label becomes the test's name, header is the x-export-name value (nullopt meaning no header),
// and proposed is the expected suggested name.
struct NameCase {
  const char* label;
  std::optional<std::string> header;
  const char* proposed;
};

class ExportNames : public qf::test::CommandTest, public testing::WithParamInterface<NameCase> {};

TEST_P(ExportNames, ProposesTheDecodedPlainFileName) {
  app.dialogs.save_answers.push_back(std::nullopt);
  EXPECT_EQ(save_export(app.handle, raw("x", "pdf", GetParam().header), access).value(), nullptr);
  EXPECT_EQ(app.dialogs.save_requests.at(0).suggested_name, GetParam().proposed);
}

// Only a percent followed by two hex digits is decoded. Raw non-ASCII bytes in the header make the
// name count as absent. For example, "a%0Ab%00c%1B%7F%C2%85" decodes to newline, NUL, ESC, DEL and
// U+0085, and each becomes '_', giving "a_b_c___".
const NameCase name_cases[] = {
    {"curly_quotes_and_blank", "%E2%80%9CPilot%E2%80%9D%20draft", "\u201CPilot\u201D draft"},
    {"lower_case_hex", "caf%c3%a9", "caf\u00E9"},
    {"lone_percent_at_end", "50%", "50%"},
    {"percent_before_non_hex", "a%zzb%4", "a%zzb%4"},
    {"absent", std::nullopt, ""},
    {"not_visible_ascii_counts_as_absent", "caf\xC3\xA9", ""},
    {"invalid_utf8_replaced", "caf%E9", "caf\uFFFD"},
    {"folder_separators_replaced", "..%2F..%2Fetc%2Fpasswd", ".._.._etc_passwd"},
    {"control_characters_replaced", "a%0Ab%00c%1B%7F%C2%85", "a_b_c___"},
    {"dot_dot_emptied", "..", ""},
    {"dot_emptied", ".", ""},
    {"tab_allowed_in_header", "a\tb", "a_b"},
    {"right_to_left_override_dropped", "%e2%80%aefdp.exe", "fdp.exe"},
    {"isolates_and_marks_dropped", "Draft%20%E2%81%A6two%E2%81%A9%E2%80%8F%D8%9C.pdf", "Draft two.pdf"},
    {"other_format_characters_kept", "a%E2%80%8Db%E2%80%94c", "a\u200Db\u2014c"},
};
// Each case's label becomes the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Commands, ExportNames, testing::ValuesIn(name_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// The extension check ignores case: "x.PDF" is kept as it is, while "x.fountain" gains ".pdf".
// "/w/.pdf" becomes ".pdf.pdf" because a name made of a leading dot and letters has no extension.
TEST(ExportPath, AppendsTheKindsExtensionUnlessAlreadyThere) {
  const std::tuple<const char*, ExportKind, const char*> cases[] = {
      {"/w/x.PDF", ExportKind::Pdf, "/w/x.PDF"},
      {"/w/x", ExportKind::Pdf, "/w/x.pdf"},
      {"/w/x.fountain", ExportKind::Pdf, "/w/x.fountain.pdf"},
      {"/w/notes.txt", ExportKind::Pdf, "/w/notes.txt.pdf"},
      {"/w/draft.", ExportKind::Pdf, "/w/draft..pdf"},
      {"/w/.pdf", ExportKind::Pdf, "/w/.pdf.pdf"},
      {"/w/x.Fdx", ExportKind::Fdx, "/w/x.Fdx"},
      {"/w/x.fdx", ExportKind::Fountain, "/w/x.fdx.fountain"},
  };
  for (const auto& [chosen, kind, final_path] : cases) EXPECT_EQ(export_path(chosen, kind).native(), final_path);
}

TEST_F(SaveExport, RefusesToOverwriteAnApprovedScriptEvenAfterTheDialogConfirmed) {
  write_file(doc("s.fountain"), "my script");
  open_via_dialog(doc("s.fountain"));
  // The dialog answers with the open script itself, which is refused even though the dialog would
  // have confirmed the overwrite.
  app.dialogs.answer_save(doc("s.fountain"));
  EXPECT_EQ(save_export(app.handle, raw("export", "fountain", "s"), access).error(),
            "\u201Cs.fountain\u201D is one of your scripts. Use Save or Save As to write it, or export under another "
            "name.");
  // Reached only through the appended extension: refused as well.
  app.dialogs.answer_save(doc("s"));
  EXPECT_EQ(save_export(app.handle, raw("export", "fountain", "s"), access).error(),
            "\u201Cs.fountain\u201D is one of your scripts. Use Save or Save As to write it, or export under another "
            "name.");
  EXPECT_EQ(read_file(doc("s.fountain")), "my script");
  // The refusal comes before any Replace prompt.
  EXPECT_TRUE(app.dialogs.message_requests.empty());
}

TEST_F(SaveExport, RefusesTheSameScriptReachedThroughALinkedFolderOrDotDot) {
  std::filesystem::create_directory(docs / "real");
  std::filesystem::create_directory(docs / "other");
  std::filesystem::create_directory_symlink(docs / "real", docs / "linked");
  write_file(docs / "real" / "s.fountain", "my script");
  open_via_dialog(docs / "real" / "s.fountain");
  // Both routes resolve to real/s.fountain, one through the directory link and one through "..".
  // This shows the comparison follows links and "..".
  for (const auto& chosen : {docs / "linked" / "s.fountain", docs / "other" / ".." / "real" / "s.fountain"}) {
    app.dialogs.answer_save(chosen);
    EXPECT_EQ(save_export(app.handle, raw("export", "fountain", "s"), access).error(),
              "\u201Cs.fountain\u201D is one of your scripts. Use Save or Save As to write it, or export under "
              "another name.");
  }
  EXPECT_EQ(read_file(docs / "real" / "s.fountain"), "my script");
}

TEST_F(SaveExport, AsksReplaceFileOnlyForTheAppendedExtension) {
  write_file(doc("x.pdf"), "old pdf");
  app.dialogs.answer_save(doc("x"));
  // A false answer declines the Replace prompt, so the old file stays and save_export answers
  // null.
  app.dialogs.message_answers.push_back(false);
  EXPECT_EQ(save_export(app.handle, raw("new pdf", "pdf", "x"), access).value(), nullptr);
  EXPECT_EQ(read_file(doc("x.pdf")), "old pdf");
  ASSERT_EQ(app.dialogs.message_requests.size(), 1u);
  EXPECT_EQ(app.dialogs.message_requests[0].title, "Replace file?");
  EXPECT_EQ(app.dialogs.message_requests[0].text, "\u201Cx.pdf\u201D already exists. Replace it?");
  EXPECT_EQ(app.dialogs.message_requests[0].ok_label, "Replace");
  EXPECT_EQ(app.dialogs.message_requests[0].cancel_label, "Cancel");

  app.dialogs.answer_save(doc("x"));
  app.dialogs.message_answers.push_back(true);
  EXPECT_EQ(save_export(app.handle, raw("new pdf", "pdf", "x"), access).value(), "x.pdf");
  EXPECT_EQ(read_file(doc("x.pdf")), "new pdf");

  // Choosing x.pdf directly adds no extension, so no second prompt is asked and the prompt count
  // stays at 2.
  app.dialogs.answer_save(doc("x.pdf"));  // the existing file itself: the dialog asked already
  EXPECT_EQ(save_export(app.handle, raw("newer pdf", "pdf", "x"), access).value(), "x.pdf");
  EXPECT_EQ(read_file(doc("x.pdf")), "newer pdf");
  EXPECT_EQ(app.dialogs.message_requests.size(), 2u);
}

TEST_F(SaveExport, FailedWriteGivesTheExportSentenceAndKeepsTheOldFile) {
  // A missing parent folder gets the folder sentence rather than the raw OS error.
  app.dialogs.answer_save(docs / "gone" / "x.pdf");
  EXPECT_EQ(save_export(app.handle, raw("pdf", "pdf"), access).error(),
            "The folder for \u201Cx.pdf\u201D isn't there any more. Choose another folder.");
  // A directory at the target path fails inside the write, and the OS error text is passed through
  // after the file name.
  std::filesystem::create_directory(doc("taken.pdf"));
  app.dialogs.answer_save(doc("taken.pdf"));
  EXPECT_EQ(save_export(app.handle, raw("pdf", "pdf"), access).error(),
            "Could not export \u201Ctaken.pdf\u201D: Is a directory (os error 21)");
  // A chosen location with no local path, only a URI, is refused with not_local_file_message.
  app.dialogs.save_answers.push_back(qf::platform::ChosenLocation{std::nullopt, "smb://host/share/x.pdf"});
  EXPECT_EQ(save_export(app.handle, raw("pdf", "pdf"), access).error(), not_local_file_message);
}

class ShowLog : public qf::test::CommandTest {};

TEST_F(ShowLog, RevealsTheLogFileWhenThereIsOne) {
  std::filesystem::create_directories(app.handle.log_dir);
  write_file(app.handle.log_dir / "quillframe-writer.log", "line\n");
  // When the log file exists it is revealed in its folder, and nothing is opened.
  EXPECT_EQ(show_log(app.handle).value(), nullptr);
  EXPECT_EQ(app.opener.revealed, (std::vector<std::filesystem::path>{app.handle.log_dir / "quillframe-writer.log"}));
  EXPECT_TRUE(app.opener.opened.empty());
}

TEST_F(ShowLog, CreatesAndOpensTheFolderWhenThereIsNoLogYet) {
  // With no log file, the log folder is created first and then opened.
  EXPECT_EQ(show_log(app.handle).value(), nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(app.handle.log_dir));
  EXPECT_EQ(app.opener.opened, (std::vector<std::filesystem::path>{app.handle.log_dir}));
  EXPECT_TRUE(app.opener.revealed.empty());
}

TEST_F(ShowLog, FailuresAnswerTheirText) {
  // The opener's failure text is returned unchanged, both when opening the folder and when
  // revealing the file.
  app.opener.fail_with = "no file manager";
  EXPECT_EQ(show_log(app.handle).error(), "no file manager");
  write_file(app.handle.log_dir / "quillframe-writer.log", "x");
  EXPECT_EQ(show_log(app.handle).error(), "no file manager");
  // The log folder path is taken by a regular file, so creating the folder fails with "Not a
  // directory".
  qf::test::FakeApp blocked(data / "file-in-the-way");
  write_file(data / "file-in-the-way", "x");
  EXPECT_EQ(show_log(blocked.handle).error(), "Not a directory");
}

}  // namespace
