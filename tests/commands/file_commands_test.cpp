/*
 * Runs the file commands against real files in a temporary folder. Each test scripts the fake
 * dialogs, calls a command with the shared FileAccess, and checks the answer, the files on disk
 * and the recent-files list. A path becomes usable only once the open or save-as dialog approves
 * it, so most tests start with open_via_dialog. A save carries an ExpectedStamp of time, size and
 * digest from the last open or save answer; when the file on disk differs, the save answers
 * changedOnDisk instead of writing, unless it is forced.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <future>

#include "command_fixture.hpp"
#include "commands/file_helpers.hpp"
#include "files/read_script.hpp"
#include "platform/user_folders.hpp"
#include "recent/recent_files.hpp"

using namespace qf::commands;
using qf::test::read_file;
using qf::test::write_file;

namespace {

class FileCommands : public qf::test::CommandTest {};

// UTIME_OMIT leaves the access time alone. The modification time is split into seconds and
// nanoseconds: 1'700'000'000'042 ms becomes 1'700'000'000 s and 42'000'000 ns.
void set_mtime_ms(const std::filesystem::path& path, std::uint64_t ms) {
  struct timespec times[2] = {{0, UTIME_OMIT},
                              {static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1'000'000)}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Reads the list back from the file on disk, so the tests see what was written rather than state
// held in memory.
std::vector<std::string> recent_texts(const std::filesystem::path& file) {
  std::vector<std::string> out;
  const auto list = qf::recent::RecentFiles::load(file);
  for (const auto& p : list.paths()) out.push_back(p.native());
  return out;
}

TEST_F(FileCommands, OpenDialogReadsApprovesAndListsTheScript) {
  write_file(doc("pilot.fountain"), "\xEF\xBB\xBFINT. ROOM - DAY\r\n");
  set_mtime_ms(doc("pilot.fountain"), 1'700'000'000'042);
  const auto opened = open_via_dialog(doc("pilot.fountain"));
  // The three leading bytes are dropped from contents but counted in size and digest. "INT. ROOM -
  // DAY\r\n" is 17 bytes, so 3 + 17 = 20.
  EXPECT_EQ(opened.dump(), CommandValue({{"path", doc("pilot.fountain").native()},
                                         {"name", "pilot.fountain"},
                                         {"contents", "INT. ROOM - DAY\r\n"},
                                         {"modifiedMs", 1'700'000'000'042u},
                                         {"size", 20u},
                                         {"sha256", qf::files::sha256_hex("\xEF\xBB\xBFINT. ROOM - DAY\r\n")}})
                               .dump());
  ASSERT_EQ(app.dialogs.open_requests.size(), 1u);
  const auto& filters = app.dialogs.open_requests[0].filters;
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0].name, "Screenplay");
  EXPECT_EQ(filters[0].extensions, (std::vector<std::string>{"fountain", "spmd", "txt"}));
  // A successful open both approves the path and lists it.
  EXPECT_TRUE(access.is_approved(doc("pilot.fountain")));
  EXPECT_EQ(recent_texts(data / "recent-files.json"), (std::vector<std::string>{doc("pilot.fountain").native()}));
}

TEST_F(FileCommands, OpenDialogCancelledOrFailedApprovesNothing) {
  app.dialogs.open_answers.push_back(std::nullopt);
  // A cancelled dialog answers null, not an error.
  EXPECT_EQ(open_file_dialog(app.handle, access).value(), nullptr);

  write_file(doc("report.docx"), "PK\x03\x04\xFF\xFE");
  app.dialogs.answer_open(doc("report.docx"));
  EXPECT_EQ(open_file_dialog(app.handle, access).error(),
            "\u201Creport.docx\u201D isn't plain text, so QuillFrame Writer can't open it without risking the words in "
            "it. Scripts from Final Draft or Word come in through Import.");
  EXPECT_FALSE(access.is_approved(doc("report.docx")));
  // The refused open never creates the recent-files file.
  EXPECT_FALSE(std::filesystem::exists(data / "recent-files.json"));
}

TEST_F(FileCommands, DialogAnswersGivenAsUrlsBecomeLocalPathsOrAreRefused) {
  write_file(doc("my draft.fountain"), "text");
  // %20 decodes to a space, giving the path of "my draft.fountain".
  app.dialogs.open_answers.push_back(qf::platform::ChosenLocation{
      std::nullopt, "file://" + docs.native() + "/my%20draft.fountain"});
  EXPECT_EQ(open_file_dialog(app.handle, access).value()["path"], doc("my draft.fountain").native());
  app.dialogs.open_answers.push_back(qf::platform::ChosenLocation{std::nullopt, "sftp://host/x.fountain"});
  EXPECT_EQ(open_file_dialog(app.handle, access).error(), not_local_file_message);
  // A file URL that names a host is refused just like a URL with another scheme.
  app.dialogs.open_answers.push_back(qf::platform::ChosenLocation{std::nullopt, "file://server/x.fountain"});
  EXPECT_EQ(open_file_dialog(app.handle, access).error(), not_local_file_message);
}

// Approval compares path text exactly, so only the form the dialog gave opens.
TEST_F(FileCommands, OpenRecentFileOnlyOpensApprovedPaths) {
  write_file(doc("a.fountain"), "A");
  EXPECT_EQ(open_recent_file(doc("a.fountain"), access).error(), "That file is not in your recent files.");
  open_via_dialog(doc("a.fountain"));
  EXPECT_EQ(open_recent_file(doc("a.fountain"), access).value()["contents"], "A");
  // "..", or a different case, is another path: refused even though it names the same file.
  EXPECT_EQ(open_recent_file((docs / "x" / ".." / "a.fountain").native(), access).error(),
            "That file is not in your recent files.");
  // A listed script that was deleted: the open message, and the entry stays listed.
  std::filesystem::remove(doc("a.fountain"));
  // The open failure leaves the list as it was.
  EXPECT_EQ(open_recent_file(doc("a.fountain"), access).error(),
            "\u201Ca.fountain\u201D isn't there any more. It may have been moved, renamed or deleted.");
  EXPECT_EQ(recent_texts(data / "recent-files.json"), (std::vector<std::string>{doc("a.fountain").native()}));
}

TEST_F(FileCommands, SaveFileRefusesUnapprovedPathsUntilSaveAsApprovesThem) {
  // ExpectedStamp{} records nothing, so no comparison with the disk is made. The refusal comes
  // from the path not being approved, and nothing is written.
  EXPECT_EQ(save_file(doc("new.fountain"), "words", qf::files::ExpectedStamp{}, false, access).error(),
            "Choose where to save this script first.");
  EXPECT_FALSE(std::filesystem::exists(doc("new.fountain")));
  app.dialogs.answer_save(doc("new.fountain"));
  const auto saved_as = save_file_as("words", "new", app.handle, access);
  ASSERT_TRUE(saved_as) << saved_as.error();
  const auto saved = save_file(doc("new.fountain"), "more words", qf::files::ExpectedStamp{}, false, access).value();
  EXPECT_EQ(saved["kind"], "saved");
  EXPECT_EQ(saved["name"], "new.fountain");
  // The file's own modification time, read here with stat, in whole milliseconds.
  struct stat st{};
  ASSERT_EQ(::stat(doc("new.fountain").c_str(), &st), 0);
  // Converted as seconds × 1000 plus nanoseconds / 1'000'000, dropping the remainder.
  EXPECT_EQ(saved["modifiedMs"], static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000);
  EXPECT_EQ(read_file(doc("new.fountain")), "more words");
}

TEST_F(FileCommands, SaveFileReportsAChangeOnDiskInsteadOfOverwritingIt) {
  write_file(doc("s.fountain"), "theirs");
  open_via_dialog(doc("s.fountain"));
  set_mtime_ms(doc("s.fountain"), 1'700'000'000'000);
  // Both neighbours of the file's time are refused, so the time comparison is exact to the
  // millisecond and the file keeps its text.
  for (const std::uint64_t expected : {1'700'000'000'001u, 1'699'999'999'999u}) {  // a millisecond either way
    const auto answer = save_file(doc("s.fountain"), "mine", {expected}, false, access).value();
    EXPECT_EQ(answer.dump(), R"({"kind":"changedOnDisk","diskModifiedMs":1700000000000})");
    EXPECT_EQ(read_file(doc("s.fountain")), "theirs");
  }
  EXPECT_EQ(save_file(doc("s.fountain"), "mine", {1'700'000'000'000u}, false, access).value()["kind"], "saved");
  set_mtime_ms(doc("s.fountain"), 1'600'000'000'000);
  // An empty stamp skips the check even though the file's time moved back to 1'600'000'000'000.
  EXPECT_EQ(save_file(doc("s.fountain"), "mine 2", qf::files::ExpectedStamp{}, false, access).value()["kind"], "saved");
  set_mtime_ms(doc("s.fountain"), 1'600'000'000'000);
  // force = true writes despite a stamp of 5 that matches nothing.
  const auto forced = save_file(doc("s.fountain"), "mine 3", {5u}, true, access).value();
  EXPECT_EQ(forced["kind"], "saved");
  EXPECT_EQ(read_file(doc("s.fountain")), "mine 3");
}

// Another program appends a line and puts the old time back (cp -p, rsync -t, touch -r): the time alone
// cannot tell, the recorded size and content do. The stamp the page sends back is the one the open or
// the save answered.
TEST_F(FileCommands, ALineAddedUnderTheOldTimeIsAChangeOnDiskForTheSaveAndTheWatch) {
  struct Case {
    const char* what;
    std::string theirs;  // what the other program leaves, under the time the file had
    bool changed;
  };
  const std::string mine = "INT. HOUSE - DAY\n";
  // mine is 17 bytes. The second case is also 17 bytes, so only the digest can tell it apart from
  // mine.
  const std::vector<Case> cases = {
      {"a line appended", mine + "ANOTHER PROGRAM WROTE THIS.\n", true},
      {"the same length, other words", "INT. HOUSE - END\n", true},
      {"the same bytes written again", mine, false},
  };
  for (const auto& c : cases) {
    write_file(doc("clean.fountain"), mine);
    const auto opened = open_via_dialog(doc("clean.fountain"));
    const qf::files::ExpectedStamp recorded{opened["modifiedMs"].get<std::uint64_t>(), opened["size"].get<std::uint64_t>(),
                                            opened["sha256"].get<std::string>()};
    write_file(doc("clean.fountain"), c.theirs);
    // The time recorded at open is put back after the other program writes, so the time alone
    // cannot tell.
    set_mtime_ms(doc("clean.fountain"), *recorded.modified_ms);
    EXPECT_EQ(file_changed(doc("clean.fountain"), recorded, access, probe).value(), c.changed) << c.what;
    // The save sees the same difference as file_changed, and writes only when nothing changed.
    const auto answer = save_file(doc("clean.fountain"), mine + "MINE.\n", recorded, false, access).value();
    EXPECT_EQ(answer["kind"], c.changed ? "changedOnDisk" : "saved") << c.what;
    EXPECT_EQ(read_file(doc("clean.fountain")), c.changed ? c.theirs : mine + "MINE.\n") << c.what;
    if (!c.changed) {
      // The stamp a save answers is the next save's record: nothing changed, nothing asked.
      const qf::files::ExpectedStamp next{answer["modifiedMs"].get<std::uint64_t>(), answer["size"].get<std::uint64_t>(),
                                          answer["sha256"].get<std::string>()};
      // "MINE.\n" adds 6 bytes, so the answered size is 17 + 6 = 23.
      EXPECT_EQ(next.size, mine.size() + 6) << c.what;
      EXPECT_EQ(file_changed(doc("clean.fountain"), next, access, probe).value(), false) << c.what;
      EXPECT_EQ(save_file(doc("clean.fountain"), "again", next, false, access).value()["kind"], "saved") << c.what;
    }
  }
  // Nothing recorded: the watch has nothing to compare (false), a save does not ask.
  EXPECT_EQ(file_changed(doc("clean.fountain"), {}, access, probe).value(), false);
  std::filesystem::remove(doc("clean.fountain"));
  // Once the file is deleted and a stamp has been recorded, the watch answers null rather than
  // true or false.
  EXPECT_EQ(file_changed(doc("clean.fountain"), {1u, 1u, std::nullopt}, access, probe).value(), nullptr);
  // The watch works only for an opened path.
  EXPECT_EQ(file_changed(doc("other.fountain"), {1u}, access, probe).error(), "That file is not open.");
}

// A script past the focus check's content bound, rewritten by another program at the same size under the
// old time (touch -r): the save compares its content and asks instead of writing over it.
TEST_F(FileCommands, ALargeScriptRewrittenAtTheSameSizeAndTimeIsAChangeOnDiskForTheSave) {
  // The script is 4096 bytes past the bound, and its digest is still recorded at open.
  const std::string mine(qf::files::content_check_limit + 4096, 'm');
  write_file(doc("large.fountain"), mine);
  const auto opened = open_via_dialog(doc("large.fountain"));
  ASSERT_TRUE(opened["sha256"].is_string()) << "the open records the digest of a large script too";
  const qf::files::ExpectedStamp recorded{opened["modifiedMs"].get<std::uint64_t>(), opened["size"].get<std::uint64_t>(),
                                          opened["sha256"].get<std::string>()};
  std::string theirs = mine;
  // One byte in the middle changes, so size and time match and only the digest differs.
  theirs[theirs.size() / 2] = 't';
  write_file(doc("large.fountain"), theirs);
  set_mtime_ms(doc("large.fountain"), *recorded.modified_ms);
  const auto answer = save_file(doc("large.fountain"), mine + "MINE.\n", recorded, false, access).value();
  EXPECT_EQ(answer["kind"], "changedOnDisk");
  EXPECT_EQ(read_file(doc("large.fountain")), theirs);
  // Untouched, the same script saves, and the stamp it answers is the next save's record.
  write_file(doc("large.fountain"), mine);
  set_mtime_ms(doc("large.fountain"), *recorded.modified_ms);
  const auto saved = save_file(doc("large.fountain"), mine + "MINE.\n", recorded, false, access).value();
  ASSERT_EQ(saved["kind"], "saved");
  // The answered digest covers the text just written, so it can serve as the next save's record.
  EXPECT_EQ(saved["sha256"], qf::files::sha256_hex(mine + "MINE.\n"));
}

// Opened through a symbolic link, the script saves into the link's target; the link stays, the stamp the
// save answers is the target's, so the next save does not ask.
TEST_F(FileCommands, ASaveThroughASymbolicLinkWritesItsTargetAndKeepsTheLink) {
  std::filesystem::create_directory(docs / "kept");
  write_file(docs / "kept" / "pilot.fountain", "old\n");
  // The link target is relative, so it resolves from docs to docs/kept/pilot.fountain.
  std::filesystem::create_symlink("kept/pilot.fountain", doc("pilot.fountain"));
  const auto opened = open_via_dialog(doc("pilot.fountain"));
  const qf::files::ExpectedStamp recorded{opened["modifiedMs"].get<std::uint64_t>(), opened["size"].get<std::uint64_t>(),
                                          opened["sha256"].get<std::string>()};
  const auto saved = save_file(doc("pilot.fountain"), "new\n", recorded, false, access).value();
  ASSERT_EQ(saved["kind"], "saved");
  // The answer keeps the link path the writer opened, not the target's path.
  EXPECT_EQ(saved["path"], doc("pilot.fountain").native()) << "the writer's name for it";
  EXPECT_TRUE(std::filesystem::is_symlink(doc("pilot.fountain")));
  EXPECT_EQ(read_file(docs / "kept" / "pilot.fountain"), "new\n");
  // The target is written in place: the folder holds one entry, with nothing left beside it.
  EXPECT_EQ(qf::test::entry_count(docs / "kept"), 1u);
  const qf::files::ExpectedStamp next{saved["modifiedMs"].get<std::uint64_t>(), saved["size"].get<std::uint64_t>(),
                                      saved["sha256"].get<std::string>()};
  EXPECT_EQ(file_changed(doc("pilot.fountain"), next, access, probe).value(), false);
  EXPECT_EQ(save_file(doc("pilot.fountain"), "newer\n", next, false, access).value()["kind"], "saved");
  // Another program writes the target under the old time: asked through the link as well.
  write_file(docs / "kept" / "pilot.fountain", "THEIRS\n");
  set_mtime_ms(docs / "kept" / "pilot.fountain", *next.modified_ms);
  EXPECT_EQ(save_file(doc("pilot.fountain"), "mine\n", next, false, access).value()["kind"], "changedOnDisk");
}

// "Keep both": the writer's text goes into a new file beside the script, never over one; the script stays
// as the other program left it.
TEST_F(FileCommands, ACopyBesideTheScriptTakesTheNextFreeNumberAndKeepsTheScript) {
  // "pilot 3" is already taken, so the first copy gets 2 and the second skips 3 and gets 4.
  write_file(doc("pilot.fountain"), "THEIRS\n");
  write_file(doc("pilot 3.fountain"), "someone else's\n");
  // Copying needs the script to be open first.
  EXPECT_EQ(save_file_copy(doc("pilot.fountain"), "MINE\n", access).error(), "That file is not open.");
  open_via_dialog(doc("pilot.fountain"));
  const auto first = save_file_copy(doc("pilot.fountain"), "MINE 1\n", access).value();
  const auto second = save_file_copy(doc("pilot.fountain"), "MINE 2\n", access).value();
  EXPECT_EQ(first.dump(), CommandValue({{"path", doc("pilot 2.fountain").native()}, {"name", "pilot 2.fountain"}}).dump());
  EXPECT_EQ(second["name"], "pilot 4.fountain");
  EXPECT_EQ(read_file(doc("pilot 2.fountain")), "MINE 1\n");
  EXPECT_EQ(read_file(doc("pilot 4.fountain")), "MINE 2\n");
  EXPECT_EQ(read_file(doc("pilot 3.fountain")), "someone else's\n");
  EXPECT_EQ(read_file(doc("pilot.fountain")), "THEIRS\n");
  // The copy is created readable and writable by its owner only.
  EXPECT_EQ(qf::test::mode_of(doc("pilot 2.fountain")), 0600u);
  EXPECT_TRUE(access.is_approved(doc("pilot 2.fountain"))) << "in the recent files, to open it";
  write_file(doc("notes.txt"), "x");
  open_via_dialog(doc("notes.txt"));
  // The number goes before the extension, so notes.txt gives "notes 2.txt".
  EXPECT_EQ(save_file_copy(doc("notes.txt"), "y", access).value()["name"], "notes 2.txt");
}

TEST_F(FileCommands, SaveIntoAFolderDeletedUnderTheOpenScriptKeepsNothingHalfWritten) {
  std::filesystem::create_directory(docs / "act1");
  write_file(docs / "act1" / "s.fountain", "old");
  open_via_dialog(docs / "act1" / "s.fountain");
  std::filesystem::remove_all(docs / "act1");
  EXPECT_EQ(save_file(docs / "act1" / "s.fountain", "new", qf::files::ExpectedStamp{}, false, access).error(),
            "The folder for \u201Cs.fountain\u201D isn't there any more. Choose another folder with Save As.");
  // The save does not create the missing folder again.
  EXPECT_FALSE(std::filesystem::exists(docs / "act1"));
}

TEST_F(FileCommands, SaveWithoutPermissionGivesTheDeniedSentenceAndKeepsTheOldFile) {
  // Runs only as root, so the save can run as an unprivileged user against files root owns.
  QF_SKIP_UNLESS_ROOT();
  // docs stays 0755, so the unprivileged save can reach the script but cannot write it or create
  // files beside it. data is 0777, so the list there stays writable.
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(docs, std::filesystem::perms(0755));
  std::filesystem::permissions(data, std::filesystem::perms(0777));
  write_file(doc("locked.fountain"), "old words");
  ::chmod(doc("locked.fountain").c_str(), 0644);
  open_via_dialog(doc("locked.fountain"));
  const auto answer = qf::test::as_unprivileged(
      [&] { return save_file(doc("locked.fountain"), "new words", qf::files::ExpectedStamp{}, false, access); });
  EXPECT_EQ(answer.error(), "QuillFrame Writer can't save here. Choose another folder with Save As.");
  EXPECT_EQ(read_file(doc("locked.fountain")), "old words");
  // No temporary file is left in docs.
  EXPECT_EQ(qf::test::entry_count(docs), 1u);
}

TEST_F(FileCommands, ASaveHoldsTheLimitAnOpenHoldsAndLeavesTheFileAsItWasPastIt) {
  // script_size_limit bytes are allowed, and one byte more is refused by both save and save as.
  const std::string at_limit(qf::files::script_size_limit, 'a');
  const std::string past_limit = at_limit + "b";
  const std::string refused =
      "\u201Cbig.fountain\u201D would be too large to be a script (over 16 MB), so it wasn't saved. Cut some text, "
      "then save again.";
  write_file(doc("big.fountain"), "old words");
  open_via_dialog(doc("big.fountain"));

  EXPECT_EQ(save_file(doc("big.fountain"), past_limit, qf::files::ExpectedStamp{}, false, access).error(), refused);
  EXPECT_EQ(read_file(doc("big.fountain")), "old words");
  app.dialogs.answer_save(doc("big.fountain"));
  EXPECT_EQ(save_file_as(past_limit, "big", app.handle, access).error(), refused);
  EXPECT_EQ(read_file(doc("big.fountain")), "old words");
  // Neither refusal creates a file.
  EXPECT_EQ(qf::test::entry_count(docs), 1u);

  // Exactly the limit is saved, and opens again.
  EXPECT_EQ(save_file(doc("big.fountain"), at_limit, qf::files::ExpectedStamp{}, false, access).value()["kind"], "saved");
  // The same limit holds for an open, so a file saved at the limit opens again whole.
  EXPECT_EQ(open_via_dialog(doc("big.fountain"))["contents"].get<std::string>().size(), at_limit.size());
}

TEST_F(FileCommands, NonUtf8FileNameOpensButItsReplacedPathIsRefusedNotWrittenElsewhere) {
  // A name with a byte that is not valid UTF-8.
  const auto raw = doc("caf\xE9.fountain");
  write_file(raw, "words");
  const auto opened = open_via_dialog(raw);
  EXPECT_EQ(opened["name"], "caf\xEF\xBF\xBD.fountain");
  const std::string sent_back = opened["path"];
  // The answered path holds U+FFFD where the raw byte was, which names a different, unapproved
  // path. The save is refused rather than creating that file.
  EXPECT_EQ(save_file(sent_back, "new", qf::files::ExpectedStamp{}, false, access).error(), "Choose where to save this script first.");
  EXPECT_EQ(read_file(raw), "words");
  EXPECT_EQ(qf::test::entry_count(docs), 1u);
}

// One save-as case: the label names the test, chosen is what the dialog answers, written is the
// file expected on disk.
struct SaveAsCase {
  const char* label;
  const char* chosen;
  const char* written;  // name of the file that ends up written
};

class SaveAsNames : public qf::test::CommandTest, public testing::WithParamInterface<SaveAsCase> {};

// Each case also checks that no replace question was asked, since none of the names exists yet.
TEST_P(SaveAsNames, AddsFountainOnlyWhenTheNameHasNoExtension) {
  const auto& c = GetParam();
  app.dialogs.answer_save(doc(c.chosen));
  const auto saved = save_file_as("words", "suggested", app.handle, access).value();
  EXPECT_EQ(saved["name"], c.written);
  EXPECT_EQ(saved["path"], doc(c.written).native());
  EXPECT_EQ(read_file(doc(c.written)), "words");
  EXPECT_TRUE(access.is_approved(doc(c.written)));
  EXPECT_TRUE(app.dialogs.message_requests.empty());
}

// A leading dot does not count as an extension, so ".notes" gets .fountain. A final dot does
// count, so "draft." is kept. The check ignores case, so PILOT.FOUNTAIN is left as it is.
const SaveAsCase save_as_cases[] = {
    {"plain", "pilot", "pilot.fountain"},          {"txt_kept", "pilot.txt", "pilot.txt"},
    {"leading_dot", ".notes", ".notes.fountain"},  {"final_dot_kept", "draft.", "draft."},
    {"fountain", "pilot.fountain", "pilot.fountain"}, {"upper", "PILOT.FOUNTAIN", "PILOT.FOUNTAIN"},
};
// Each label becomes the suffix of its test's name.
INSTANTIATE_TEST_SUITE_P(Commands, SaveAsNames, testing::ValuesIn(save_as_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(FileCommands, SaveAsStartsInTheFolderOfTheScriptOpenedOrSavedLast) {
  // With no script to go by: the writer's Documents folder, else the home folder, never the folder the
  // program was started from.
  const auto documents = qf::platform::documents_folder();
  const std::filesystem::path writers_folder =
      documents && std::filesystem::is_directory(*documents) ? *documents : qf::platform::home_folder();
  // If the two folders were the same, the first check could not tell them apart.
  ASSERT_NE(writers_folder, std::filesystem::current_path()) << "the test cannot tell the two apart here";
  app.dialogs.save_answers.push_back(std::nullopt);
  EXPECT_EQ(save_file_as("words", "new", app.handle, access).value(), nullptr);
  EXPECT_EQ(app.dialogs.save_requests.back().folder, writers_folder) << "no script yet";

  std::filesystem::create_directories(doc("act one"));
  write_file(doc("act one/pilot.fountain"), "x");
  open_via_dialog(doc("act one/pilot.fountain"));
  app.dialogs.save_answers.push_back(std::nullopt);
  EXPECT_EQ(save_file_as("words", "pilot", app.handle, access).value(), nullptr);
  // After an open, save as starts in that script's folder.
  EXPECT_EQ(app.dialogs.save_requests.back().folder, doc("act one"));

  std::filesystem::create_directories(doc("drafts"));
  app.dialogs.answer_save(doc("drafts/pilot v2"));
  ASSERT_TRUE(save_file_as("words", "pilot", app.handle, access));
  app.dialogs.save_answers.push_back(std::nullopt);
  EXPECT_EQ(save_file_as("words", "pilot", app.handle, access).value(), nullptr);
  // After a save as, save as starts in the folder it wrote into.
  EXPECT_EQ(app.dialogs.save_requests.back().folder, doc("drafts"));

  // A folder that is gone is no place to start.
  std::filesystem::remove_all(doc("drafts"));
  app.dialogs.save_answers.push_back(std::nullopt);
  EXPECT_EQ(save_file_as("words", "pilot", app.handle, access).value(), nullptr);
  // Once that folder is removed, save as falls back to the writer's folder.
  EXPECT_EQ(app.dialogs.save_requests.back().folder, writers_folder);
}

TEST_F(FileCommands, SaveAsAsksReplaceFileOnlyForTheNameItChanged) {
  write_file(doc("pilot.fountain"), "old");
  // Cancel: nothing written, nothing approved.
  app.dialogs.answer_save(doc("pilot"));
  app.dialogs.message_answers.push_back(false);
  EXPECT_EQ(save_file_as("new", "pilot", app.handle, access).value(), nullptr);
  EXPECT_EQ(read_file(doc("pilot.fountain")), "old");
  EXPECT_FALSE(access.is_approved(doc("pilot.fountain")));
  ASSERT_EQ(app.dialogs.message_requests.size(), 1u);
  const auto& q = app.dialogs.message_requests[0];
  EXPECT_EQ(q.title, "Replace file?");
  EXPECT_EQ(q.text, "\u201Cpilot.fountain\u201D already exists. Replace it?");
  EXPECT_TRUE(q.warning);
  EXPECT_EQ(q.ok_label, "Replace");
  EXPECT_EQ(q.cancel_label, "Cancel");
  // Replace: overwritten.
  app.dialogs.answer_save(doc("pilot"));
  app.dialogs.message_answers.push_back(true);
  EXPECT_EQ(save_file_as("new", "pilot", app.handle, access).value()["name"], "pilot.fountain");
  EXPECT_EQ(read_file(doc("pilot.fountain")), "new");
  // The existing name chosen itself: the dialog already asked; no second question.
  app.dialogs.answer_save(doc("pilot.fountain"));
  EXPECT_TRUE(save_file_as("newer", "pilot", app.handle, access));
  // A name the dialog returned whole asks nothing more: the message count stays at 2.
  EXPECT_EQ(app.dialogs.message_requests.size(), 2u);
  // The save dialog's request.
  const auto& request = app.dialogs.save_requests.back();
  // The save dialog gets no title, the caller's suggested name, and one Fountain filter.
  EXPECT_FALSE(request.title);
  EXPECT_EQ(request.suggested_name, "pilot");
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].name, "Fountain screenplay");
  EXPECT_EQ(request.filters[0].extensions, (std::vector<std::string>{"fountain"}));
  // Cancelled dialog: null.
  app.dialogs.save_answers.push_back(std::nullopt);
  EXPECT_EQ(save_file_as("x", "pilot", app.handle, access).value(), nullptr);
}

TEST_F(FileCommands, SaveAsToANameAtTheLengthLimitFailsSoundly) {
  // 250 bytes plus the 9 of ".fountain" makes 259.
  const std::string name(250, 'n');  // + ".fountain" exceeds the file-name limit
  app.dialogs.answer_save(doc(name));
  const auto answer = save_file_as("words", "x", app.handle, access);
  // The OS error text is passed on, and entry_count 0 shows that nothing partial was left behind.
  EXPECT_EQ(answer.error(), "Could not save \u201C" + name + ".fountain\u201D: File name too long (os error 36)");
  EXPECT_EQ(qf::test::entry_count(docs), 0u);
}

TEST_F(FileCommands, RecentFilesShowsOnlyExistingFilesInOrder) {
  std::vector<std::filesystem::path> paths;
  for (int i = 0; i < 10; ++i) {
    paths.push_back(doc("s" + std::to_string(i) + ".fountain"));
    write_file(paths.back(), "x");
  }
  // The files are opened in reverse, so s0 is newest and heads the list.
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) open_via_dialog(*it);  // s0 newest
  std::filesystem::remove(paths[2]);
  std::filesystem::remove(paths[5]);
  std::filesystem::remove(paths[7]);
  // s7's path becomes a folder, which is left out just like the removed s2 and s5, leaving 7
  // entries.
  std::filesystem::create_directory(paths[7]);
  const auto list = recent_files(access, probe).value();
  std::vector<std::string> names;
  for (const auto& entry : list) names.push_back(entry["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"s0.fountain", "s1.fountain", "s3.fountain", "s4.fountain",
                                             "s6.fountain", "s8.fountain", "s9.fountain"}));
  // Each entry holds only path and name.
  EXPECT_EQ(list[0].dump(), CommandValue({{"path", paths[0].native()}, {"name", "s0.fountain"}}).dump());
}

TEST_F(FileCommands, FileModifiedAnswersTheTimeOrNull) {
  write_file(doc("m.fountain"), "x");
  EXPECT_EQ(file_modified(doc("m.fountain"), access, probe).error(), "That file is not open.");
  open_via_dialog(doc("m.fountain"));
  set_mtime_ms(doc("m.fountain"), 1'234'567);
  // The answer is in milliseconds, exactly the time that was set.
  EXPECT_EQ(file_modified(doc("m.fountain"), access, probe).value(), 1'234'567u);
  std::filesystem::remove(doc("m.fountain"));
  // A deleted open file answers null, not an error.
  EXPECT_EQ(file_modified(doc("m.fountain"), access, probe).value(), nullptr);
}

// A recent script on a drive that stopped answering is left out once the list's bound has passed, and
// while its look still hangs the next list, and the time of that file, answer at once.
TEST_F(FileCommands, AStalledDriveIsLeftOutWithinTheBoundAndHoldsUpNothingAfterwards) {
  write_file(doc("a.fountain"), "x");
  write_file(doc("stalled.fountain"), "x");
  open_via_dialog(doc("stalled.fountain"));
  open_via_dialog(doc("a.fountain"));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  qf::files::PathProbe hung([stalled = doc("stalled.fountain").native(), released](const char* path, struct stat* out) {
    if (stalled == path) released.wait();
    return ::stat(path, out);
  });
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  const auto list = recent_files(access, hung).value();
  const auto took = Clock::now() - start;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "a.fountain");
  // The list waits out the whole bound before it drops the stalled entry, and is done within 2 s
  // after that.
  EXPECT_GE(took, recent_check_bound);
  EXPECT_LT(took, recent_check_bound + std::chrono::seconds(2));

  start = Clock::now();
  // Both calls answer within 500 ms even though the first blocked stat has not returned yet.
  EXPECT_EQ(recent_files(access, hung).value().size(), 1u);
  EXPECT_EQ(file_modified(doc("stalled.fountain"), access, hung).value(), nullptr);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
  // Lets the blocked stat calls return, so nothing is left waiting after the test.
  release.set_value();
}

// As the cases expect: "/" and "" come back whole; a trailing slash gives the last named folder;
// "a/.." comes back whole; an invalid byte becomes U+FFFD.
TEST(DisplayName, IsTheLastComponentOrTheWholePath) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/writer/pilot.fountain", "pilot.fountain"},
      {"/", "/"},
      {"", ""},
      {"/a/b/", "b"},
      {"a/..", "a/.."},
      {"draft.fountain", "draft.fountain"},
      {"/w/caf\xE9.fountain", "caf\xEF\xBF\xBD.fountain"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(display_name(path), name) << path;
}

}  // namespace
