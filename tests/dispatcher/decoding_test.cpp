/*
 * These tests check how the dispatcher turns a command's payload into typed arguments, and how it
 * reports failures. A bad argument gives a one-line text that names the command and the failing
 * key. The tests also cover raw and malformed bodies, calls that never reach the command's
 * function, and export headers that are read only when they are plain visible ASCII. The Answers
 * tests cover the error shape of each command family, errors thrown by a command or caused by a
 * missing state, and how `answer` turns an expected value into a reply. Calls go through `run`,
 * which looks the command up in the real command table and runs it on the test thread.
 */
#include <gtest/gtest.h>

#include "fakes.hpp"
#include "commands/command_table.hpp"
#include "lib/dispatcher.hpp"

namespace {

using qf::platform::JsonText;
using qf::platform::Payload;
using qf::platform::RawRequest;
using qf::platform::Reply;

// Looks the command up by name and runs it at once through `Dispatcher::run`, with no queue or
// worker between. The app and the state registry are function statics, so every call in this file
// shares one fake app and one registry that holds no states. An unknown name records a test
// failure that names the command.
Reply run(const char* command, Payload payload) {
  static qf::testing::FakeApp app;
  static qf::StateRegistry states;
  qf::CommandContext context{app.handle, states};
  const qf::CommandEntry* entry = qf::find_command(command);
  EXPECT_NE(entry, nullptr) << command;
  return qf::Dispatcher::run(*entry, context, payload);
}

// Wraps the text as a JSON payload unparsed, so a malformed string reaches the dispatcher's own
// JSON check.
Reply run_json(const char* command, const char* json) { return run(command, JsonText{json}); }

// What an argument error says after "invalid args `key` for command `command`: ".
constexpr const char* kMissing = "missing";  // "command <command> missing required key <key>"
constexpr const char* kNull = "null is not allowed here";
constexpr const char* kString = "expected a string";
constexpr const char* kBoolean = "expected a boolean";
// Every number the page sends as milliseconds uses this message, even when the key holds a size
// such as `expectedSize`. The upper bound is the largest value a `std::uint64_t` can hold.
constexpr const char* kMillis = "expected whole milliseconds (an integer from 0 to 18446744073709551615)";
constexpr const char* kList = "expected a list of strings";
constexpr const char* kObject = "expected an object";

// A failing key of "" means the arguments decode (the command then runs; unwired ones answer "not built yet").
struct DecodeCase {
  const char* command;
  const char* args;
  const char* failing_key;
  // Passing cases leave this empty. A failing case must pass `kMissing` itself, not an equal
  // literal, because the check below compares pointers.
  const char* reason = "";
};

TEST(Decoding, ArgumentErrorsNameCommandAndKey) {
  // Each row gives a command, its JSON arguments, and the key expected to fail. An empty key means
  // the arguments decode. Rows for one command cover a missing key, `null`, a wrong type and a
  // value out of range. The last two rows show a non-object payload: a command with no arguments
  // ignores it, and a command with arguments reports its first key as missing.
  const DecodeCase cases[] = {
      {"file_modified", "{}", "path", kMissing},
      {"file_modified", R"({"path":null})", "path", kNull},
      {"file_modified", R"({"path":5})", "path", kString},
      {"file_modified", R"({"path":"/a.fountain","extra":{"x":1}})", ""},  // extra keys ignored
      {"open_recent_file", R"({"path":["/a"]})", "path", kString},
      {"save_file", R"({"path":"/a","contents":"x","overwriteChanged":false})", ""},
      {"save_file", R"({"path":"/a","contents":"x","expectedModifiedMs":null,"overwriteChanged":true})", ""},
      {"save_file", R"({"path":"/a","contents":"x","expectedModifiedMs":12})", "overwriteChanged", kMissing},
      {"save_file", R"({"path":"/a","contents":"x","expectedModifiedMs":-1,"overwriteChanged":true})",
       "expectedModifiedMs", kMillis},
      {"save_file", R"({"path":"/a","contents":"x","overwriteChanged":"no"})", "overwriteChanged", kBoolean},
      {"save_file", R"({"contents":"x"})", "path", kMissing},  // first missing key in table order
      // The recorded size and digest are optional: a page that sends a time alone still saves.
      {"save_file", R"({"path":"/a","contents":"x","expectedModifiedMs":12,"overwriteChanged":false,"expectedSize":3,"expectedSha256":null})", ""},
      {"save_file", R"({"path":"/a","contents":"x","overwriteChanged":false,"expectedSize":-3})", "expectedSize", kMillis},
      {"save_file", R"({"path":"/a","contents":"x","overwriteChanged":false,"expectedSha256":7})", "expectedSha256", kString},
      {"file_changed", R"({"path":"/a.fountain"})", ""},
      {"file_changed", R"({"expectedModifiedMs":1})", "path", kMissing},
      {"file_changed", R"({"path":"/a.fountain","expectedModifiedMs":1,"expectedSize":"3"})", "expectedSize", kMillis},
      {"save_file_as", R"({"contents":"x","suggestedName":null})", "suggestedName", kNull},
      {"write_recovery", R"({"contents":"x","savedAtMs":1700000000000})", ""},
      {"write_recovery", R"({"contents":"x","path":null,"name":null,"baseModifiedMs":null,"savedAtMs":0})", ""},
      {"write_recovery", R"({"contents":"x","savedAtMs":18446744073709551615})", ""},
      {"write_recovery", R"({"contents":"x"})", "savedAtMs", kMissing},
      {"write_recovery", R"({"contents":"x","savedAtMs":1.5})", "savedAtMs", kMillis},
      {"write_recovery", R"({"contents":"x","savedAtMs":-3})", "savedAtMs", kMillis},
      {"write_recovery", R"({"contents":"x","savedAtMs":"5"})", "savedAtMs", kMillis},
      {"write_recovery", R"({"contents":"x","savedAtMs":18446744073709551616})", "savedAtMs", kMillis},
      {"write_recovery", R"({"contents":"x","baseModifiedMs":2.25,"savedAtMs":1})", "baseModifiedMs", kMillis},
      {"write_recovery", R"({"savedAtMs":1})", "contents", kMissing},
      {"write_recovery", R"({"contents":"x","path":7,"savedAtMs":1})", "path", kString},
      {"set_last_script", "{}", ""},
      {"set_last_script", R"({"path":null})", ""},
      {"set_last_script", R"({"path":false})", "path", kString},
      {"sync_get_draft", R"({"id":3})", "id", kString},
      {"sync_create_draft", R"({"draft":[]})", "draft", kObject},
      {"sync_push", R"({"request":{"id":"x"}})", "request",
       "expected a push: id, fountainSource and baseUpdatedAt as texts, snapshotReplaced true, false or null"},
      {"sync_push", R"({"request":{"id":"x","fountainSource":"","baseUpdatedAt":"t","snapshotReplaced":null}})", ""},
      {"sync_push", R"({"request":{"id":"x","id":"y","fountainSource":"","baseUpdatedAt":"t"}})", "request",
       "a member is named twice"},
      {"sync_create_draft", R"({"draft":{"title":"t"}})", "draft", "expected a draft: title and fountainSource as texts"},
      {"sync_link_set", R"({"path":"/a","link":{"draftId":"d","draftTitle":"t","userId":"u","baseUpdatedAt":"b","syncedHash":"h"}})",
       "link", "expected a link: draftId, draftTitle, userId, baseUpdatedAt, syncedHash and linkedAt as texts"},
      {"sync_link_set", R"({"path":"/a","link":{"draftId":"d","draftTitle":"t","userId":"u","baseUpdatedAt":"b","syncedHash":"h","linkedAt":"l","draftId":"e"}})",
       "link", "a member is named twice"},
      {"sync_link_set", R"({"path":"/a"})", "link", kMissing},
      {"sync_linked_paths", R"({"paths":["a",1]})", "paths", kList},
      {"sync_paired_files", R"({"draftIds":"abc"})", "draftIds", kList},
      {"sync_paired_files", R"({"draftIds":[]})", ""},
      {"sync_session_check_in", R"({"id":"d","wantsEdit":"yes","takeOver":false})", "wantsEdit", kBoolean},
      {"sync_session_check_in", R"({"id":"d","wantsEdit":true})", "takeOver", kMissing},
      {"sync_save_copy", R"({"path":"/a","contents":"x"})", "suggestedName", kMissing},
      {"recent_files", "[1,2,3]", ""},  // no arguments: whatever the payload holds is ignored
      {"file_modified", "[1,2,3]", "path", kMissing},
  };
  for (const auto& c : cases) {
    Reply reply = run_json(c.command, c.args);
    // No command has a working backend here, so a failing reply only shows that the command ran.
    // The key check below decides whether decoding itself failed.
    ASSERT_FALSE(reply.ok) << c.command << " " << c.args;  // nothing is wired here: every call fails
    // The file and account families answer errors as text. The sync family answers with an object
    // whose text sits under `message`, so both shapes are read into one string.
    std::string error = reply.value.is_string() ? reply.value.get<std::string>() : reply.value.value("message", "");
    // Calling `rfind` from position 0 is a starts-with test: it is true only when the error begins
    // with "invalid args".
    bool argument_error = error.rfind("invalid args", 0) == 0;
    // The first character is the terminator, so this row expects the arguments to decode and the
    // error to come from somewhere else.
    if (*c.failing_key == 0) {
      EXPECT_FALSE(argument_error) << c.command << " " << c.args << " -> " << error;
    } else {
      EXPECT_TRUE(reply.value.is_string()) << "argument errors are strings for every family";
      // A missing key has a message that repeats the command and the key. For example,
      // `{"contents":"x"}` sent to save_file should read "invalid args `path` for command
      // `save_file`: command save_file missing required key path".
      const std::string reason = c.reason == kMissing ? "command " + std::string(c.command) + " missing required key " +
                                                             c.failing_key
                                                       : std::string(c.reason);
      // The exact text is checked, so a change to the wording, the spacing or the backquotes
      // breaks every failing row.
      EXPECT_EQ(error, "invalid args `" + std::string(c.failing_key) + "` for command `" + c.command + "`: " + reason)
          << c.command << " " << c.args;
      EXPECT_NE(error.find("`" + std::string(c.failing_key) + "`"), std::string::npos) << error;
    }
  }
}

TEST(Decoding, RawAndMalformedPayloads) {
  // A raw request holds a spooled body built from a few bytes, plus one lower-case export header.
  RawRequest raw{*qf::platform::SpooledBody::of("\x01\x02\x03"), {{"x-export-kind", "pdf"}}};
  // save_export refuses JSON arguments with a fixed sentence, and that holds even for empty JSON
  // text. A raw body gets past this check and gets some other answer.
  EXPECT_EQ(run("save_export", JsonText{R"({"kind":"pdf"})"}).value, "Export bytes must be sent as a raw body.");
  EXPECT_EQ(run("save_export", JsonText{""}).value, "Export bytes must be sent as a raw body.");
  EXPECT_NE(run("save_export", raw).value, "Export bytes must be sent as a raw body.");
  // A raw payload has no keys: commands with arguments fail on their first, the others ignore it.
  EXPECT_EQ(run("file_modified", raw).value.get<std::string>().rfind("invalid args `path` for command `file_modified`", 0), 0u);
  // recent_files takes no arguments, so the raw body is ignored and no argument error appears.
  // After this, each malformed JSON string, including one with bytes that are not UTF-8, must give
  // the fixed "not valid JSON" sentence for file_modified.
  EXPECT_EQ(run("recent_files", raw).value.get<std::string>().find("invalid args"), std::string::npos);
  // JSON that does not parse, or is not UTF-8.
  for (const char* bad : {"{", "{\"path\":}", "nul", "{\"path\":\"\xff\xfe\"}"})
    EXPECT_EQ(run_json("file_modified", bad).value, "The arguments of `file_modified` are not valid JSON.") << bad;
}

TEST(Decoding, NoCallWhenAnArgumentFails) {
  // write_recovery without savedAtMs: the command's function is never reached, so nothing is written.
  int calls = 0;
  // The Args carry the command name, which goes into error texts, and the parsed JSON. `savedAtMs`
  // is left out on purpose.
  qf::decode::Args args{"write_recovery", nlohmann::json::parse(R"({"contents":"x","path":"/a"})"), nullptr};
  using namespace qf::decode;
  // `with_args` decodes each descriptor in order and calls the function only after all of them
  // succeed. Here `savedAtMs` is missing, so decoding stops before the call.
  Reply reply = qf::with_args(
      args, [&](auto&&...) { ++calls; return nullptr; }, Text{"contents"}, OptionalText{"path"}, OptionalText{"name"},
      OptionalMillis{"baseModifiedMs"}, Millis{"savedAtMs"});
  // The function was never called, which shows that a failing argument blocks the command
  // completely rather than passing a default.
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(reply.ok);
  // With every argument present the function gets them decoded, in order. (Decoding takes the values out
  // of the arguments, so they are parsed afresh.)
  args.json = nlohmann::json::parse(R"({"contents":"x","path":"/a","savedAtMs":42})");
  qf::with_args(
      args,
      [&](std::string contents, std::optional<std::string> path, std::optional<std::string> name,
          std::optional<std::uint64_t> base, std::uint64_t saved) {
        ++calls;
        EXPECT_EQ(contents, "x");
        EXPECT_EQ(path, "/a");
        // An optional key that is absent arrives as an empty optional, not as an empty string or
        // zero.
        EXPECT_FALSE(name);
        EXPECT_FALSE(base);
        EXPECT_EQ(saved, 42u);
        return nullptr;
      },
      Text{"contents"}, OptionalText{"path"}, OptionalText{"name"}, OptionalMillis{"baseModifiedMs"},
      Millis{"savedAtMs"});
  EXPECT_EQ(calls, 1);
}

TEST(Decoding, ExportHeadersAreTextOnlyWhenVisibleAscii) {
  // The header names are given in mixed case to exercise lookup that ignores case.
  RawRequest raw{{}, {{"X-Export-Kind", "pdf"}, {"x-export-name", "caf\xc3\xa9.pdf"}, {"x-tab", "a\tb"},
                      {"x-del", "a\x7f"}}};
  EXPECT_EQ(raw.header("x-export-kind"), "pdf");  // names without regard to case
  EXPECT_EQ(raw.header("X-EXPORT-KIND"), "pdf");
  EXPECT_FALSE(raw.header("x-export-name"));      // a byte above 0x7E: absent
  // A tab is accepted alongside the visible ASCII bytes from 0x20 to 0x7E, so this value comes
  // back unchanged.
  EXPECT_EQ(raw.header("x-tab"), "a\tb");
  // 0x7F lies just above the visible range, so the whole header counts as absent rather than being
  // trimmed.
  EXPECT_FALSE(raw.header("x-del"));
  EXPECT_FALSE(raw.header("x-missing"));
}

TEST(Answers, FamiliesAndTheThreadEdge) {
  EXPECT_TRUE(run_json("open_file_dialog", "{}").value.is_string());
  // A command whose state was never registered answers with this text. That holds in both the
  // account and the sync family, so this error is plain text even where other sync errors are
  // objects.
  EXPECT_EQ(run_json("account_status", "{}").value, "state not managed for field `account` on command `account_status`");
  EXPECT_EQ(run_json("sync_list_drafts", "{}").value, "state not managed for field `account` on command `sync_list_drafts`");

  qf::testing::FakeApp app;
  qf::StateRegistry states;
  qf::CommandContext context{app.handle, states};
  // A command that throws must still get an answer, and the exception's text is carried into the
  // error.
  auto throws = [](qf::CommandContext&, qf::decode::Args&) -> Reply { throw std::runtime_error("disk on fire"); };
  // Asks the registry for a state named `access` that was never added. The dispatcher reports that
  // field together with the entry's name.
  auto needs_state = [](qf::CommandContext& x, qf::decode::Args&) -> Reply {
    x.states.state<std::string>("access");
    return Reply::value_of(nullptr);
  };
  // The three entries share the same settings except for family, so the difference in error shape
  // comes from the family alone.
  const qf::CommandEntry file{"x_file", qf::Family::file, qf::Runs::worker, throws};
  const qf::CommandEntry sync{"x_sync", qf::Family::sync, qf::Runs::worker, throws};
  const qf::CommandEntry state{"x_state", qf::Family::account, qf::Runs::worker, needs_state};
  Reply r = qf::Dispatcher::run(file, context, JsonText{"{}"});
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.value.get<std::string>().find("disk on fire"), std::string::npos);
  r = qf::Dispatcher::run(sync, context, JsonText{"{}"});
  // In the sync family a thrown error becomes an object with kind "server", and the text sits
  // under `message`.
  EXPECT_EQ(r.value["kind"], "server");
  EXPECT_NE(r.value["message"].get<std::string>().find("disk on fire"), std::string::npos);
  r = qf::Dispatcher::run(state, context, JsonText{"{}"});
  // A missing state keeps its own message instead of the generic thrown-error shape, even though
  // it is raised inside the command.
  EXPECT_EQ(r.value, "state not managed for field `access` on command `x_state`");
}

