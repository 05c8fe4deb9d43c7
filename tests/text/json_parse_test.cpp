/*
 * Checks parse_json against nlohmann::json::parse as the reference. Each parameterised case either
 * builds the same value or fails with a given fault kind, and with the top-level key under which
 * the fault happened. A second test checks the overload that also lists, as JSON Pointer paths,
 * each object that names a member twice.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/json_parse.hpp"

namespace {

using qf::text::JsonFault;
using qf::text::parse_json;

// nested(2) is "[[]]", which is two levels deep. The depth cases use this to sit on either side of
// 512.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

struct ParseCase {
  const char* name;
  std::string text;
  bool parses;
  JsonFault::Kind fault = JsonFault::Kind::invalid;
  // An empty key means the fault lies under no top-level member.
  const char* key = "";
};

class JsonParse : public testing::TestWithParam<ParseCase> {};

TEST_P(JsonParse, RefusesWhatWouldHarmAndBuildsTheRest) {
  const auto& c = GetParam();
  auto parsed = parse_json(c.text);
  // This is an ASSERT so that neither *parsed nor error() is reached on the wrong kind of result.
  ASSERT_EQ(parsed.has_value(), c.parses);
  if (c.parses) {
    EXPECT_EQ(*parsed, nlohmann::json::parse(c.text));
  } else {
    EXPECT_EQ(parsed.error().kind, c.fault);
    EXPECT_EQ(parsed.error().key, c.key);
  }
}

// The NUL cases build strings with an explicit length so the byte is kept. The first is 13
// characters of object, the NUL, then 5 more, making 19. parse_json must refuse whatever follows a
// NUL rather than stop reading there.
INSTANTIATE_TEST_SUITE_P(
    Text, JsonParse,
    testing::Values(
        ParseCase{"record", R"({"path":"/a","n":-3,"u":18446744073709551615,"f":1.5,"b":[true,null,{"x":"\u00e9"}]})", true},
        ParseCase{"scalar_root", R"("text")", true},
        ParseCase{"duplicate_key_last_wins", R"({"a":1,"a":{"b":2}})", true},
        ParseCase{"depth_at_the_limit", nested(512), true},
        ParseCase{"one_level_too_deep", nested(513), false, JsonFault::Kind::too_deep},
        ParseCase{"too_deep_under_a_key", R"({"ok":1,"draft":{"a":)" + nested(600) + "}}", false,
                  JsonFault::Kind::too_deep, "draft"},
        ParseCase{"a_million_levels", R"({"draft":)" + nested(1'000'000) + "}", false, JsonFault::Kind::too_deep, "draft"},
        ParseCase{"text_after_a_nul", std::string("{\"path\":\"/a\"}\0{\"x\":", 19), false},
        ParseCase{"nul_alone_at_the_end", std::string("{}\0", 3), false},
        ParseCase{"nul_inside_a_string", std::string("[\"a\0b\"]", 7), false},
        ParseCase{"text_after_the_value", "{} {}", false},
        ParseCase{"empty", "", false},
        ParseCase{"not_json", "{not json", false}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(JsonParse, NamesTheObjectsThatRepeatAMember) {
  qf::text::RepeatedMembers repeated;
  ASSERT_TRUE(qf::text::parse_json(
      R"({"a":1,"links":{"k":{"x":1,"x":2},"k/~":{"y":1,"y":1}},"list":[{"z":1},{"z":1,"z":2}],"a":2})", repeated));
  // The root shows as "". The key "k/~" shows as "k~1~0" by JSON Pointer escaping. The "y" pair is
  // noted even though both of its values are equal.
  EXPECT_EQ(repeated, (qf::text::RepeatedMembers{"", "/links/k", "/links/k~1~0", "/list/1"}));
  // A repeated key replaces its earlier value: what was noted inside that value goes with it.
  ASSERT_TRUE(qf::text::parse_json(R"({"m":{"k":{"x":1,"x":2},"k":{"x":1}}})", repeated));
  // Nothing from the first call remains, so each call starts its list afresh.
  EXPECT_EQ(repeated, (qf::text::RepeatedMembers{"/m"}));
}

}  // namespace
