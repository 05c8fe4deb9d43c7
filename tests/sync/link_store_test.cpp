/*
 * Tests LinkStore, which records which draft a saved script file syncs with in a JSON file under
 * the data folder, along with the commands built on it. Any path to the same file finds its link,
 * including one through sub/.. or a hard link, but a symbolic link counts as a separate file. An
 * unreadable links file is moved aside on first read, reported once through sync_links_kept_aside,
 * and replaced by the next write. A blank file reads as no links and is left untouched. Every
 * write replaces the file with a 0600 regular file in one layout, and the link commands require a
 * script approved in FileAccess.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include "../commands/command_fixture.hpp"
#include "commands/save_draft.hpp"
#include "commands/sync_commands.hpp"
#include "sync/link_store.hpp"
#include "sync/paired_files.hpp"

namespace {

namespace fs = std::filesystem;
using qf::sync::FileLink;
using qf::sync::LinkStore;
using qf::test::mode_of;
using qf::test::read_file;
using qf::test::write_file;

// Only the draft id and linkedAt vary. The title, user and base are fixed, and the empty string is
// the synced hash, matching the field order of the written layout.
FileLink link_to(std::string draft, std::string linked_at = "2026-01-01T00:00:00Z") {
  return {std::move(draft), "Pilot", "u1", "2026-01-01T00:00:00Z", "", std::move(linked_at)};
}

class LinkStoreTest : public qf::test::CommandTest {
 protected:
  fs::path file = data / "sync-links.json";
  // Where an unreadable links file is moved. Tests compare it by content against what was planted.
  fs::path aside = data / "sync-links.corrupt.json";
  // The store is built over a path alone, so the file need not exist until a write creates it.
  LinkStore store{file};
  // Writes a one-line script under docs and returns the path string that the store and commands
  // take.
  std::string script(const std::string& name) {
    write_file(doc(name), "INT. HOUSE - DAY\n");
    return doc(name).string();
  }
};

// What each kind of unreadable file does: kept aside with the warning, and sync goes on with no links.
struct Unreadable {
  const char* name;
  std::string text;
};
class UnreadableLinksFile : public LinkStoreTest, public testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableLinksFile, IsKeptAsideAndTheNextLinkWritesAFreshPrivateFile) {
  write_file(file, GetParam().text);
  const auto path = script("a.fountain");
  testing::internal::CaptureStderr();
  // The first read finds the file unreadable, moves it aside and answers no link rather than an
  // error.
  EXPECT_EQ(store.get(path).value(), std::nullopt);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("the sync links file could not be understood; it was kept aside and sync starts with no links"),
            std::string::npos);
  // The bad file survives byte for byte at the aside path, leaving the original path free for the
  // next write.
  EXPECT_EQ(read_file(aside), GetParam().text);
  EXPECT_FALSE(fs::exists(file));

  // The write after the move starts a fresh file holding only this link.
  ASSERT_TRUE(store.set(path, link_to("d1")));
  EXPECT_EQ(mode_of(file), 0600u);
  EXPECT_EQ(store.get(path).value(), link_to("d1"));

  // The writer is told once where the old file was kept.
  EXPECT_EQ(qf::commands::sync_links_kept_aside(store).value().dump(), nlohmann::ordered_json({{"path", aside.string()}}).dump());
  EXPECT_EQ(qf::commands::sync_links_kept_aside(store).value().dump(), "null");
}

// Each entry breaks the expected shape: a wrong top-level value, a link missing linkedAt, a member
// named twice, a version outside unsigned 32-bit range, text after the object, or a paths value
// that is not text. A repeated path key inside links is not in this list; it is accepted in the
// next test.
const Unreadable unreadable_files[] = {
    {"array", "[]"},
    {"null", "null"},
    {"not_utf8", "{\"links\": {\"\xff\": 1}}"},
    {"link_missing_linkedAt",
     R"({"links": {"/a": {"draftId": "d", "draftTitle": "t", "userId": "u", "baseUpdatedAt": "b", "syncedHash": ""}}})"},
    {"links_named_twice", R"({"links": {}, "links": {}})"},
    {"member_twice_inside_a_link",
     R"({"links": {"/a": {"draftId": "d", "draftId": "e", "draftTitle": "t", "userId": "u", "baseUpdatedAt": "b",
        "syncedHash": "", "linkedAt": "l"}}})"},
    {"negative_version", R"({"version": -1})"},
    {"version_over_32_bits", R"({"version": 4294967296})"},
    {"text_after_the_object", R"({} x)"},
    {"non_text_path", R"({"paths": {"/a": 1}})"},
};
// The case name becomes the test name suffix, so each file reports under its own name.
INSTANTIATE_TEST_SUITE_P(Files, UnreadableLinksFile, testing::ValuesIn(unreadable_files),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkStoreTest, BlankOrOldFilesReadAsTheyAreAndAreWrittenInOneLayout) {
  const auto path = script("a.fountain");
  // Empty, whitespace-only and the third blank text each read as no links and are never rewritten
  // by a read.
  for (const std::string blank : {"", "  \n\t", "\xc2\xa0"}) {
    write_file(file, blank);
    EXPECT_EQ(store.get(path).value(), std::nullopt);
    EXPECT_EQ(read_file(file), blank);  // left as it is
  }
  // Version 7, members in another order, unknown members, a repeated map key (last one kept).
  const std::string key = fs::canonical(docs).string() + "/a.fountain";
  write_file(file, R"({"paths": {}, "extra": 1, "version": 7, "links": {")" + key +
                       R"(": {"draftId": "x", "draftTitle": "t", "userId": "u", "baseUpdatedAt": "b", "syncedHash": "",
                       "linkedAt": "l"}, ")" + key +
                       R"(": {"draftId": "d1", "draftTitle": "Pilot", "userId": "u1", "baseUpdatedAt": "2026-01-01T00:00:00Z",
                       "syncedHash": "", "linkedAt": "2026-01-01T00:00:00Z", "more": true}}})");
  // The later entry for the same key wins. version 7, extra and more are all ignored on read.
  EXPECT_EQ(store.get(path).value(), link_to("d1"));
  // A linkedAt holding a quote, a newline and a control byte tests the escaping of the rewrite.
  ASSERT_TRUE(store.set(path, link_to("d1", "z\"\n\x01")));
  EXPECT_EQ(read_file(file), "{\n  \"version\": 1,\n  \"links\": {\n    \"" + key +
                                 "\": {\n      \"draftId\": \"d1\",\n      \"draftTitle\": \"Pilot\",\n"
                                 "      \"userId\": \"u1\",\n      \"baseUpdatedAt\": \"2026-01-01T00:00:00Z\",\n"
                                 "      \"syncedHash\": \"\",\n      \"linkedAt\": \"z\\\"\\n\\u0001\"\n    }\n  },\n"
                                 "  \"paths\": {\n    \"" + key + "\": \"" + path + "\"\n  }\n}");
  // Nothing was moved aside, since an old or extended layout is still readable.
  EXPECT_FALSE(fs::exists(aside));
}

TEST_F(LinkStoreTest, AFileIsFoundAgainHoweverItsFolderIsReachedAndHardLinksShareOneLink) {
  const auto a = script("a.fountain");
  fs::create_directories(docs / "sub");
  // The link is set through a sub/.. spelling and read back through the plain path.
  ASSERT_TRUE(store.set((docs / "sub" / ".." / "a.fountain").string(), link_to("d1")));
  EXPECT_EQ(store.get(a).value(), link_to("d1"));

  fs::create_symlink(doc("a.fountain"), doc("b.fountain"));  // a link to the file is a file of its own
  EXPECT_EQ(store.get(doc("b.fountain").string()).value(), std::nullopt);

  fs::create_hard_link(doc("a.fountain"), doc("c.fountain"));
  // A hard link is the same file, so c finds a's link.
  EXPECT_EQ(store.get(doc("c.fountain").string()).value(), link_to("d1"));
  ASSERT_TRUE(store.set(doc("c.fountain").string(), link_to("d2")));
  EXPECT_EQ(store.all_for(a).value(), std::vector{link_to("d2")});  // one link left, under the second key
  // linked_paths keeps input order and duplicates, drops the relative path and the symbolic link,
  // and returns a twice.
  EXPECT_EQ(store.linked_paths({a, "relative.fountain", doc("b.fountain").string(), a}).value(),
            (std::vector<std::string>{a, a}));

  const auto before = read_file(file);
  // Removing a path that has no link succeeds and leaves the file byte for byte as before.
  ASSERT_TRUE(store.remove(doc("nothing.fountain").string()));
  EXPECT_EQ(read_file(file), before);
  // Removing through a also removes the link reached through c, because both name one file.
  ASSERT_TRUE(store.remove(a));
  EXPECT_EQ(store.get(doc("c.fountain").string()).value(), std::nullopt);
}

TEST_F(LinkStoreTest, RelativePathsAndScriptsNeverOpenedAreRefused) {
  // A relative path is refused as a storage error before any file lookup.
  EXPECT_EQ(store.get("a.fountain").error().message, "Only a saved file can sync with a draft.");
  const auto path = script("a.fountain");
  // sync_link_set also requires the script to be approved in access. Until approve is called it
  // refuses and writes no links file.
  auto refused = qf::commands::sync_link_set(path, link_to("d1"), access, store);
  ASSERT_FALSE(refused);
  EXPECT_EQ(nlohmann::ordered_json(refused.error()).dump(),
            R"({"kind":"storage","message":"Only a script the app has opened can sync with a draft."})");
  EXPECT_FALSE(fs::exists(file));
  access.approve(path);
  EXPECT_TRUE(qf::commands::sync_link_set(path, link_to("d1"), access, store));
}

TEST_F(LinkStoreTest, AnUnreadableFileIsKeptAsideByTheQuestionItselfAndAReadableOneTellsNothing) {
  // With no links file at all the answer is null.
  EXPECT_EQ(qf::commands::sync_links_kept_aside(store).value().dump(), "null");
  // Asking alone, with no earlier get or set, is enough to move the bad file aside.
  write_file(file, "{ not json");
  EXPECT_EQ(qf::commands::sync_links_kept_aside(store).value()["path"], aside.string());
  EXPECT_EQ(read_file(aside), "{ not json");
}

// The file is rewritten 0600 whatever stood at its path; a symbolic link is replaced, never written through.
TEST_F(LinkStoreTest, EveryWriteLeavesAPrivateRegularFile) {
  const auto path = script("a.fountain");
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const fs::path other = data / "elsewhere.json";
  // The three things that may already stand at the links path: a world-readable file, a symbolic
  // link to one, and a link to nothing.
  const Case cases[] = {
      {"a file made readable to all", [&] { write_file(file, "{}"); ::chmod(file.c_str(), 0644); }},
      {"a symbolic link to a readable file",
       [&] {
         write_file(other, "{}");
         ::chmod(other.c_str(), 0644);
         fs::create_symlink(other, file);
       }},
      {"a dangling symbolic link", [&] { fs::create_symlink(data / "missing.json", file); }},
  };
  for (const auto& c : cases) {
    // Both paths are cleared so each case starts from its own plant. fs::remove on a missing path
    // returns false instead of throwing.
    fs::remove(file);
    fs::remove(other);
    c.plant();
    ASSERT_TRUE(store.set(path, link_to("d1"))) << c.what;
    EXPECT_FALSE(fs::is_symlink(file)) << c.what;
    EXPECT_EQ(mode_of(file), 0600u) << c.what;
    // When a link target exists, it keeps its text and its 0644 mode, showing the write replaced
    // the link rather than following it.
    if (fs::exists(other)) {
      EXPECT_EQ(read_file(other), "{}") << c.what;
      EXPECT_EQ(mode_of(other), 0644u) << c.what;
    }
    EXPECT_EQ(store.get(path).value(), link_to("d1")) << c.what;
  }
}

TEST_F(LinkStoreTest, AFileThatCannotBeKeptAsideBlocksChangesButNotReaders) {
  // Skipped unless running as root, since the store calls below run through as_unprivileged.
  QF_SKIP_UNLESS_ROOT();
  // Folders at 0755 and the file at 0644 let an unprivileged caller read the file but not rename
  // it out of the folder.
  fs::permissions(dir.path(), fs::perms(0755));
  fs::permissions(data, fs::perms(0755));
  write_file(file, "[]");
  ::chmod(file.c_str(), 0644);
  const auto path = script("a.fountain");
  testing::internal::CaptureStderr();
  const auto got = qf::test::as_unprivileged([&] { return store.get(path); });
  const auto set = qf::test::as_unprivileged([&] { return store.set(path, link_to("d1")); });
  const std::string log = testing::internal::GetCapturedStderr();
  // The reader still gets no link and no error.
  EXPECT_EQ(got.value(), std::nullopt);
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().message, qf::sync::blocked_message);
  EXPECT_NE(log.find("could not be kept aside (PermissionDenied); no link is saved until it can be"), std::string::npos);
  // Since it could not be moved, the unreadable file stays in place unchanged.
  EXPECT_EQ(read_file(file), "[]");
}

TEST_F(LinkStoreTest, PairedFilesComeNewestFirstAndOnlyScriptsThatExistAreApproved) {
  // Only the .fountain extension, in either case, makes a script; feb.md exists but is never
  // approved below.
  const auto jan = script("jan.fountain"), mar = script("mar.FOUNTAIN"), feb = script("feb.md");
  for (const auto& p : {jan, mar, feb}) access.approve(p);
  // Links are set out of linkedAt order, so the newest-first result must come from linkedAt.
  ASSERT_TRUE(store.set(jan, link_to("d1", "2026-01-02")));
  ASSERT_TRUE(store.set(mar, link_to("d1", "2026-03-01")));
  ASSERT_TRUE(store.set(feb, link_to("d1", "2026-02-10")));
  // A second FileAccess over its own file starts with nothing approved, so every approval checked
  // below was made by sync_paired_files.
  qf::recent::FileAccess fresh{data / "other-recent.json"};

  // The draft "none" has no files and is left out of the map rather than given an empty list.
  auto paired = qf::commands::sync_paired_files({"d1", "none"}, fresh, store).value();
  ASSERT_EQ(paired.size(), 1u);
  ASSERT_EQ(paired["d1"].size(), 3u);
  EXPECT_EQ(paired["d1"][0]["path"], mar);
  EXPECT_EQ(paired["d1"][1]["name"], "feb.md");
  EXPECT_EQ(paired["d1"][2]["exists"], true);
  EXPECT_TRUE(fresh.is_approved(mar));
  EXPECT_TRUE(fresh.is_approved(jan));
  EXPECT_FALSE(fresh.is_approved(feb));  // exists, but not a script

  for (const auto& p : {jan, mar, feb}) fs::remove(p);
  // With the files deleted, d1 lists a single entry, mar, marked exists false.
  paired = qf::commands::sync_paired_files({"d1"}, fresh, store).value();
  EXPECT_EQ(paired.dump(), R"({"d1":[{"path":")" + mar + R"(","name":"mar.FOUNTAIN","exists":false}]})");
  // An empty id list yields an empty object.
  EXPECT_EQ(qf::commands::sync_paired_files({}, fresh, store).value().dump(), "{}");
}

}  // namespace

namespace {

// A draft saved into a file that is not there yet appears only whole; a file the writer chose to
// replace is replaced as an ordinary save does.
TEST_F(LinkStoreTest, ADraftSavedIntoANewFileAppearsWholeUnderItsName) {
  const auto fresh = doc("Act One.fountain");
  // save_draft_at writes the text, approves the new file in access, and answers its path and name.
  auto saved = qf::commands::save_draft_at(access, store, fresh, "FADE IN:\n").value();
  EXPECT_EQ(saved["path"], fresh.string());
  EXPECT_EQ(saved["name"], "Act One.fountain");
  EXPECT_EQ(read_file(fresh), "FADE IN:\n");
  EXPECT_TRUE(access.is_approved(fresh));
  // A single entry in docs shows no other file was left beside the script.
  EXPECT_EQ(qf::test::entry_count(docs), 1u);

  // Saving again over the same path replaces its content and still leaves one entry.
  auto replaced = qf::commands::save_draft_at(access, store, fresh, "FADE OUT.\n").value();
  EXPECT_EQ(replaced["path"], fresh.string());
  EXPECT_EQ(read_file(fresh), "FADE OUT.\n");
  EXPECT_EQ(qf::test::entry_count(docs), 1u);
}

}  // namespace
