// Reading a server's answer: members named twice refused anywhere, lone surrogates read as U+FFFD,
// numbers beyond a double read as null, and nothing else changed.
#include <gtest/gtest.h>

#include "text/json_answer.hpp"

using namespace qf::text;

namespace {

TEST(AnswerText, MendsLoneSurrogatesAndOverflowingNumbersOnly) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"a lone high surrogate", R"({"t":"a\ud800b"})", R"({"t":"a\ufffdb"})"},
      {"a lone low surrogate", R"({"t":"\uDC00"})", R"({"t":"\ufffd"})"},
      {"a high surrogate at the string's end", R"(["\ud83d"])", R"(["\ufffd"])"},
      {"a high surrogate before another escape", R"(["\ud83d\u0041"])", R"(["\ufffd\u0041"])"},
      {"two high surrogates", R"(["\ud83d\ud83d\ude00"])", R"(["\ufffd\ud83d\ude00"])"},
      {"a pair stays", R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},
      {"an escaped backslash is no escape", R"(["\\ud800"])", R"(["\\ud800"])"},
      {"in a key too", R"({"\ud800":1})", R"({"\ufffd":1})"},
      {"a number too large", R"({"n":1e999,"m":2})", R"({"n":null ,"m":2})"},
      {"a negative one", R"([-1E+400])", R"([null   ])"},
      {"400 digits", "[" + std::string(400, '9') + "]", "[null" + std::string(396, ' ') + "]"},
      {"309 nines, just past a double's range", "[" + std::string(309, '9') + "]", "[null" + std::string(305, ' ') + "]"},
      {"308 nines stay", "[" + std::string(308, '9') + "]", "[" + std::string(308, '9') + "]"},
      {"numbers a double holds stay", R"([1e308,-0.5e-999,123456789012345678901234567890])",
       R"([1e308,-0.5e-999,123456789012345678901234567890])"},
      {"digits inside a text stay", R"(["1e999"])", R"(["1e999"])"},
  };
  // Each case works on its own copy, since mend_answer_text rewrites the string it is given.
  for (const auto& c : cases) {
    std::string text = c.in;
    mend_answer_text(text);
    EXPECT_EQ(text, c.out) << c.name;
  }
}

// parse_answer mends the text as above and then reads it. The lone surrogate arrives as the UTF-8
// bytes of U+FFFD, and 1e999 arrives as null.
TEST(AnswerText, ReadsWhatJsonAllowsAndRefusesMembersNamedTwice) {
  std::string lone = R"({"fountain_source":"INT. \ud800 HOUSE","size":1e999})";
  auto read = parse_answer(lone);
  ASSERT_TRUE(read);
  EXPECT_EQ((*read)["fountain_source"], "INT. \xef\xbf\xbd HOUSE");
  EXPECT_TRUE((*read)["size"].is_null());

  // A repeated member is refused wherever it sits: nested in an object, at the root with equal
  // values, inside one element of an array, or with other members between the two.
  for (std::string twice : {std::string(R"({"draft":{"fountain_source":"a","fountain_source":"b"}})"),
                            std::string(R"({"drafts":[],"drafts":[]})"),
                            std::string(R"({"drafts":[{"id":"1"},{"id":"2","id":"3"}]})"),
                            std::string(R"({"updated_at":"x","lock":null,"updated_at":"y"})")}) {
    auto refused = parse_answer(twice);
    ASSERT_FALSE(refused) << twice;
    EXPECT_EQ(refused.error(), AnswerFault::repeated_member) << twice;
  }
  // Text that ends mid-value is invalid, while 600 nested arrays are refused for depth rather than
  // read.
  std::string broken = R"({"a":)";
  EXPECT_EQ(parse_answer(broken).error(), AnswerFault::invalid);
  std::string deep = std::string(600, '[') + std::string(600, ']');
  EXPECT_EQ(parse_answer(deep).error(), AnswerFault::too_deep);
}

}  // namespace
