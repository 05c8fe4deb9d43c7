/*
 * Tests for the commands that keep, list, read and clear recovery copies of scripts, and for the
 * ones that remember and reopen the last script. The RecoveryCommands fixture keeps a store under
 * the test data folder, drives write_recovery, write_recovery_raw, read_recovery and
 * clear_recovery, and checks the files they leave byte for byte. The LastScript fixture pairs a
 * LastScriptStore with the fixture's file access and drives set_last_script and
 * reopen_last_script. In most of those tests the script must first be opened through the dialog,
 * since set_last_script refuses a file that is not open.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <future>

#include "command_fixture.hpp"
#include "commands/file_helpers.hpp"
#include "files/disk_stamp.hpp"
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
  // store.file is the earlier version's single copy, which reads back under the id "recovery";
  // store.folder holds one JSON file per copy.
  qf::recovery::RecoveryStore store{data / "recovery.json", data / "recovery"};
  const std::optional<std::string> none;
  // With no path given, this window id makes the copy id "new-w1", as the later checks of
  // copy_file("new-w1") show.
  const std::optional<std::string> window = std::string("w1");
  // The writer's token and process id, last in the file.
  const std::string pid_member =
      ",\"writerId\":\"" + store.owner->token() + "\",\"writerPid\":" + std::to_string(::getpid());
  // A saved script's copy id is "script-", the SHA-256 hex of its path, "-" and the store owner's
  // token, and it matches the copyId that write_recovery answers.
  std::string script_id(const std::string& path) const {
    return "script-" + qf::files::sha256_hex(path) + "-" + store.owner->token();
  }

  // Each copy is one file in the store's folder, named by its id with ".json" added.
  std::filesystem::path copy_file(const std::string& id) const { return store.folder / (id + ".json"); }
  // What reading the copy answers, without the ids it adds.
  std::string read_back(const std::optional<std::string>& id = std::nullopt) {
    // Only an object carries the ids; a null answer is dumped as it is.
    auto answer = read_recovery(store, id).value();
    if (answer.is_object()) {
      answer.erase("copyId");
      answer.erase("copyIds");
    }
    return answer.dump();
  }
  // The copy of the window's new script.
  CommandResult write_new(const std::string& contents, std::uint64_t at) {
    // The arguments run: contents, path, name, baseModifiedMs, savedAtMs, store, baseSize,
    // baseSha256, untitled window id; here only the text and savedAtMs are set.
    return write_recovery(contents, none, none, std::nullopt, at, store, std::nullopt, none, window);
  }
};

TEST_F(RecoveryCommands, FirstWriteCreatesAPrivateCopyOfItsOwnAsCompactJson) {
  // With umask 0 nothing is masked away, so the 0700 and 0600 checked below come from the writer
  // itself; the old mask is put back straight after.
  const mode_t old = ::umask(0);
  const auto written = write_recovery("INT. \u201CHOUSE\u201D\n", std::string("/w/a.fountain"), std::string("a.fountain"),
                                      17u, 1'700'000'000'000u, store);
  ::umask(old);
  ASSERT_TRUE(written) << written.error();
  const std::string id = script_id("/w/a.fountain");
  EXPECT_EQ((*written)["copyId"], id);
  EXPECT_EQ(qf::test::mode_of(store.folder), 0700u);
  EXPECT_EQ(qf::test::mode_of(copy_file(id)), 0600u);
  // The curly quotes sit in the C++ literal as raw UTF-8 and are expected unescaped in the file;
  // only the newline is escaped.
  const std::string record =
      "{\"contents\":\"INT. \u201CHOUSE\u201D\\n\",\"path\":\"/w/a.fountain\",\"name\":\"a.fountain\","
      "\"baseModifiedMs\":17,\"savedAtMs\":1700000000000}";
  // The writer's process id comes last in the file; reading leaves it out.
  EXPECT_EQ(read_file(copy_file(id)), record.substr(0, record.size() - 1) + pid_member + "}");
  // Reading answers the record without writerId and writerPid, then adds copyId and copyIds after
  // its fields.
  EXPECT_EQ(read_recovery(store).value().dump(),
            record.substr(0, record.size() - 1) + ",\"copyId\":\"" + id + "\",\"copyIds\":[\"" + id + "\"]}");
  // Writing a copy never creates the earlier version's single file.
  EXPECT_FALSE(std::filesystem::exists(store.file));
  // A rewrite stays 0600, whatever mode the file was given meanwhile.
  ASSERT_TRUE(write_new("x", 1u));
  EXPECT_EQ(qf::test::mode_of(copy_file("new-w1")), 0600u);
  ::chmod(copy_file("new-w1").c_str(), 0644);
  // After a chmod to 0644, the rewrite sets the file back to 0600.
  ASSERT_TRUE(write_new("y", 2u));
  EXPECT_EQ(qf::test::mode_of(copy_file("new-w1")), 0600u);
  // A new script's copy has null path, name and baseModifiedMs.
  EXPECT_EQ(read_file(copy_file("new-w1")),
            R"({"contents":"y","path":null,"name":null,"baseModifiedMs":null,"savedAtMs":2)" + pid_member + "}");
}

// Two programs over one data folder, each with its own scripts: every script (every window's new
// script) has its copy, reading offers each, and clearing one removes that one alone.
TEST_F(RecoveryCommands, EachScriptHasItsOwnCopyAndClearingOneLeavesTheOthers) {
  // The earlier version's copy is given time 1000 ms, older than every copy written below, so it
  // lists last.
  write_file(store.file, R"({"contents":"EARLIER","path":null,"name":null,"baseModifiedMs":null,"savedAtMs":1})");
  qf::test::set_modified_ms(store.file, 1'000);
  struct Copy {
    std::optional<std::string> path;
    std::optional<std::string> untitled;
    std::string contents;
  };
  // Two saved scripts and two windows; "w2-x_Y" shows a window id may hold a hyphen, an underscore
  // and mixed case.
  const Copy copies[] = {{std::string("/w/a.fountain"), none, "A"},
                         {std::string("/w/b.fountain"), none, "B"},
                         {none, std::string("w1"), "NEW ONE"},
                         {none, std::string("w2-x_Y"), "NEW TWO"}};
  std::vector<std::string> ids;
  // Copies get savedAtMs and file times 2000, 3000, 4000 and 5000 ms, so their newest-first order
  // is fixed either way.
  std::uint64_t at = 2'000;
  for (const auto& c : copies) {
    // The path is passed as the name too; untitled copies pass no path.
    const auto written = write_recovery(c.contents, c.path, c.path, std::nullopt, at, store, std::nullopt, none, c.untitled);
    ASSERT_TRUE(written) << written.error();
    ids.push_back((*written)["copyId"].get<std::string>());
    qf::test::set_modified_ms(copy_file(ids.back()), at);
    at += 1'000;
  }
  // The most recent first, with every copy listed; each reads back by its id.
  const auto newest = read_recovery(store).value();
  EXPECT_EQ(newest["contents"], "NEW TWO");
  // Newest first, then "recovery", the id by which store.file reads back.
  EXPECT_EQ(newest["copyIds"], (std::vector<std::string>{ids[3], ids[2], ids[1], ids[0], "recovery"}));
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(read_recovery(store, ids[i]).value()["contents"], copies[i].contents);
  EXPECT_EQ(read_recovery(store, std::string("recovery")).value()["contents"], "EARLIER");

  // The same script writes over its own copy only.
  ASSERT_TRUE(write_recovery("A2", std::string("/w/a.fountain"), none, std::nullopt, at, store));
  // Writing for /w/a.fountain again replaces ids[0] and leaves ids[1] as it was.
  EXPECT_EQ(read_recovery(store, ids[0]).value()["contents"], "A2");
  EXPECT_EQ(read_recovery(store, ids[1]).value()["contents"], "B");

  ASSERT_TRUE(clear_recovery(store, ids[0]));
  ASSERT_TRUE(clear_recovery(store, ids[2]));
  EXPECT_EQ(read_recovery(store, ids[0]).value(), nullptr);
  EXPECT_EQ(read_recovery(store, ids[3]).value()["contents"], "NEW TWO");
  EXPECT_EQ(read_recovery(store, ids[1]).value()["contents"], "B");
  // Clearing copies by id leaves the earlier version's file in place.
  EXPECT_TRUE(std::filesystem::exists(store.file));
  ASSERT_TRUE(clear_recovery(store));  // no id: the earlier version's copy
  EXPECT_FALSE(std::filesystem::exists(store.file));
  // Only ids[1] and ids[3] are left.
  EXPECT_EQ(read_recovery(store).value()["copyIds"].size(), 2u);

  // Names that are no copy's reach no file; a window id of another form writes nothing.
  qf::test::write_file(data / "keep.json", "{}");
  // Traversal, a wrong prefix, an empty window part, a slash and the empty string name no copy:
  // reading answers null and clearing reports done, and keep.json beside the folder survives.
  for (const std::string id : {"../keep", "script-abc", "new-", "new-a/b", "other", ""}) {
    EXPECT_EQ(read_recovery(store, id).value(), nullptr) << id;
    EXPECT_TRUE(clear_recovery(store, id)) << id;
  }
  EXPECT_TRUE(std::filesystem::exists(data / "keep.json"));
  // Window ids with a slash, or 65 characters long, are refused before any write.
  EXPECT_FALSE(write_recovery("x", none, none, std::nullopt, 1u, store, std::nullopt, none, std::string("a/b")));
  EXPECT_FALSE(write_recovery("x", none, none, std::nullopt, 1u, store, std::nullopt, none, std::string(65, 'a')));
}

// A copy another running copy of this program wrote is that program's own: a start does not offer it
// (nor would the writer's Discard remove it). Once that program has ended, its copy is offered.
TEST_F(RecoveryCommands, ACopyOfAProgramStillRunningIsNotOffered) {
  // The child waits in pause() until killed, so its pid names a live process for as long as the
  // listing checks need.
  const pid_t other = ::fork();  // the same program, still running
  if (other == 0) {
    ::pause();
    ::_exit(0);
  }
  // Builds a copy record whose writerPid is the given process id.
  const auto copy = [](const char* text, std::uint64_t pid) {
    return std::string(R"({"contents":")") + text + R"(","path":null,"name":null,"baseModifiedMs":null,"savedAtMs":1,)" +
           R"("writerPid":)" + std::to_string(pid) + "}";
  };
  std::filesystem::create_directories(store.folder);
  write_file(copy_file("new-running"), copy("RUNNING", static_cast<std::uint64_t>(other)));
  write_file(copy_file("new-mine"), copy("MINE", static_cast<std::uint64_t>(::getpid())));
  // Only the copy whose writer is this process is listed; the live child's copy is left out.
  EXPECT_EQ(read_recovery(store).value()["copyIds"], std::vector<std::string>{"new-mine"});
  // Asked for by id, the child's copy still reads.
  EXPECT_EQ(read_recovery(store, std::string("new-running")).value()["contents"], "RUNNING");
  ::kill(other, SIGKILL);
  int status = 0;
  ::waitpid(other, &status, 0);
  // waitpid reaps the killed child, so its pid no longer names a live process and both copies are
  // listed.
  EXPECT_EQ(read_recovery(store).value()["copyIds"].size(), 2u);
}

// The page sends the text as the raw body and the other fields in a header: written as the JSON form
// writes it, the same fields refused the same way.
TEST_F(RecoveryCommands, TheRawFormWritesTheSameCopy) {
  const std::string fields = R"({"path":"/w/caf\u00e9.fountain","name":"caf\u00e9.fountain","baseModifiedMs":17,)"
                             R"("savedAtMs":40,"baseSize":6,"untitledId":"w1"})";
  const auto raw = [](std::string body, std::string header) {
    // The body is the raw text; the header named recovery_record_header carries the
    // percent-encoded fields.
    return qf::platform::RawRequest{*qf::platform::SpooledBody::of(body),
                                    {{std::string(recovery_record_header), std::move(header)}}};
  };
  std::string encoded;
  // Every byte that is not a letter or digit becomes %XX in upper-case hex; for example '{' (0x7B)
  // gives c >> 4 = 7 and c & 15 = 11, so "%7B".
  for (const unsigned char c : fields) {
    static constexpr char hex[] = "0123456789ABCDEF";
    if (std::isalnum(c)) encoded += static_cast<char>(c);
    else encoded += std::string("%") + hex[c >> 4] + hex[c & 15];
  }
  // Quotes, CRLF, a control byte and a backslash travel unescaped in the raw body and must come
  // back exactly.
  const std::string text = "INT. \"HOUSE\"\r\n\x01\\";
  const auto written = write_recovery_raw(raw(text, encoded), store);
  ASSERT_TRUE(written) << written.error();
  const auto id = (*written)["copyId"].get<std::string>();
  // The id is taken from the decoded path, so it matches the UTF-8 path's digest.
  EXPECT_EQ(id, script_id("/w/caf\u00e9.fountain"));
  const auto back = read_recovery(store, id).value();
  EXPECT_EQ(back["contents"], text);
  EXPECT_EQ(back["name"], "caf\u00e9.fountain");
  EXPECT_EQ(back["baseSize"], 6u);

  // A path that is a number is refused, as the JSON form refuses it.
  EXPECT_FALSE(write_recovery_raw(raw("x", "%7B%22path%22%3A7%2C%22savedAtMs%22%3A1%7D"), store));  // {"path":7,...}
  EXPECT_FALSE(write_recovery_raw(raw("x", "not%20json"), store));
  // A request without the fields header is refused.
  EXPECT_FALSE(write_recovery_raw(qf::platform::RawRequest{*qf::platform::SpooledBody::of("x"), {}}, store));
  // One byte over the copy's limit is refused with this text.
  EXPECT_EQ(write_recovery_raw(raw(std::string(qf::recovery::contents_limit + 1, 'A'), encoded), store).error(),
            "The script is too large for a recovery copy; the previous copy is kept.");
  // The refused writes left the first copy in place.
  EXPECT_EQ(read_recovery(store, id).value()["contents"], text);
}

TEST_F(RecoveryCommands, ReadAnswersNullForAnythingButAValidRecord) {
  EXPECT_EQ(read_recovery(store).value(), nullptr);  // missing
  // A record needs a string contents and a non-negative integer savedAtMs; optional fields must be
  // null or of their own type, and invalid UTF-8 is refused; unknown fields are dropped, keys come
  // back in the record's order, and null baseSize and baseSha256 are left out.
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
  // The earlier version's single copy and a copy of the folder read alike.
  for (const auto& file : {store.file, copy_file("new-w1")}) {
    // Created each round, so that a copy in the folder can be written in the second round.
    std::filesystem::create_directories(store.folder);
    for (const auto& [text, answer] : cases) {
      write_file(file, text);
      EXPECT_EQ(read_back(), answer) << text;
    }
    // Removed so that, in the next round, reading finds only the file under test.
    std::filesystem::remove(file);
  }
}

// A copy of a saved script keeps the whole stamp its file had (time, size, digest), so that recovering it
// puts back what the next save compares; a copy written by the previous version, without them, still reads.
TEST_F(RecoveryCommands, ACopyOfASavedScriptKeepsItsFilesSizeAndDigestAndOldCopiesStillRead) {
  // A saved script's copy with baseSize 6 and a 64-character digest.
  const auto written = write_recovery("MINE\n", std::string("/w/a.fountain"), std::string("a.fountain"), 17u, 40u, store,
                                      6u, std::string(64, 'c'));
  ASSERT_TRUE(written);
  const std::string record = R"({"contents":"MINE\n","path":"/w/a.fountain","name":"a.fountain","baseModifiedMs":17,)"
                             R"("savedAtMs":40,"baseSize":6,"baseSha256":")" + std::string(64, 'c') + R"("})";
  EXPECT_EQ(read_file(copy_file((*written)["copyId"].get<std::string>())), record.substr(0, record.size() - 1) + pid_member + "}");
  EXPECT_EQ(read_back(), record);
  // Cleared so that reading below finds only the earlier-format file.
  ASSERT_TRUE(clear_recovery(store, (*written)["copyId"].get<std::string>()));
  const std::string previous =
      R"({"contents":"MINE\n","path":"/w/a.fountain","name":"a.fountain","baseModifiedMs":17,"savedAtMs":40})";
  write_file(store.file, previous);
  // A record without baseSize and baseSha256 reads back unchanged.
  EXPECT_EQ(read_back(), previous);
}

TEST_F(RecoveryCommands, ClearDeletesAndAMissingFileCountsAsDone) {
  ASSERT_TRUE(write_new("x", 1u));
  // Clearing answers null, and a second clear of the now-missing file answers null as well.
  EXPECT_EQ(clear_recovery(store, std::string("new-w1")).value(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(copy_file("new-w1")));
  EXPECT_EQ(clear_recovery(store, std::string("new-w1")).value(), nullptr);
  // With no id and no store.file, clearing also answers done.
  EXPECT_EQ(clear_recovery(store).value(), nullptr);
}

TEST_F(RecoveryCommands, FailuresAnswerTheSystemTextAndKeepTheOldCopy) {
  // Needs root because as_unprivileged drops to another user; the folders are opened to 0755 so
  // that user can reach the copy but not write or delete in the folder.
  QF_SKIP_UNLESS_ROOT();
  ASSERT_TRUE(write_new("precious", 1u));
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(data, std::filesystem::perms(0755));
  std::filesystem::permissions(store.folder, std::filesystem::perms(0755));
  const auto written = qf::test::as_unprivileged([&] { return write_new("lost?", 2u); });
  // The failure answers the system's own message.
  EXPECT_EQ(written.error(), "Permission denied (os error 13)");
  const auto cleared = qf::test::as_unprivileged([&] { return clear_recovery(store, std::string("new-w1")); });
  EXPECT_EQ(cleared.error(), "Permission denied (os error 13)");
  // The failed write and clear left the earlier text readable.
  EXPECT_EQ(read_recovery(store).value()["contents"], "precious");
}

TEST_F(RecoveryCommands, ACopyReadingWouldRefuseIsNotWrittenAndTheOldCopyStays) {
  ASSERT_TRUE(write_recovery("FADE IN:", none, none, std::nullopt, 1u, store));
  // A write that names no window lands in "new-window".
  const auto file = copy_file("new-window");  // an earlier page names no window
  const std::string before = read_file(file);
  const std::size_t limit = qf::recovery::contents_limit;
  // A text larger than a copy holds is refused, escaped or not.
  for (const std::string& contents : {std::string(limit + 1, 'A'), std::string(limit + 1, '\x01')}) {
    EXPECT_EQ(write_recovery(contents, none, none, std::nullopt, 2u, store).error(),
              "The script is too large for a recovery copy; the previous copy is kept.");
    EXPECT_EQ(read_file(file), before);
  }
  // A record whose other fields make it larger than reading accepts is refused too.
  const std::string long_name(qf::recovery::record_room_bytes / 6 + 1, '\x02');
  EXPECT_FALSE(write_recovery(std::string(limit, '\x01'), none, long_name, std::nullopt, 2u, store));
  EXPECT_EQ(read_file(file), before);
}

// The largest legal copy: a text at the copy's limit (past what a save writes, so that a script that
// grew past it is still kept) whose every byte escapes to the most JSON bytes ("\u0001"), with a long
// path and name, is written and read back whole.
TEST_F(RecoveryCommands, TheLargestLegalCopyIsWrittenAndReadBack) {
  // The copy must hold more than a save would write, so a script that grew past the save limit is
  // still kept.
  static_assert(qf::recovery::contents_limit > qf::files::script_size_limit);
  const std::size_t limit = qf::recovery::contents_limit;
  // A path of 4096 bytes, each past the slash escaping to six JSON bytes.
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
    // baseModifiedMs is 1 << 30, that is 1073741824.
    const auto written = write_recovery(c.contents, path, path, 1u << 30, 3u, store);
    ASSERT_TRUE(written) << c.what;
    // Even escaped, the largest record fits under the file size limit reading accepts.
    EXPECT_LE(std::filesystem::file_size(copy_file((*written)["copyId"].get<std::string>())), qf::recovery::file_size_limit) << c.what;
    const auto back = read_recovery(store).value();
    // Compared with == so that a failure does not print the whole multi-megabyte text.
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
  // The expected answer for kinds that carry only the path and the name shown for it.
  std::string outcome(const char* kind, const std::filesystem::path& path) {
    return CommandValue({{"kind", kind}, {"path", path.native()}, {"name", display_name(path)}}).dump();
  }
};

TEST_F(LastScript, NothingRememberedOrNoLongerApprovedAnswersNone) {
  EXPECT_EQ(reopen(), R"({"kind":"none"})");
  // Empty, junk, an object without a usable path, paths that are blank (spaces, U+3000, a tab) and
  // a number all answer none.
  for (const std::string file : {"", "junk", "{}", R"({"path":null})", R"({"path":"   "})", R"({"path":""})",
                                 R"({"path":" \u3000\t"})", R"({"path":5})"}) {
    write_file(store.file, file);
    EXPECT_EQ(reopen(), R"({"kind":"none"})") << file;
  }
  // Exists, but is not among the recent files and was not opened in this run.
  write_file(doc("old.fountain"), "x");
  // The file exists and is remembered, but it is not approved, so nothing reopens.
  write_file(store.file, CommandValue({{"path", doc("old.fountain").native()}}).dump());
  EXPECT_EQ(reopen(), R"({"kind":"none"})");
}

TEST_F(LastScript, SetLastScriptRemembersOnlyOpenFiles) {
  // An unopened file is refused and no store file is written.
  EXPECT_EQ(set_last_script(doc("a.fountain").native(), access, store).error(), "That file is not open.");
  EXPECT_FALSE(std::filesystem::exists(store.file));
  EXPECT_EQ(set_last_script(std::nullopt, access, store).value(), nullptr);
  // Clearing writes {"path":null}, which reopens as none.
  EXPECT_EQ(read_file(store.file), R"({"path":null})");
  EXPECT_EQ(reopen(), R"({"kind":"none"})");
}

TEST_F(LastScript, OpenedScriptIsApprovedAndFirstInTheRecentFiles) {
  write_file(doc("a.fountain"), "A");
  write_file(doc("b.fountain"), "B");
  open_via_dialog(doc("a.fountain"));
  ASSERT_TRUE(set_last_script(doc("a.fountain").native(), access, store));
  open_via_dialog(doc("b.fountain"));
  // Opening b afterwards does not change the remembered script; only set_last_script does.
  EXPECT_EQ(read_file(store.file), CommandValue({{"path", doc("a.fountain").native()}}).dump());

  qf::test::set_modified_ms(doc("a.fountain"), 1'700'000'000'123);
  // A FileAccess loaded afresh from the recent files stands for a new run; a is approved only
  // through that list.
  qf::recent::FileAccess restarted(data / "recent-files.json");
  const auto answer = reopen_last_script(restarted, store).value();
  EXPECT_EQ(answer["kind"], "opened");
  EXPECT_EQ(answer["contents"], "A");
  EXPECT_EQ(answer["name"], "a.fountain");
  EXPECT_EQ(answer["modifiedMs"], 1'700'000'000'123u);
  // Reopening moves a to the front of the recent files.
  EXPECT_EQ(qf::recent::RecentFiles::load(data / "recent-files.json").paths().front(), doc("a.fountain"));
}

TEST_F(LastScript, GoneOrFolderIsMissingAndBadContentIsUnreadable) {
  write_file(doc("a.fountain"), "A");
  open_via_dialog(doc("a.fountain"));
  ASSERT_TRUE(set_last_script(doc("a.fountain").native(), access, store));

  std::filesystem::remove(doc("a.fountain"));
  // A removed file, or a folder in its place, answers missing.
  EXPECT_EQ(reopen(), outcome("missing", doc("a.fountain")));
  std::filesystem::create_directory(doc("a.fountain"));
  EXPECT_EQ(reopen(), outcome("missing", doc("a.fountain")));
  std::filesystem::remove(doc("a.fountain"));

  // 0xE9 alone is not valid UTF-8, so the file is answered unreadable with the message.
  write_file(doc("a.fountain"), "caf\xE9");
  const auto answer = reopen_last_script(access, store).value();
  EXPECT_EQ(answer["kind"], "unreadable");
  EXPECT_EQ(answer["message"],
            "\u201Ca.fountain\u201D isn't plain text, so QuillFrame Writer can't open it without risking the words in "
            "it. Scripts from Final Draft or Word come in through Import.");
}

TEST_F(LastScript, FileWithoutReadPermissionIsUnreadableForAnUnprivilegedUser) {
  QF_SKIP_UNLESS_ROOT();
  // Folders opened to 0755 let the unprivileged user reach the store and the script.
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
  std::filesystem::permissions(docs, std::filesystem::perms(0755));
  std::filesystem::permissions(data, std::filesystem::perms(0755));
  write_file(doc("a.fountain"), "A");
  open_via_dialog(doc("a.fountain"));
  ASSERT_TRUE(set_last_script(doc("a.fountain").native(), access, store));
  ::chmod(doc("a.fountain").c_str(), 0600);
  ::chmod(store.file.c_str(), 0644);
  // The script is 0600 and owned by root while the store is 0644, so the reopen reaches the read
  // and the read is denied.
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
  // Released only after the timing is taken, so the stalled reader, still waiting, can end.
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  // A read that stalls for 5 s, as on a hanging network drive.
  LastScriptReader stalled = [released](const std::filesystem::path& path) {
    // Waits up to 5 s for the release, then reads as usual.
    released.wait_for(5s);
    return read_last(path);
  };
  const auto start = std::chrono::steady_clock::now();
  // The reopen gives up on the reader at last_script_limit; the checks below expect that to come
  // between 4 and 5 s.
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
  // A reader that throws is answered unreachable, not as a command error.
  LastScriptReader throwing = [](const std::filesystem::path&) -> CommandValue { throw std::bad_alloc(); };
  EXPECT_EQ(reopen_last_script(access, store, last_script_limit, throwing).value().dump(),
            outcome("unreachable", doc("a.fountain")));
}

}  // namespace
