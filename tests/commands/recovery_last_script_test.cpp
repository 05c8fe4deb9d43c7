#include <sys/stat.h>

#include <chrono>
#include <future>

#include "command_fixture.hpp"
#include "commands/file_helpers.hpp"
#include "files/read_script.hpp"
#include "platform/command_channel.hpp"
#include "recovery/recovery_store.hpp"
#include "recent/recent_files.hpp"

using namespace qf::commands;
using namespace std::chrono_literals;
using qf::test::read_file;
using qf::test::write_file;

namespace {

class RecoveryCommands : public qf::test::CommandTest {
 protected:
  qf::recovery::RecoveryStore store{data / "recovery.json"};
};

TEST_F(RecoveryCommands, FirstWriteCreatesThePrivateFileAsCompactJson) {
  const mode_t old = ::umask(0);
  const auto written = write_recovery("INT. \u201CHOUSE\u201D\n", std::string("/w/a.fountain"), std::string("a.fountain"),
                                      17u, 1'700'000'000'000u, store);
  ::umask(old);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, nullptr);
  EXPECT_EQ(qf::test::mode_of(store.file), 0600u);
  EXPECT_EQ(read_file(store.file),
            "{\"contents\":\"INT. \u201CHOUSE\u201D\\n\",\"path\":\"/w/a.fountain\",\"name\":\"a.fountain\","
            "\"baseModifiedMs\":17,\"savedAtMs\":1700000000000}");
  EXPECT_EQ(read_recovery(store).value().dump(), read_file(store.file));
  // A rewrite keeps 0600; a file the writer made 0644 keeps 0644.
  ASSERT_TRUE(write_recovery("x", std::nullopt, std::nullopt, std::nullopt, 1u, store));
  EXPECT_EQ(qf::test::mode_of(store.file), 0600u);
  ::chmod(store.file.c_str(), 0644);
  ASSERT_TRUE(write_recovery("y", std::nullopt, std::nullopt, std::nullopt, 2u, store));
  EXPECT_EQ(qf::test::mode_of(store.file), 0644u);
  EXPECT_EQ(read_file(store.file),
            R"({"contents":"y","path":null,"name":null,"baseModifiedMs":null,"savedAtMs":2})");
}

TEST_F(RecoveryCommands, ReadAnswersNullForAnythingButAValidRecord) {
  EXPECT_EQ(read_recovery(store).value(), nullptr);  // missing
  const std::pair<std::string, std::string> cases[] = {
      {"", "null"},
      {"not json", "null"},
      {"[]", "null"},
      {R"({"contents":"x"})", "null"},
      {R"({"savedAtMs":1})", "null"},
      {R"({"contents":3,"savedAtMs":1})", "null"},
      {R"({"contents":"x","savedAtMs":-1})", "null"},
      {R"({"contents":"x","savedAtMs":1.5})", "null"},
      {R"({"contents":"x","savedAtMs":1,"path":7})", "null"},
      {R"({"contents":"x","savedAtMs":1,"baseModifiedMs":"7"})", "null"},
      {"{\"contents\":\"\xFF\",\"savedAtMs\":1}", "null"},
      {R"({"savedAtMs":5,"contents":"only","extra":true})",
       R"({"contents":"only","path":null,"name":null,"baseModifiedMs":null,"savedAtMs":5})"},
      {R"({"contents":"x","savedAtMs":1,"baseSize":"3"})", "null"},
      {R"({"contents":"x","savedAtMs":1,"baseSha256":3})", "null"},
      {R"({"contents":"x","savedAtMs":1,"baseSize":null,"baseSha256":null})",
       R"({"contents":"x","path":null,"name":null,"baseModifiedMs":null,"savedAtMs":1})"},
  };
  for (const auto& [file, answer] : cases) {
    write_file(store.file, file);
    EXPECT_EQ(read_recovery(store).value().dump(), answer) << file;
  }
}

// A copy of a saved script keeps the whole stamp its file had (time, size, digest), so that recovering it
// puts back what the next save compares; a copy written by the previous version, without them, still reads.
TEST_F(RecoveryCommands, ACopyOfASavedScriptKeepsItsFilesSizeAndDigestAndOldCopiesStillRead) {
  ASSERT_TRUE(write_recovery("MINE\n", std::string("/w/a.fountain"), std::string("a.fountain"), 17u, 40u, store, 6u,
                             std::string(64, 'c')));
  const std::string record = R"({"contents":"MINE\n","path":"/w/a.fountain","name":"a.fountain","baseModifiedMs":17,)"
                             R"("savedAtMs":40,"baseSize":6,"baseSha256":")" + std::string(64, 'c') + R"("})";
  EXPECT_EQ(read_file(store.file), record);
  EXPECT_EQ(read_recovery(store).value().dump(), record);
  const std::string previous =
      R"({"contents":"MINE\n","path":"/w/a.fountain","name":"a.fountain","baseModifiedMs":17,"savedAtMs":40})";
  write_file(store.file, previous);
  EXPECT_EQ(read_recovery(store).value().dump(), previous);
}

