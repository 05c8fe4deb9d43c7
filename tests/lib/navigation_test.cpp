#include "lib/navigation.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qf::lib {
namespace {

platform::Url url(const std::string& text) {
  auto parsed = platform::parse_url(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(platform::Url{});
}

struct NavigationCase {
  const char* name;
  const char* address;
  std::optional<const char*> current;
  bool allowed;
};

class MayNavigate : public testing::TestWithParam<NavigationCase> {};

TEST_P(MayNavigate, FollowsTheRules) {
  const auto& c = GetParam();
  std::optional<platform::Url> current;
  if (c.current) current = url(*c.current);
  EXPECT_EQ(navigation::may_navigate(url(c.address), current), c.allowed) << c.address;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, MayNavigate,
    testing::Values(
        // Own pages under the own scheme: any path, query and fragment.
        NavigationCase{"own_page", "quillframe://localhost/index.html", {}, true},
        NavigationCase{"own_page_query_fragment", "quillframe://localhost/a/b?x=1#top", {}, true},
        NavigationCase{"own_scheme_upper_case_scheme", "QUILLFRAME://localhost/index.html", {}, true},
        NavigationCase{"own_scheme_host_in_capitals", "quillframe://LOCALHOST/index.html", {}, false},
        NavigationCase{"own_scheme_other_host", "quillframe://example.org/index.html", {}, false},
        NavigationCase{"own_page_explicit_port", "quillframe://localhost:1420/index.html", {}, false},
        NavigationCase{"own_page_user", "quillframe://user@localhost/index.html", {}, false},
        NavigationCase{"own_page_password", "quillframe://:secret@localhost/index.html", {}, false},
        // The web-view host form under the web schemes only.
        NavigationCase{"web_host_https", "https://quillframe.localhost/index.html?x=1", {}, true},
        NavigationCase{"web_host_http", "http://quillframe.localhost/any/path", {}, true},
        NavigationCase{"web_host_capitals_lowered", "https://QuillFrame.LocalHost/", {}, true},
        NavigationCase{"web_host_default_port_dropped", "https://quillframe.localhost:443/", {}, true},
        NavigationCase{"web_host_other_port", "https://quillframe.localhost:8443/", {}, false},
        NavigationCase{"web_host_websocket", "wss://quillframe.localhost/", {}, false},
        NavigationCase{"web_host_user", "https://me@quillframe.localhost/", {}, false},
        NavigationCase{"localhost_over_https", "https://localhost/index.html", {}, false},
        // The blank page exactly.
        NavigationCase{"about_blank", "about:blank", {}, true},
        NavigationCase{"about_blank_fragment", "about:blank#x", {}, false},
        NavigationCase{"about_blank_query", "about:blank?x", {}, false},
        NavigationCase{"about_srcdoc", "about:srcdoc", {}, false},
        // Outside addresses.
        NavigationCase{"outside_web", "https://example.org/private?token=abc", {}, false},
        NavigationCase{"mailto", "mailto:someone@example.org", {}, false},
        NavigationCase{"data", "data:text/html,hello", {}, false},
        NavigationCase{"file", "file:///etc/passwd", {}, false},
        // Same origin as a current address.
        NavigationCase{"same_origin", "https://example.org/other", "https://example.org/page", true},
        NavigationCase{"same_origin_written_default_port", "https://example.org/", "https://example.org:443/", true},
        NavigationCase{"same_origin_both_explicit", "http://example.org:8080/a", "http://example.org:8080/b", true},
        NavigationCase{"other_host", "https://example.com/", "https://example.org/", false},
        NavigationCase{"other_scheme", "http://example.org/", "https://example.org/", false},
        NavigationCase{"other_port", "https://example.org:8443/", "https://example.org/", false},
        NavigationCase{"same_origin_with_user", "https://me@example.org/", "https://example.org/", false},
        NavigationCase{"same_origin_with_password", "https://:pw@example.org/", "https://example.org/", false},
        NavigationCase{"hostless_same_scheme", "mailto:a@example.org", "mailto:b@example.org", true}),
    [](const testing::TestParamInfo<NavigationCase>& info) { return std::string(info.param.name); });

struct DescribeCase {
  const char* address;
  const char* shown;
};

class DescribeRefused : public testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeRefused, ShowsSchemeAndHostOnly) {
  EXPECT_EQ(navigation::describe_refused(url(GetParam().address)), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, DescribeRefused,
    testing::Values(DescribeCase{"https://example.org/private?token=abc#frag", "https://example.org"},
                    DescribeCase{"https://user:secret@Example.ORG:8443/path", "https://example.org"},
                    DescribeCase{"mailto:someone@example.org", "mailto:"},
                    DescribeCase{"tel:+441234", "tel:"},
                    DescribeCase{"about:blank#x", "about:"},
                    DescribeCase{"ws://[::1]:9000/socket", "ws://[::1]"},
                    DescribeCase{"quillframe://LOCALHOST/index.html", "quillframe://LOCALHOST"}));

TEST(Refusal, ChecksAddressesAsTheWebViewGivesThem) {
  EXPECT_EQ(navigation::refusal("quillframe://localhost/index.html"), std::nullopt);
  EXPECT_EQ(navigation::refusal("about:blank"), std::nullopt);
  EXPECT_EQ(navigation::refusal("https://example.org/private?token=abc"), "https://example.org");
  EXPECT_EQ(navigation::refusal("mailto:someone@example.org"), "mailto:");
  for (const char* unreadable : {"", "not an address", "http://[::1/", "/index.html"}) {
    EXPECT_EQ(navigation::refusal(unreadable), "(unreadable address)") << unreadable;
  }
}

TEST(ParseUrl, RefusesRelativeAndMalformedAddresses) {
  for (const char* text : {"", "index.html", "/index.html", "//example.org/x", "http://[::1/"}) {
    EXPECT_FALSE(platform::parse_url(text).has_value()) << "parsed: " << text;
  }
}

}  // namespace
}  // namespace qf::lib
