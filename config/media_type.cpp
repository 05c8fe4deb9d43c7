/*
 * Chooses a response media type for an asset. It trusts the content's leading bytes before the
 * key's extension and falls back to HTML.
 */
#include "config/media_type.hpp"

#include <array>
#include <cstring>

namespace qf::config {
namespace {

// A known byte run expected at a fixed offset into the content.
struct Signature {
  std::size_t offset;
  std::string_view magic;
  std::string_view type;
};

// Binary formats that announce themselves in their first bytes.
constexpr std::array signatures{
    Signature{0, std::string_view("\0asm", 4), "application/wasm"},
    Signature{0, "\x89PNG\r\n\x1a\n", "image/png"},
    Signature{0, "\xFF\xD8\xFF", "image/jpeg"},
    Signature{0, "GIF87a", "image/gif"},
    Signature{0, "GIF89a", "image/gif"},
    Signature{8, "WEBP", "image/webp"},
    Signature{0, "%PDF-", "application/pdf"},
    Signature{0, "wOFF", "font/woff"},
    Signature{0, "wOF2", "font/woff2"},
    Signature{0, "OTTO", "font/otf"},
    Signature{0, std::string_view("\0\1\0\0\0", 5), "font/ttf"},
    Signature{0, "PK\x03\x04", "application/zip"},
    Signature{0, "\x1F\x8B", "application/gzip"},
};

struct Extension {
  std::string_view suffix;
  std::string_view type;
};

constexpr std::array extensions{
    Extension{".js", "text/javascript"},    Extension{".mjs", "text/javascript"},
    Extension{".css", "text/css"},          Extension{".html", "text/html"},
    Extension{".txt", "text/plain"},        Extension{".json", "application/json"},
    Extension{".wasm", "application/wasm"}, Extension{".svg", "image/svg+xml"},
    Extension{".ttf", "font/ttf"},          Extension{".woff2", "font/woff2"},
    Extension{".woff", "font/woff"},        Extension{".png", "image/png"},
    Extension{".ico", "image/vnd.microsoft.icon"},
};

}  // namespace

// Signatures are tried before extensions, so content matching an entry gets that type whatever its
// name. Extensions are compared as key suffixes in table order.
std::string media_type(std::string_view key, std::span<const std::uint8_t> content) {
  for (const auto& signature : signatures) {
    // The length check keeps memcmp inside the content. An entry with offset 8 and four magic
    // bytes needs at least 12 bytes, so a 10-byte asset skips it.
    if (content.size() >= signature.offset + signature.magic.size() &&
        std::memcmp(content.data() + signature.offset, signature.magic.data(), signature.magic.size()) == 0) {
      return std::string(signature.type);
    }
  }
  for (const auto& extension : extensions) {
    if (key.ends_with(extension.suffix)) return std::string(extension.type);
  }
  // A key with no listed suffix and content with no signature, such as "/LICENSE", are served as
  // HTML.
  return "text/html";
}

}  // namespace qf::config