TEST_F(RecoveryCommands, ClearDeletesAndAMissingFileCountsAsDone) {
  ASSERT_TRUE(write_recovery("x", std::nullopt, std::nullopt, std::nullopt, 1u, store));
  EXPECT_EQ(clear_recovery(store).value(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(store.file));
  EXPECT_EQ(clear_recovery(store).value(), nullptr);
  EXPECT_EQ(clear_recovery(store).value(), nullptr);
}

TEST_F(RecoveryCommands, FailuresAnswerTheSystemTextAndKeepTheOldCopy) {
  QF_SKIP_UNLESS_ROOT();
  ASSERT_TRUE(write_recovery("precious", std::nullopt, std::nullopt, std::nullopt, 1u, store));
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(data, std::filesystem::perms(0755));
  const auto written = qf::test::as_unprivileged(
      [&] { return write_recovery("lost?", std::nullopt, std::nullopt, std::nullopt, 2u, store); });
  EXPECT_EQ(written.error(), "Permission denied (os error 13)");
  const auto cleared = qf::test::as_unprivileged([&] { return clear_recovery(store); });
  EXPECT_EQ(cleared.error(), "Permission denied (os error 13)");
  EXPECT_EQ(read_recovery(store).value()["contents"], "precious");
}

TEST_F(RecoveryCommands, ACopyReadingWouldRefuseIsNotWrittenAndTheOldCopyStays) {
  ASSERT_TRUE(write_recovery("FADE IN:", std::nullopt, std::nullopt, std::nullopt, 1u, store));
  const std::string before = read_file(store.file);
  const std::size_t limit = qf::recovery::contents_limit;
  // A text larger than a copy holds is refused, escaped or not.
  for (const std::string& contents : {std::string(limit + 1, 'A'), std::string(limit + 1, '\x01')}) {
    EXPECT_EQ(write_recovery(contents, std::nullopt, std::nullopt, std::nullopt, 2u, store).error(),
              "The script is too large for a recovery copy; the previous copy is kept.");
    EXPECT_EQ(read_file(store.file), before);
  }
  // A record whose other fields make it larger than reading accepts is refused too.
  const std::string long_path(qf::recovery::record_room_bytes / 6 + 1, '\x02');
  EXPECT_FALSE(write_recovery(std::string(limit, '\x01'), long_path, long_path, std::nullopt, 2u, store));
  EXPECT_EQ(read_file(store.file), before);
}

// The largest legal copy: a text at the copy's limit (past what a save writes, so that a script that
// grew past it is still kept) whose every byte escapes to the most JSON bytes ("\u0001"), with a long
// path and name, is written and read back whole.
TEST_F(RecoveryCommands, TheLargestLegalCopyIsWrittenAndReadBack) {
  static_assert(qf::recovery::contents_limit > qf::files::script_size_limit);
  const std::size_t limit = qf::recovery::contents_limit;
  const std::string path = "/" + std::string(4095, '\x1f');
  struct Case {
    const char* what;
    std::string contents;
  };
  const Case cases[] = {
      {"control characters", std::string(limit, '\x01')},
      {"quotes and backslashes", std::string(limit / 2, '"') + std::string(limit / 2, '\\')},
      {"plain text", std::string(limit, 'B')},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(write_recovery(c.contents, path, path, 1u << 30, 3u, store)) << c.what;
    EXPECT_LE(std::filesystem::file_size(store.file), qf::recovery::file_size_limit) << c.what;
    const auto back = read_recovery(store).value();
    EXPECT_TRUE(back["contents"] == c.contents) << c.what;
    EXPECT_EQ(back["path"], path) << c.what;
  }
  // The channel lets the arguments of that copy through to the command.
  EXPECT_GE(qf::platform::max_json_body_bytes, qf::recovery::file_size_limit);
}

class LastScript : public qf::test::CommandTest {
 protected:
  qf::last_script::LastScriptStore store{data / "last-script.json"};

  std::string reopen() { return reopen_last_script(access, store).value().dump(); }
  std::string outcome(const char* kind, const std::filesystem::path& path) {
    return CommandValue({{"kind", kind}, {"path", path.native()}, {"name", display_name(path)}}).dump();
  }
};

TEST_F(LastScript, NothingRememberedOrNoLongerApprovedAnswersNone) {
  EXPECT_EQ(reopen(), R"({"kind":"none"})");
  for (const std::string file : {"", "junk", "{}", R"({"path":null})", R"({"path":"   "})", R"({"path":""})",
                                 R"({"path":" \u3000\t"})", R"({"path":5})"}) {
    write_file(store.file, file);
    EXPECT_EQ(reopen(), R"({"kind":"none"})") << file;
  }
  // Exists, but is not among the recent files and was not opened in this run.
  write_file(doc("old.fountain"), "x");
  write_file(store.file, CommandValue({{"path", doc("old.fountain").native()}}).dump());
  EXPECT_EQ(reopen(), R"({"kind":"none"})");
}

TEST_F(LastScript, SetLastScriptRemembersOnlyOpenFiles) {
  EXPECT_EQ(set_last_script(doc("a.fountain").native(), access, store).error(), "That file is not open.");
  EXPECT_FALSE(std::filesystem::exists(store.file));
  EXPECT_EQ(set_last_script(std::nullopt, access, store).value(), nullptr);
  EXPECT_EQ(read_file(store.file), R"({"path":null})");
  EXPECT_EQ(reopen(), R"({"kind":"none"})");
}

TEST_F(LastScript, OpenedScriptIsApprovedAndFirstInTheRecentFiles) {
  write_file(doc("a.fountain"), "A");
  write_file(doc("b.fountain"), "B");
  open_via_dialog(doc("a.fountain"));
  ASSERT_TRUE(set_last_script(doc("a.fountain").native(), access, store));
  open_via_dialog(doc("b.fountain"));
  EXPECT_EQ(read_file(store.file), CommandValue({{"path", doc("a.fountain").native()}}).dump());

  qf::test::set_modified_ms(doc("a.fountain"), 1'700'000'000'123);
  qf::recent::FileAccess restarted(data / "recent-files.json");
  const auto answer = reopen_last_script(restarted, store).value();
  EXPECT_EQ(answer["kind"], "opened");
  EXPECT_EQ(answer["contents"], "A");
  EXPECT_EQ(answer["name"], "a.fountain");
  EXPECT_EQ(answer["modifiedMs"], 1'700'000'000'123u);
  EXPECT_EQ(qf::recent::RecentFiles::load(data / "recent-files.json").paths().front(), doc("a.fountain"));
}

TEST_F(LastScript, GoneOrFolderIsMissingAndBadContentIsUnreadable) {
  write_file(doc("a.fountain"), "A");
  open_via_dialog(doc("a.fountain"));
  ASSERT_TRUE(set_last_script(doc("a.fountain").native(), access, store));

  std::filesystem::remove(doc("a.fountain"));
  EXPECT_EQ(reopen(), outcome("missing", doc("a.fountain")));
  std::filesystem::create_directory(doc("a.fountain"));
  EXPECT_EQ(reopen(), outcome("missing", doc("a.fountain")));
  std::filesystem::remove(doc("a.fountain"));

  write_file(doc("a.fountain"), "caf\xE9");
  const auto answer = reopen_last_script(access, store).value();
  EXPECT_EQ(answer["kind"], "unreadable");
  EXPECT_EQ(answer["message"],
            "\u201Ca.fountain\u201D isn't plain text, so QuillFrame Writer can't open it without risking the words in "
            "it. Scripts from Final Draft or Word come in through Import.");
}

TEST_F(LastScript, FileWithoutReadPermissionIsUnreadableForAnUnprivilegedUser) {
  QF_SKIP_UNLESS_ROOT();
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(docs, std::filesystem::perms(0755));
  std::filesystem::permissions(data, std::filesystem::perms(0755));
  write_file(doc("a.fountain"), "A");
  open_via_dialog(doc("a.fountain"));
  ASSERT_TRUE(set_last_script(doc("a.fountain").native(), access, store));
  ::chmod(doc("a.fountain").c_str(), 0600);
  ::chmod(store.file.c_str(), 0644);
  const auto answer = qf::test::as_unprivileged([&] { return reopen_last_script(access, store).value(); });
  EXPECT_EQ(answer.dump(),
            CommandValue({{"kind", "unreadable"},
                          {"path", doc("a.fountain").native()},
                          {"name", "a.fountain"},
                          {"message", "QuillFrame Writer isn't allowed to open \u201Ca.fountain\u201D. Check the "
                                      "file's permissions, or copy it to a folder you own."}})
                .dump());
}

TEST_F(LastScript, ADriveThatDoesNotAnswerIsUnreachableAfterFourSeconds) {
  write_file(doc("a.fountain"), "A");
  open_via_dialog(doc("a.fountain"));
  ASSERT_TRUE(set_last_script(doc("a.fountain").native(), access, store));
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  // A read that stalls for 5 s, as on a hanging network drive.
  LastScriptReader stalled = [released](const std::filesystem::path& path) {
    released.wait_for(5s);
    return read_last(path);
  };
  const auto start = std::chrono::steady_clock::now();
  const auto answer = reopen_last_script(access, store, last_script_limit, stalled).value();
  const auto waited = std::chrono::steady_clock::now() - start;
  release->set_value();
  EXPECT_EQ(answer.dump(), outcome("unreachable", doc("a.fountain")));
  EXPECT_GE(waited, 4s);
  EXPECT_LT(waited, 5s);
}

TEST_F(LastScript, AReaderThatFailsIsUnreachableRatherThanAnError) {
  write_file(doc("a.fountain"), "A");
  open_via_dialog(doc("a.fountain"));
  ASSERT_TRUE(set_last_script(doc("a.fountain").native(), access, store));
  LastScriptReader throwing = [](const std::filesystem::path&) -> CommandValue { throw std::bad_alloc(); };
  EXPECT_EQ(reopen_last_script(access, store, last_script_limit, throwing).value().dump(),
            outcome("unreachable", doc("a.fountain")));
}

}  // namespace
