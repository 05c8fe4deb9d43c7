/*
 * Tests start_up_keys, which reads the page entry's HTML for the same-origin absolute paths it
 * names. It also tests PreparedAssets, which after start decodes those files on a worker and hands
 * each one out once through take. Page stores a compressed entry naming a script, a style sheet
 * and a file it lacks, plus one file the entry never names. The last test checks that an
 * AssetServer after prepare_start_up answers every path, on two rounds, exactly as a server
 * without it does.
 */
#include "config/prepared_assets.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "brotli_testing.hpp"
#include "config/app_config.hpp"
#include "config/asset_server.hpp"

namespace qf::config {
namespace {

// Turns decoded bytes into a string for comparison with the source text.
std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The page entry as the page build writes it, naming a script, a style sheet and a missing file.
const std::string entry_html =
    "<!doctype html><html><head>"
    "<script type=\"module\" crossorigin src=\"/assets/index-abc.js\"></script>"
    "<link rel=\"stylesheet\" crossorigin href=\"/assets/index-abc.css\">"
    "<link rel=\"modulepreload\" href=\"/assets/gone.js\">"
    "</head><body><div id=\"root\"></div></body></html>";
// Large enough that decoding takes a while.
const std::string big_script = [] {
  std::string s;
  // Appends numbered export lines until the text is at least 400000 bytes long; each line differs
  // in its numbers.
  for (int i = 0; s.size() < 400'000; ++i) s += "export const v" + std::to_string(i) + " = " + std::to_string(i * 7919) + ";\n";
  return s;
}();

struct Page {
  std::vector<std::uint8_t> index = brotli(entry_html);
  std::vector<std::uint8_t> script = brotli(big_script);
  std::vector<std::uint8_t> style = brotli("body{margin:0}");
  std::vector<std::uint8_t> other = brotli("not loaded at start");
  // The assets point into the vectors above, which are declared earlier and so already
  // initialised.
  std::vector<EmbeddedAsset> assets{
      {"/index.html", index.data(), index.size()},
      {"/assets/index-abc.js", script.data(), script.size()},
      {"/assets/index-abc.css", style.data(), style.size()},
      {"/assets/later.js", other.data(), other.size()},
  };
  // No hash sources are given, since these tests do not look at the policy.
  EmbeddedAssetSet set() const { return {assets, {}}; }
};

TEST(StartUpKeys, NamesTheEntryThenItsOwnFilesInOrder) {
  struct Case {
    const char* html;
    std::vector<std::string> keys;
  };
  // In every case the entry key comes first, followed by the paths found in src and href
  // attributes in document order, whatever the tag: img and link count as well as script.
  const Case cases[] = {
      {"", {"/index.html"}},
      {"<p>no files</p>", {"/index.html"}},
      {"<script src=\"/a.js\"></script><link href=\"/b.css\"><img src=\"/c.png\">",
       {"/index.html", "/a.js", "/b.css", "/c.png"}},
      {"<link href=\"/b.css\"><script src=\"/a.js\"></script>", {"/index.html", "/b.css", "/a.js"}},
      // Other hosts, queries, relative paths and repeats are left to their requests.
      {"<script src=\"//cdn.example/x.js\"></script><script src=\"https://cdn.example/y.js\"></script>"
       "<script src=\"/q.js?v=1\"></script><script src=\"r.js\"></script><a href=\"/\">home</a>"
       "<script src=\"/a.js\"></script><link href=\"/a.js\">",
       {"/index.html", "/a.js"}},
      // An attribute left open ends the scan.
      {"<script src=\"/a.js\"></script><script src=\"/b.js", {"/index.html", "/a.js"}},
  };
  // "/index.html" is passed as the entry key that starts each result.
  for (const auto& c : cases) EXPECT_EQ(start_up_keys("/index.html", c.html), c.keys) << c.html;
}

TEST(PreparedAssets, HandsOutTheEntryAndItsFilesDecodedOnceEach) {
  Page page;
  AssetTable table(page.set());
  PreparedAssets prepared;
  // start reads and decodes the entry and then the files it names; the second call is ignored.
  prepared.start(table, "/index.html");
  prepared.start(table, "/index.html");  // a second start does nothing
  // Asked from another thread while the worker may still be decoding: waits for the content.
  auto script = std::async(std::launch::async, [&] { return prepared.take("/assets/index-abc.js"); });
  // The entry comes back as plain decoded bytes that match entry_html exactly.
  const auto index = prepared.take("/index.html");
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(text(*index), entry_html);
  const auto decoded = script.get();
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(text(*decoded), big_script);
  // The style sheet is named by the entry, so it is prepared as well.
  ASSERT_TRUE(prepared.take("/assets/index-abc.css").has_value());
  // Taken once; never prepared; named by the entry but absent from the page.
  EXPECT_FALSE(prepared.take("/index.html").has_value());
  EXPECT_FALSE(prepared.take("/assets/index-abc.js").has_value());
  EXPECT_FALSE(prepared.take("/assets/later.js").has_value());
  EXPECT_FALSE(prepared.take("/assets/gone.js").has_value());
}

TEST(PreparedAssets, AnEntryMissingOrUndecodablePreparesNothing) {
  Page page;
  // Keeps only the first half of the compressed entry, so it cannot be decoded.
  const std::vector<std::uint8_t> truncated(page.index.begin(), page.index.begin() + page.index.size() / 2);
  const std::vector<EmbeddedAsset> broken{{"/index.html", truncated.data(), truncated.size()},
                                          {"/assets/index-abc.js", page.script.data(), page.script.size()}};
  // First an empty set with no entry, then one whose entry is truncated. In both, the valid script
  // is not prepared, because its name only comes from the entry.
  for (const EmbeddedAssetSet set : {EmbeddedAssetSet{}, EmbeddedAssetSet{broken, {}}}) {
    AssetTable table(set);
    PreparedAssets prepared;
    prepared.start(table, "/index.html");
    EXPECT_FALSE(prepared.take("/index.html").has_value());
    EXPECT_FALSE(prepared.take("/assets/index-abc.js").has_value());
  }
}

TEST(PreparedAssets, ThePreparedServerAnswersAsTheOtherEveryTime) {
  Page page;
  AssetServer plain(page.set(), build_app_config()->csp);
  AssetServer prepared(page.set(), build_app_config()->csp);
  // Only this server prepares; plain decodes every request straight from the table.
  prepared.prepare_start_up();
  // Twice each: the first answer comes prepared, the second (a reload) decoded again.
  for (int round = 0; round < 2; ++round) {
    // Covers the root alias, the entry, both prepared files, an unprepared file, and a missing one
    // that falls back to the entry.
    for (const char* path : {"/", "/index.html", "/assets/index-abc.js", "/assets/index-abc.css", "/assets/later.js",
                             "/assets/gone.js"}) {
      const auto expected = plain.respond(path);
      const auto answer = prepared.respond(path);
      EXPECT_EQ(answer.status, expected.status) << path;
      EXPECT_EQ(answer.content_type, expected.content_type) << path;
      EXPECT_EQ(answer.body, expected.body) << path;
      // Headers are compared in order by name and value, so a prepared answer must also carry the
      // same policy header.
      ASSERT_EQ(answer.headers.size(), expected.headers.size()) << path;
      for (std::size_t i = 0; i < answer.headers.size(); ++i) {
        EXPECT_EQ(answer.headers[i].name, expected.headers[i].name);
        EXPECT_EQ(answer.headers[i].value, expected.headers[i].value);
      }
    }
  }
}

}  // namespace
}  // namespace qf::config
