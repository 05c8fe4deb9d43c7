/*
 * Tests saving copies of a script. copy_stem checks a suggested name and strips a .fountain
 * extension of any letter case. write_new writes text to a new numbered file in a folder and never
 * overwrites a file. save_copy_for and sync_save_copy put the copy beside the script, or in a
 * fallback folder when that fails. sync_save_copy_as asks a save dialog first. CommandTest
 * supplies the folders, the access list of approved scripts, and scripted dialog answers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "../commands/command_fixture.hpp"
#include "commands/sync_commands.hpp"
#include "copies/copy_names.hpp"
#include "copies/save_copy.hpp"
#include "files/read_script.hpp"

namespace {

namespace fs = std::filesystem;
using qf::copies::copy_stem;
using qf::test::mode_of;
using qf::test::read_file;
using qf::test::write_file;

struct StemCase {
  const char* name;
  std::string suggested;
  std::string stem_or_message;
};
class CopyStem : public testing::TestWithParam<StemCase> {};

TEST_P(CopyStem, TakesOnlyPlainFountainNames) {
  const auto got = copy_stem(GetParam().suggested);
  // A valid name yields the stem and a refused one yields a message, so both are compared as one
  // string.
  EXPECT_EQ(got ? *got : got.error(), GetParam().stem_or_message);
}

const std::string plain = "A copy needs a plain file name.";
const std::string fountain = "A copy is saved as a .fountain file.";
// A name with a folder part, a control character, or a blank at either end (a no-break space
// included) is refused as not plain. A blank just before the extension stays in the stem. Another
// extension gets its own message.
const StemCase stem_cases[] = {
    {"dated_copy", "Pilot (this computer's copy 2025-03-03 09.05).fountain", "Pilot (this computer's copy 2025-03-03 09.05)"},
    {"upper_case_extension", "Pilot.FOUNTAIN", "Pilot"},
    {"stem_ending_in_a_blank", "Pilot .fountain", "Pilot "},
    {"other_extension", "notes.txt", fountain},
    {"bare_extension", ".fountain", plain},
    {"only_the_extension_after_a_letter", "a.fountain", "a"},
    {"leading_blank", " Pilot.fountain", plain},
    {"trailing_blank", "Pilot.fountain ", plain},
    {"trailing_no_break_space", "Pilot.fountain\xc2\xa0", plain},
    {"folder", "a/b.fountain", plain},
    {"parent_folder", "../b.fountain", plain},
    {"backslash", "a\\b.fountain", plain},
    {"new_line", "a\nb.fountain", plain},
    {"nul", std::string("a\0b.fountain", 12), plain},
    {"c1_control", "a\xc2\x85" "b.fountain", plain},
    {"delete", "a\x7f" "b.fountain", plain},
    {"empty", "", plain},
};
INSTANTIATE_TEST_SUITE_P(Names, CopyStem, testing::ValuesIn(stem_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class CopiesTest : public qf::test::CommandTest {
 protected:
  // The fallback folder is sync-copies under the data folder, and it is not created in advance.
  qf::sync::CopyFallback fallback{data / "sync-copies"};
  std::string script = doc("Pilot.fountain").string();
  const std::string name = "Pilot (this computer's copy 2025-03-03 09.05).fountain";
  // Before each test, the script exists and is approved in access, since copies are refused for a
  // script that is not open in the app.
  void SetUp() override {
    write_file(script, "old");
    access.approve(script);
  }
};

TEST_F(CopiesTest, ACopyTakesTheNextFreeNumberAndNeverOverwrites) {
  write_file(doc(name), "keep me");
  // The suggested name is taken, so the copy gets " 2" before the extension. The existing file
  // keeps its content, and beside true says the copy landed in the script's folder.
  auto copy = qf::commands::sync_save_copy(script, name, "new text", access, fallback).value();
  EXPECT_EQ(copy.dump(), nlohmann::ordered_json({{"path", doc("Pilot (this computer's copy 2025-03-03 09.05) 2.fountain").string()},
                                                 {"name", "Pilot (this computer's copy 2025-03-03 09.05) 2.fountain"},
                                                 {"beside", true}})
                             .dump());
  EXPECT_EQ(read_file(doc(name)), "keep me");
  EXPECT_EQ(read_file(copy["path"].get<std::string>()), "new text");
  // Copies are created readable and writable by their owner only.
  EXPECT_EQ(mode_of(copy["path"].get<std::string>()), 0600u);
}

TEST_F(CopiesTest, ACopyIsPublishedWholeAndLeavesNoTemporaryFile) {
  const std::string text(1 << 20, 'x');
  // A 1 MiB text checks that the whole text arrives.
  auto copy = qf::copies::write_new(docs, "Pilot (QuillFrame copy)", text);
  ASSERT_TRUE(copy);
  EXPECT_EQ(read_file(*copy), text);
  EXPECT_EQ(mode_of(*copy), 0600u);
  // Only the script and the copy: the temporary file the text was written into is gone.
  EXPECT_EQ(qf::test::entry_count(docs), 2u);
  struct stat st{};
  ASSERT_EQ(::stat(copy->c_str(), &st), 0);
  // A link count of 1 means no second name, such as a leftover temporary file, still points at the
  // copy's data.
  EXPECT_EQ(st.st_nlink, 1u);
}

TEST_F(CopiesTest, LongestNamesAndTheLastNumber) {
  // The longest stem whose numbered names still fit the 255-byte limit of a file name.
  const std::string stem(255 - std::string(" 999.fountain").size(), 'x');
  write_file(doc(stem + ".fountain"), "");
  // With the bare name and numbers 2 to 998 taken, write_new must pick 999, and the call after
  // that finds every name taken.
  for (int n = 2; n <= 998; ++n) write_file(doc(stem + " " + std::to_string(n) + ".fountain"), "");
  auto last = qf::copies::write_new(docs, stem, "t");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->filename(), stem + " 999.fountain");
  auto full = qf::copies::write_new(docs, stem, "t");
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().text(), "too many copies with that name");

  // A name too long for the file system is an error, not a loop through 999 names.
  const std::string too_long(300, 'y');
  // A 300-byte stem is over the 255-byte name limit, so write_new fails without creating anything.
  // The count stays at the script plus 999 names.
  EXPECT_FALSE(qf::copies::write_new(docs, too_long, "t"));
  EXPECT_EQ(qf::test::entry_count(docs), 1u + 999u);  // the script and the 999 names
}

TEST_F(CopiesTest, WhenAllNamesBesideAreTakenTheCopyGoesToTheFallbackFolder) {
  write_file(doc("Full.fountain"), "");
  for (int n = 2; n <= 999; ++n) write_file(doc("Full " + std::to_string(n) + ".fountain"), "");
  testing::internal::CaptureStderr();
  // Every name beside the script is taken, so the copy goes to the fallback folder under the
  // suggested name, and the reason is printed to stderr.
  auto copy = qf::commands::sync_save_copy(script, "Full.fountain", "t", access, fallback).value();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(copy["beside"], false);
  EXPECT_EQ(copy["path"], (fallback.folder / "Full.fountain").string());
  EXPECT_NE(log.find("a sync copy could not be saved beside its script (AlreadyExists); saving it in the app's data folder"),
            std::string::npos);
}

TEST_F(CopiesTest, AReadOnlyScriptFolderSendsTheCopyToTheFallbackFolder) {
  // Root is needed to run the save as an unprivileged user.
  QF_SKIP_UNLESS_ROOT();
  // Mode 0755 lets the other user read these folders but not create anything in them.
  for (const auto& p : {dir.path(), docs, data}) fs::permissions(p, fs::perms(0755));
  auto copy = qf::test::as_unprivileged([&] {
    // The fallback folder belongs to the user (as the data folder does); the script's folder does not.
    return qf::copies::save_copy_for(access, fallback.folder, script, name, "t");
  });
  // "nobody" may not create the fallback folder under root's data folder either: make it theirs first.
  if (!copy) {
    // The fallback folder is created and handed to the unprivileged user, and the save is tried
    // once more.
    fs::create_directories(fallback.folder);
    ::chown(fallback.folder.c_str(), qf::test::nobody, qf::test::nobody);
    copy = qf::test::as_unprivileged([&] { return qf::copies::save_copy_for(access, fallback.folder, script, name, "t"); });
  }
  ASSERT_TRUE(copy) << copy.error().message;
  EXPECT_FALSE(copy->beside);
  EXPECT_EQ(fs::path(copy->path).parent_path(), fallback.folder);
  EXPECT_EQ(mode_of(copy->path), 0600u);
  // Nothing was written beside the script.
  EXPECT_FALSE(fs::exists(doc(name)));
}

TEST_F(CopiesTest, RefusalsComeBeforeAnythingIsWritten) {
  struct Case {
    std::string script, name, text, message;
  };
  const std::string limit(qf::files::script_size_limit, 'a');
  // Three refusals: a script that was never approved, a name that is not .fountain, and a text one
  // byte over script_size_limit. Each is a storage error, and no file is written (the count stays
  // at 1).
  const Case cases[] = {
      {doc("never-opened.fountain").string(), name, "t", "A copy is saved beside a script that is open in the app."},
      {script, "notes.txt", "t", "A copy is saved as a .fountain file."},
      {script, name, limit + "a", "That is too large to be a script."},
  };
  for (const auto& c : cases) {
    auto refused = qf::commands::sync_save_copy(c.script, c.name, c.text, access, fallback);
    ASSERT_FALSE(refused) << c.message;
    EXPECT_EQ(refused.error().message, c.message);
    EXPECT_EQ(refused.error().kind, qf::sync::SyncKind::storage);
  }
  EXPECT_EQ(qf::test::entry_count(docs), 1u);
  // A text exactly at the limit is accepted.
  EXPECT_TRUE(qf::commands::sync_save_copy(script, name, limit, access, fallback));
}

TEST_F(CopiesTest, SaveCopyAsNeverReplacesThePickedFileAndTellsWhetherItIsBeside) {
  write_file(doc("Draft.fountain"), "keep");
  fs::create_directory_symlink(docs, dir / "via-link");
  // The answer goes through a symlink to the docs folder, and the copy still counts as beside.
  // Draft.fountain exists, so the copy becomes Draft 2.fountain.
  app.dialogs.answer_save(dir / "via-link" / "Draft.fountain");
  auto copy = qf::commands::sync_save_copy_as(script, name, "t", app.handle, access).value();
  EXPECT_EQ(copy["name"], "Draft 2.fountain");
  EXPECT_EQ(copy["beside"], true);
  EXPECT_EQ(read_file(doc("Draft.fountain")), "keep");
  EXPECT_EQ(app.dialogs.save_requests.back().title, "Save a copy");

  // The .txt extension of the answer is replaced by .fountain. The answer is in the data folder,
  // not the script's folder, so beside is false.
  app.dialogs.answer_save(data / "Scene 12.txt");
  copy = qf::commands::sync_save_copy_as(script, name, "t", app.handle, access).value();
  EXPECT_EQ(copy["name"], "Scene 12.fountain");
  EXPECT_EQ(copy["beside"], false);

  // A cancelled dialog returns null. An answer with no local path, only a remote address, is
  // refused.
  app.dialogs.save_answers.push_back(std::nullopt);
  EXPECT_TRUE(qf::commands::sync_save_copy_as(script, name, "t", app.handle, access).value().is_null());
  app.dialogs.save_answers.push_back(qf::platform::ChosenLocation{std::nullopt, "sftp://host/x.fountain"});
  EXPECT_EQ(qf::commands::sync_save_copy_as(script, name, "t", app.handle, access).error().message,
            "Choose a folder on this computer for the copy.");
  // A bad name is refused before any dialog opens.
  EXPECT_EQ(qf::commands::sync_save_copy_as(script, "x.txt", "t", app.handle, access).error().message,
            "A copy is saved as a .fountain file.");
}

}  // namespace
