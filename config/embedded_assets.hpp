#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The page's files, compiled into the program as brotli streams (tools/embed_assets.cpp writes
// the table from the page's build output), and the script hashes the page's policy admits.
namespace qf::config {

struct EmbeddedAsset {
  std::string_view key;  // the path from the build output's root, with one leading "/"
  const std::uint8_t* stored;  // one brotli stream
  std::size_t stored_size;
};

enum class HashKind { Script, Style };

// "'sha256-" + Base64 of a SHA-256 digest + "'", for "script-src" or "style-src".
struct HashSource {
  HashKind kind;
  std::string_view text;
};

struct EmbeddedAssetSet {
  std::span<const EmbeddedAsset> assets;
  // One source per script file (".js"): the digest of its content, sorted by text.
  std::span<const HashSource> global_hashes;
};

// Operations over the set. Immutable; safe on any thread.
class AssetTable {
 public:
  explicit AssetTable(EmbeddedAssetSet set);
  // The decompressed content of `key` (exact, case-sensitive match), or none when the key is
  // absent or its stream does not decode.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;
  std::span<const EmbeddedAsset> list() const noexcept { return set_.assets; }
  // The policy sources of an HTML asset: the global ones (no HTML file carries its own).
  std::vector<HashSource> hash_sources(std::string_view html_key) const;

 private:
  EmbeddedAssetSet set_;
  std::unordered_map<std::string_view, std::size_t> index_;  // key -> position in the set
};

// Decodes one whole brotli stream; none when it is not a complete, valid stream.
std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream);

}  // namespace qf::config

namespace qf::config {
// The page embedded into the program (generated when the program is built; linked into the
// program only, not into the native tests).
EmbeddedAssetSet embedded_page();
}  // namespace qf::config