TEST(Answers, ErrorValuesThatCannotBeWrittenBecomeText) {
  struct BadRecord {
    // Converting this error record to JSON always throws, which tests the path where the error
    // value cannot be written.
    operator nlohmann::json() const { throw std::runtime_error("the writer's text"); }
  };
  std::expected<int, BadRecord> failed = std::unexpected(BadRecord{});
  // `answer` catches the failed conversion and uses the exception's text as the error reply.
  Reply r = qf::answer(failed);
  EXPECT_EQ(r.value, "the writer's text");
  // A command's record keeps its key order on the way to the page.
  nlohmann::ordered_json saved;
  saved["kind"] = "saved";
  saved["path"] = "/s/a.fountain";
  saved["name"] = "a.fountain";
  saved["modifiedMs"] = 1;
  std::expected<nlohmann::ordered_json, std::string> result = saved;
  // Because the record is an ordered JSON object, the dump keeps the order of insertion: kind,
  // path, name, modifiedMs.
  EXPECT_EQ(qf::answer(result).value.dump(), R"({"kind":"saved","path":"/s/a.fountain","name":"a.fountain","modifiedMs":1})");
  std::expected<void, std::string> fine;
  // An expected with no value that holds no error answers as success with a null value.
  EXPECT_TRUE(qf::answer(fine).ok);
  EXPECT_TRUE(qf::answer(fine).value.is_null());
}

}  // namespace
