/*
 * Tests compose_csp, which joins configured CSP directives into one policy string and adds script
 * or style hash sources to the matching directive. A local parser splits the policy back into
 * directive names and source words, so directives can be compared as lists. The table cases pin
 * the exact text: 'self' is added once when absent, a missing directive is appended after the
 * others with "; ", and passing no sources leaves the policy as configured.
 */
#include "config/csp.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/app_config.hpp"

namespace qf::config {
namespace {

// The policy text back as directive -> its source words.
std::map<std::string, std::vector<std::string>> parse(const std::string& policy) {
  // A segment with no words, such as one after a trailing ";", creates an entry under the empty
  // name and would change the size checks.
  std::map<std::string, std::vector<std::string>> directives;
  std::stringstream parts(policy);
  std::string part;
  while (std::getline(parts, part, ';')) {
    std::istringstream words(part);
    std::string name, word;
    words >> name;
    auto& sources = directives[name];
    while (words >> word) sources.push_back(word);
  }
  return directives;
}

long count(const std::vector<std::string>& words, std::string_view word) {
  // Counts exact matches only, so "'self'x" is not counted as "'self'".
  return std::count(words.begin(), words.end(), word);
}

const std::vector<HashSource> script_hashes{{HashKind::Script, "'sha256-one'"}, {HashKind::Script, "'sha256-two'"}};

TEST(Csp, TheConfiguredPolicyHasThirteenDirectives) {
  // With no hash sources, compose_csp only formats the configured directives.
  const auto directives = parse(compose_csp(build_app_config()->csp, {}));
  EXPECT_EQ(directives.size(), 13u);
  EXPECT_EQ(directives.at("script-src"), (std::vector<std::string>{"'self'", "'wasm-unsafe-eval'"}));
  EXPECT_EQ(directives.at("connect-src"),
            (std::vector<std::string>{"'self'", "ipc:", "quillframe://localhost", "blob:"}));
  EXPECT_EQ(directives.at("frame-ancestors"), std::vector<std::string>{"'none'"});
}

TEST(Csp, ScriptHashesGrowScriptSrcOnlyAndSelfStaysSingle) {
  const auto config = build_app_config();
  const auto& configured = config->csp;
  const auto served = parse(compose_csp(configured, script_hashes));
  EXPECT_EQ(served.size(), 13u);
  // Every other directive is served with exactly its configured sources.
  for (const auto& [name, text] : configured) {
    std::istringstream words(text);
    std::vector<std::string> sources;
    for (std::string word; words >> word;) sources.push_back(word);
    if (name != "script-src") {
      EXPECT_EQ(served.at(name), sources) << name;
    }
  }
  EXPECT_EQ(served.at("script-src"),
            (std::vector<std::string>{"'self'", "'wasm-unsafe-eval'", "'sha256-one'", "'sha256-two'"}));
  // The configured script-src already contains 'self', so compose_csp does not add a second one.
  EXPECT_EQ(count(served.at("script-src"), "'self'"), 1);
}

struct ComposeCase {
  const char* name;
  CspDirectives directives;
  std::vector<HashSource> sources;
  std::string policy;
};

class Compose : public testing::TestWithParam<ComposeCase> {};

TEST_P(Compose, AddsSelfOnceThenTheSources) {
  EXPECT_EQ(compose_csp(GetParam().directives, GetParam().sources), GetParam().policy);
}

// In the first case 'self' is missing and is inserted after the configured sources but before the
// hashes. In the last case "'self'x" does not count as 'self', so one is added.
INSTANTIATE_TEST_SUITE_P(
    Table, Compose,
    testing::Values(
        ComposeCase{"self_added_when_missing", {{"script-src", "'wasm-unsafe-eval'"}}, script_hashes,
                    "script-src 'wasm-unsafe-eval' 'self' 'sha256-one' 'sha256-two'"},
        ComposeCase{"directive_created_when_missing", {{"default-src", "'self'"}}, script_hashes,
                    "default-src 'self'; script-src 'self' 'sha256-one' 'sha256-two'"},
        ComposeCase{"style_sources_go_to_style_src",
                    {{"style-src", "'unsafe-inline'"}},
                    {{HashKind::Style, "'sha256-css'"}},
                    "style-src 'unsafe-inline' 'self' 'sha256-css'"},
        ComposeCase{"no_sources_leaves_the_policy", {{"script-src", "'none'"}}, {}, "script-src 'none'"},
        ComposeCase{"self_like_word_is_not_self", {{"script-src", "'self'x"}}, {{HashKind::Script, "'sha256-a'"}},
                    "script-src 'self'x 'self' 'sha256-a'"}),
    [](const testing::TestParamInfo<ComposeCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qf::config
