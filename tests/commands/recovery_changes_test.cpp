#include <string>
#include <vector>

#include "command_fixture.hpp"
#include "recovery/recovery_bases.hpp"
#include "recovery/recovery_store.hpp"
#include "recovery/text_changes.hpp"

using qf::recovery::TextChange;
using namespace qf::commands;

namespace {

// The changes apply in the page's UTF-16 positions to the UTF-8 text kept; positions that do not fit the
// text give none (the page then sends it whole).
TEST(TextChanges, AppliedInUtf16PositionsOrRefused) {
  struct Case {
    const char* what;
    std::string base;
    std::vector<TextChange> changes;
    std::optional<std::string> after;
  };
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
  const Case cases[] = {
      {"nothing changed", "abc", {}, "abc"},
      {"an insert in the middle", "abcdef", {{3, 3, "XY"}}, "abcXYdef"},
      {"a delete", "abcdef", {{1, 5, ""}}, "af"},
      {"at the start and at the end", "abc", {{0, 1, "X"}, {3, 3, "!"}}, "Xbc!"},
      {"after two- and three-byte characters", "Caf\xC3\xA9 \xE2\x80\x9CX\xE2\x80\x9D", {{6, 7, "Y"}},
       "Caf\xC3\xA9 \xE2\x80\x9CY\xE2\x80\x9D"},
      {"around astral characters", emoji + "a" + emoji, {{2, 3, "b"}, {5, 5, emoji}}, emoji + "b" + emoji + emoji},
      {"an astral character replaced", "x" + emoji + "y", {{1, 3, "\xE2\x80\x9C"}}, "x\xE2\x80\x9Cy"},
      {"several changes apart", "0123456789", {{0, 0, "<"}, {2, 4, ""}, {9, 10, "Z"}}, "<0145678Z"},
      {"changes touching", "abcd", {{1, 2, "X"}, {2, 3, "Y"}}, "aXYd"},
      {"inside a surrogate pair", "x" + emoji, {{2, 2, "!"}}, std::nullopt},
      {"past the end", "abc", {{2, 4, ""}}, std::nullopt},
      {"out of order", "abcdef", {{4, 5, ""}, {1, 2, ""}}, std::nullopt},
      {"overlapping", "abcdef", {{1, 4, ""}, {3, 5, ""}}, std::nullopt},
      {"ending before it starts", "abcdef", {{4, 2, ""}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(qf::recovery::apply_changes(c.base, c.changes), c.after) << c.what;
}

class RecoveryChanges : public qf::test::CommandTest {
 protected:
  qf::recovery::RecoveryStore store{data / "recovery.json", data / "recovery"};
  qf::recovery::RecoveryBases bases;
  std::filesystem::path script = doc("a.fountain");
  bool written = (qf::test::write_file(script, "FADE IN:\n"), true);
  std::string id = "script-" + qf::files::sha256_hex(script.string()) + "-" + store.owner->token();

  // The fields as the page sends them, with the ranges in JSON.
  CommandResult send(std::uint64_t base, std::string_view ranges) {
    auto fields = nlohmann::json::parse(R"({"name":"a.fountain","baseModifiedMs":1,"savedAtMs":2,"untitledId":"w1"})");
    fields["path"] = script.string();
    fields["changes"] = nlohmann::json::parse(R"({"base":)" + std::to_string(base) + R"(,"ranges":)" + std::string(ranges) + "}");
    return write_recovery_changes(std::move(fields), store, bases);
  }
  std::string on_disk() { return qf::recovery::read(store, id).value().contents; }
};

TEST_F(RecoveryChanges, TheFirstCopyAfterAnOpenIsAChangeAndEachCopyGoesFromTheOneBefore) {
  const auto opened = with_recovery_base(open_via_dialog(script), store, bases);
  const auto version = (*opened)["recoveryBase"].get<std::uint64_t>();
  auto first = send(version, R"([[9,9,"INT. HOUSE\n"]])");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ((*first)["copyId"], id);
  EXPECT_EQ(on_disk(), "FADE IN:\nINT. HOUSE\n");
  // The version the copy answered is the base now; the one before it is stale, and nothing is written.
  ASSERT_TRUE(send((*first)["version"].get<std::uint64_t>(), R"([[19,19," - DAY"]])"));
  EXPECT_EQ(on_disk(), "FADE IN:\nINT. HOUSE - DAY\n");
  EXPECT_EQ(send(version, R"([[0,0,"X"]])").value(), (nlohmann::ordered_json{{"stale", true}}));
  EXPECT_EQ(on_disk(), "FADE IN:\nINT. HOUSE - DAY\n");
}

TEST_F(RecoveryChanges, AStaleOrUnfittingBaseIsSaidSoAndAWholeCopyIsABaseAgain) {
  const nlohmann::ordered_json stale{{"stale", true}};
  EXPECT_EQ(send(1, R"([[0,0,"X"]])").value(), stale);  // no base kept for this script
  const auto whole = write_recovery("INT. HOUSE\n", script.string(), std::string("a.fountain"), 1u, 2u, store,
                                    std::nullopt, std::nullopt, std::string("w1"), &bases);
  const auto version = (*whole)["version"].get<std::uint64_t>();
  EXPECT_EQ(send(version, R"([[20,20,"X"]])").value(), stale);  // past the end of the base
  ASSERT_TRUE(send(version, R"([[0,0,"FADE IN:\n"]])"));
  EXPECT_EQ(on_disk(), "FADE IN:\nINT. HOUSE\n");
  EXPECT_FALSE(send(version, R"([[0,0,1]])"));  // not a change: an argument error
}

TEST_F(RecoveryChanges, AWriteThatFailsLeavesTheBaseAsItWas) {
  const auto version = (*with_recovery_base(open_via_dialog(script), store, bases))["recoveryBase"].get<std::uint64_t>();
  ASSERT_TRUE(send(version, R"([[0,0,"A"]])"));
  const auto base = (*send(version + 1, R"([[1,1,"B"]])"))["version"].get<std::uint64_t>();
  // The copies' folder cannot be written: the copy fails and its base stays the last copy written.
  std::filesystem::rename(store.folder, data / "away");
  qf::test::write_file(store.folder, "not a folder");
  EXPECT_FALSE(send(base, R"([[2,2,"C"]])"));
  std::filesystem::remove(store.folder);
  std::filesystem::rename(data / "away", store.folder);
  ASSERT_TRUE(send(base, R"([[2,2,"CD"]])"));
  EXPECT_EQ(on_disk(), "ABCDFADE IN:\n");
}

TEST(RecoveryBases, KeepsOneTextPerCopyAndTheMostRecentlyUsedFew) {
  qf::recovery::RecoveryBases bases;
  const auto text = [](const char* t) { return std::make_shared<const std::string>(t); };
  const auto a = bases.remember("script-a", text("a"));
  const auto a2 = bases.remember("script-a", text("a2"));
  EXPECT_EQ(bases.find("script-a", a), nullptr);
  EXPECT_EQ(*bases.find("script-a", a2), "a2");
  std::vector<std::uint64_t> others;
  for (int i = 0; i < static_cast<int>(qf::recovery::RecoveryBases::kept); ++i)
    others.push_back(bases.remember("new-" + std::to_string(i), text("n")));
  EXPECT_EQ(bases.find("script-a", a2), nullptr);  // the least recently used went
  EXPECT_NE(bases.find("new-0", others[0]), nullptr);
}

}  // namespace

namespace {

// The copy's text is escaped on its own; the file is still byte for byte the JSON the record's writer makes.
TEST(RecoveryRecord, TheCopyOnDiskIsTheRecordsJsonWhateverItsText) {
  qf::test::TempDir dir;
  const qf::recovery::RecoveryStore store{dir / "recovery.json", dir / "recovery"};
  const std::string texts[] = {"", "plain", "\"q\" \\ /", std::string("\x01\x08\x09\x0A\x0C\x0D\x1F\x7F", 8),
                               "Caf\xC3\xA9 \xE2\x80\x9C\xF0\x9F\x98\x80\xE2\x80\x9D", "bad \xFF byte"};
  for (const auto& text : texts) {
    const qf::recovery::Recovery record{text, std::string("/a \"b\".fountain"), std::string("b"), 3u, 4u, 5u,
                                        std::string("ab"), 6u};
    ASSERT_TRUE(qf::recovery::write(store, "new-w1", record));
    EXPECT_EQ(qf::test::read_file(store.folder / "new-w1.json"),
              qf::recovery::to_json(record).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
        << text;
  }
}

}  // namespace
