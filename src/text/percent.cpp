#include "text/percent.hpp"

namespace qf::text {
namespace {

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes `text`; an escape that does not parse is kept as written, or ends the decoding when `strict`.
std::optional<std::string> decode(std::string_view text, bool strict) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%') {
      const int high = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
      const int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
      if (strict) return std::nullopt;
    }
    out += text[i];
  }
  return out;
}

}  // namespace

std::string percent_decode(std::string_view text) { return *decode(text, false); }

std::optional<std::string> percent_decode_strict(std::string_view text) { return decode(text, true); }

}  // namespace qf::text
