/*
 * Drives AssetServer and AssetTable against brotli-compressed in-memory files built by FakePage.
 * The tests check which stored file each request path maps to, its content type, and whether a
 * Content-Security-Policy header is attached. The parameterised table covers path cleaning (root,
 * trailing slash, appended .html or /index.html, percent escapes) and the fallback to the page
 * entry for unknown keys or content that does not decode. Other tests check asset_path alone,
 * exact key matching in AssetTable, the 404 from an empty table, and that every script hash in the
 * set reaches the policy.
 */
#include "config/asset_server.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brotli_testing.hpp"
#include "config/app_config.hpp"

namespace qf::config {
namespace {

const std::string index_html = "<!doctype html><title>QuillFrame Writer</title><div id=\"root\"></div>";

// A small stand-in for the embedded page.
struct FakePage {
  // Each EmbeddedAsset below holds data() pointers into these vectors. Because they are declared
  // first, they are initialised before the assets list is built from them.
  std::vector<std::uint8_t> index = brotli(index_html);
  std::vector<std::uint8_t> script = brotli("export const x = 1;");
  std::vector<std::uint8_t> style = brotli("body{margin:0}");
  // The content is built with an explicit length of 8 because it holds zero bytes that would
  // otherwise end the C string early.
  std::vector<std::uint8_t> wasm = brotli(std::string("\0asm\1\0\0\0", 8));
  std::vector<std::uint8_t> about = brotli("<p>about</p>");
  std::vector<std::uint8_t> docs = brotli("<p>docs</p>");
  std::vector<std::uint8_t> licence = brotli("Open Font License");
  std::vector<std::uint8_t> stub = brotli("export default {};");
  std::vector<std::uint8_t> unicode = brotli("caf\xC3\xA9");
  // Cut to half its compressed length so decoding cannot finish; requesting /broken.js is then
  // expected to fall back to the page entry.
  std::vector<std::uint8_t> broken = [] {
    auto stream = brotli(std::string(5000, 'q') + "tail");
    stream.resize(stream.size() / 2);  // a truncated stream
    return stream;
  }();
  // One extra byte after a complete stream is also treated as undecodable, like /broken.js.
  std::vector<std::uint8_t> trailing_garbage = [] {
    auto stream = brotli("whole");
    stream.push_back(0x42);
    return stream;
  }();
  std::vector<EmbeddedAsset> assets{
      {"/index.html", index.data(), index.size()},
      {"/assets/index-abc.js", script.data(), script.size()},
      {"/assets/index-abc.css", style.data(), style.size()},
      {"/assets/engine.wasm", wasm.data(), wasm.size()},
      {"/about.html", about.data(), about.size()},
      {"/docs/index.html", docs.data(), docs.size()},
      {"/fonts/OFL.txt", licence.data(), licence.size()},
      {"/assets/__vite-browser-external.js", stub.data(), stub.size()},
      {"/caf\xC3\xA9.txt", unicode.data(), unicode.size()},
      {"/broken.js", broken.data(), broken.size()},
      {"/garbage.txt", trailing_garbage.data(), trailing_garbage.size()},
  };
  // Two script hashes whose order the policy test checks inside script-src.
  std::vector<HashSource> hashes{{HashKind::Script, "'sha256-AAAA'"}, {HashKind::Script, "'sha256-BBBB'"}};
  // The set carries raw pointers into this FakePage's vectors, so the page must outlive any table
  // or server built from it.
  EmbeddedAssetSet set() const { return {assets, hashes}; }
};

// Copies the body bytes into a string so they can be compared with the expected text.
std::string body(const platform::SchemeResponse& response) { return {response.body.begin(), response.body.end()}; }

// Returns the first header whose name matches exactly (case-sensitive), or nullptr when none does.
const platform::Header* header(const platform::SchemeResponse& response, std::string_view name) {
  for (const auto& h : response.headers) {
    if (h.name == name) return &h;
  }
  return nullptr;
}

struct ServeCase {
  const char* name;
  std::string request_path;
  std::string served;        // the content answered ("" with status 404)
  std::string content_type;
  // Whether a Content-Security-Policy header is expected; in this table it is true exactly for the
  // text/html answers.
  bool with_policy;
};

class Serving : public testing::TestWithParam<ServeCase> {
 protected:
  FakePage page;
  // page is declared before server, so its vectors exist by the time the server takes page.set().
  AssetServer server{page.set(), build_app_config()->csp};
};

TEST_P(Serving, AnswersByThePathRules) {
  const auto& c = GetParam();
  const auto response = server.respond(c.request_path);
  // Every row expects 200, because unknown and undecodable paths still succeed by serving the page
  // entry.
  ASSERT_EQ(response.status, 200);
  EXPECT_EQ(body(response), c.served);
  EXPECT_EQ(response.content_type, c.content_type);
  EXPECT_EQ(header(response, "Content-Security-Policy") != nullptr, c.with_policy);
}

// Rows expecting index_html for odd paths (bad escapes, wrong case, undecodable streams, ../
// segments) show the fallback: any path that does not resolve to a decodable stored file gets the
// page entry and its policy.
INSTANTIATE_TEST_SUITE_P(
    Table, Serving,
    testing::Values(
        ServeCase{"page_entry", "/index.html", index_html, "text/html", true},
        ServeCase{"root", "/", index_html, "text/html", true},
        ServeCase{"empty_path", "", index_html, "text/html", true},
        ServeCase{"missing_leading_slash", "index.html", index_html, "text/html", true},
        ServeCase{"script", "/assets/index-abc.js", "export const x = 1;", "text/javascript", false},
        ServeCase{"style", "/assets/index-abc.css", "body{margin:0}", "text/css", false},
        ServeCase{"wasm_by_signature", "/assets/engine.wasm", std::string("\0asm\1\0\0\0", 8), "application/wasm", false},
        ServeCase{"text", "/fonts/OFL.txt", "Open Font License", "text/plain", false},
        ServeCase{"bundler_stub", "/assets/__vite-browser-external.js", "export default {};", "text/javascript", false},
        ServeCase{"trailing_slash_removed", "/fonts/OFL.txt/", "Open Font License", "text/plain", false},
        ServeCase{"html_appended", "/about", "<p>about</p>", "text/html", true},
        ServeCase{"index_appended", "/docs", "<p>docs</p>", "text/html", true},
        ServeCase{"index_appended_trailing_slash", "/docs/", "<p>docs</p>", "text/html", true},
        ServeCase{"percent_decoded", "/caf%C3%A9.txt", "caf\xC3\xA9", "text/plain", false},
        ServeCase{"percent_decoded_letters", "/fonts/%4FFL.txt", "Open Font License", "text/plain", false},
        ServeCase{"unknown_path_serves_the_page", "/no/such/thing", index_html, "text/html", true},
        ServeCase{"key_case_sensitive", "/INDEX.HTML", index_html, "text/html", true},
        ServeCase{"invalid_escape_kept", "/caf%zz.txt", index_html, "text/html", true},
        ServeCase{"truncated_escape", "/fonts/OFL.txt%4", index_html, "text/html", true},
        ServeCase{"invalid_utf8_escape", "/caf%C3.txt", index_html, "text/html", true},
        ServeCase{"undecodable_stream_falls_back", "/broken.js", index_html, "text/html", true},
        ServeCase{"trailing_bytes_after_stream", "/garbage.txt", index_html, "text/html", true},
        ServeCase{"traversal_is_just_a_key", "/../../etc/passwd", index_html, "text/html", true}),
    [](const testing::TestParamInfo<ServeCase>& info) { return std::string(info.param.name); });

TEST(AssetPath, CleansThePath) {
  // Only "/" and "" become index.html. "//" shows the substitution is not made after stripping,
  // since removing one trailing and one leading slash leaves an empty string.
  EXPECT_EQ(asset_path("/"), "index.html");
  EXPECT_EQ(asset_path(""), "index.html");
  EXPECT_EQ(asset_path("//"), "");  // one trailing "/" removed, then one leading "/"
  EXPECT_EQ(asset_path("/a%20b/"), "a b");
  // A decoded byte that is not valid UTF-8 is replaced rather than rejected. In the server table
  // such a path then matches no key and falls back to the page entry.
  EXPECT_EQ(asset_path("/%FF"), "\xEF\xBF\xBD");
  // A lone % with nothing after it is kept as literal text.
  EXPECT_EQ(asset_path("/100%"), "100%");
}

TEST(AssetTable, MatchesKeysExactly) {
  FakePage page;
  AssetTable table(page.set());
  // Keys keep their leading slash and match byte for byte, with no trimming or case folding.
  EXPECT_TRUE(table.get("/index.html").has_value());
  EXPECT_FALSE(table.get("index.html").has_value());
  EXPECT_FALSE(table.get("/Index.html").has_value());
  EXPECT_FALSE(table.get("/index.html ").has_value());
  // get reports no value for a stored key whose stream does not decode, yet list still counts that
  // key.
  EXPECT_FALSE(table.get("/broken.js").has_value());
  EXPECT_EQ(table.list().size(), page.assets.size());
}

TEST(AssetServer, AnEmptyTableAnswersNotFound) {
  // With no assets even the page-entry fallback has nothing to serve, so the answer is 404.
  AssetServer server(EmbeddedAssetSet{}, {});
  EXPECT_EQ(server.respond("/index.html").status, 404);
}

TEST(AssetServer, ThePageEntryCarriesThePolicyWithEveryScriptHash) {
  FakePage page;
  AssetServer server(page.set(), build_app_config()->csp);
  const auto* policy = header(server.respond("/"), "Content-Security-Policy");
  ASSERT_NE(policy, nullptr);
  // The hashes follow the configured 'self' and 'wasm-unsafe-eval', in the order the set lists
  // them.
  EXPECT_NE(policy->value.find("script-src 'self' 'wasm-unsafe-eval' 'sha256-AAAA' 'sha256-BBBB'"), std::string::npos)
      << policy->value;
}

}  // namespace
}  // namespace qf::config
