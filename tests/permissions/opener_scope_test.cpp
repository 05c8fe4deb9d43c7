/*
 * Tests the rules for opening links. opener_admits checks a URL against the glob patterns listed
 * by opener_scope. glob_match compares a pattern with the whole string, case-sensitively, and
 * supports *, ?, bracket sets, negated sets and ranges. glob_escape turns a configured URL into a
 * pattern that matches only that exact text.
 */
#include <gtest/gtest.h>

#include "config/permissions.hpp"

namespace {

using qf::config::glob_match;
using qf::config::opener_admits;
using qf::config::opener_scope;

struct UrlCase {
  const char* url;
  bool admitted;
};

// The build settings of a test build keep the release hosts: quillframe.example, fountain.io,
// studio.quillframe.example.
TEST(OpenerScope, AdmitsExactlyTheListedPages) {
  // A query after an admitted page passes (signup?from=desktop). An extra segment, a trailing
  // slash, a fragment, another scheme, other letter case or another host is refused, and so is
  // /link in each form listed.
  const UrlCase cases[] = {
      {"https://quillframe.example/signup", true},
      {"https://quillframe.example/signup?from=desktop", true},
      {"https://quillframe.example/signup?", true},
      {"https://quillframe.example/signup/", false},
      {"https://quillframe.example/signups", false},
      {"https://quillframe.example/for/writer", true},
      {"https://quillframe.example/for/writer?ref=app&x=/y", true},
      {"https://quillframe.example/for/writer/", false},
      {"https://fountain.io/syntax/", true},
      {"https://fountain.io/syntax", false},
      {"https://fountain.io/syntax/?x", false},
      {"https://studio.quillframe.example/", true},
      {"https://studio.quillframe.example/?utm=1", true},
      {"https://studio.quillframe.example", false},
      {"https://studio.quillframe.example/pricing", false},
      {"https://quillframe.example/home", true},
      {"https://quillframe.example/home/more", false},
      // the device-link page and everything under /link
      {"https://quillframe.example/link", false},
      {"https://quillframe.example/link?code=ABCD", false},
      {"https://quillframe.example/linkage", false},
      {"https://quillframe.example/link/device", false},
      // pages no entry admits, other schemes, case
      {"https://quillframe.example/account", false},
      {"http://quillframe.example/signup", false},
      {"mailto:someone@quillframe.example", false},
      {"https://QUILLFRAME.example/signup", false},
      {"https://quillframe.example/SIGNUP", false},
      {"https://quillframe.example.evil.test/signup", false},
      {"https://evil.test/?https://quillframe.example/signup", false},
      {"https://quillframe.example/signup#frag", false},
      {"", false},
  };
  // Each URL is checked against the full scope list; the URL is printed when a row fails.
  for (const auto& c : cases) EXPECT_EQ(opener_admits(opener_scope(), c.url), c.admitted) << c.url;
}

TEST(Glob, Rules) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  // A star matches any characters, slashes included, so "a*" takes "a/b/c".
  const Case cases[] = {
      {"a*", "a/b/c", true},          // star crosses slashes
      {"/x[?]*", "/x?anything", true},
      {"/x[?]*", "/xy", false},        // [?] is a literal question mark
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"[abc]x", "bx", true},
      {"[!abc]x", "bx", false},
      {"[a-c]x", "cx", true},
      {"abc", "ABC", false},           // case-sensitive
      {"abc", "abcd", false},          // whole string
      {"*", "", true},
      {"a*b*c", "aXXbYYbZc", true},
      {"a*b*c", "aXXbYYbZ", false},
      {"[", "[", true},                // an unclosed bracket is literal
  };
  for (const auto& c : cases) EXPECT_EQ(glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
}

TEST(Glob, EscapedBuildSettingMatchesOnlyItself) {
  // The *, ? and brackets in the configured URL become literal characters. The escaped pattern
  // matches the URL itself, but not a text where those characters would have matched something
  // else.
  auto p = qf::config::glob_escape("https://h.example/a*b?[c]");
  EXPECT_TRUE(glob_match(p, "https://h.example/a*b?[c]"));
  EXPECT_FALSE(glob_match(p, "https://h.example/aXXbY[c]"));
}

// With 100,000 'a' characters and no 'b', a matcher that retried every star from every position
// would take far too long. The test expects a quick false.
TEST(Glob, LongInputsStayFast) {
  std::string text(100000, 'a');
  EXPECT_FALSE(glob_match("*a*a*a*a*a*b", text));
}

}  // namespace
