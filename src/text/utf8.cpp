/*
 * Validates, measures, repairs and trims UTF-8 text, all resting on sequence_at, which checks one
 * sequence against strict byte ranges: the lead byte picks the length and may narrow the range
 * allowed for the second byte. is_valid_utf8 and lossy_utf8 walk the bytes with it directly.
 * utf8_sequence_length wraps it for a single sequence, and the trimming, white-space and UTF-16
 * counting code measures each character with that length and then reads it with decode_sequence.
 * No state is kept between calls.
 */
#include "text/utf8.hpp"

#include <cstddef>
#include <cstring>

namespace qf::text {
namespace {

// Looks at the sequence starting at p (n bytes left). Answers its length when it is a complete,
// valid sequence; otherwise 0, with `bad` set to how many bytes form the invalid part (>= 1).
std::size_t sequence_at(const unsigned char* p, std::size_t n, std::size_t& bad) noexcept {
  const unsigned char b = p[0];
  std::size_t need = 0;
  // Only the second byte's range is narrowed: E0 needs A0..BF (no overlong three-byte form), ED
  // needs 80..9F (no surrogates), F0 needs 90..BF (no overlong four-byte form), F4 needs 80..8F
  // (nothing above U+10FFFF); later bytes are always 80..BF.
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 2;
  } else if (b == 0xE0) {
    need = 3; lo = 0xA0;
  } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
    need = 3;
  } else if (b == 0xED) {
    need = 3; hi = 0x9F;
  } else if (b == 0xF0) {
    need = 4; lo = 0x90;
  } else if (b >= 0xF1 && b <= 0xF3) {
    need = 4;
  } else if (b == 0xF4) {
    need = 4; hi = 0x8F;
  } else {
    // C0, C1 and F5..FF never begin a sequence, and a lone continuation byte (80..BF) also lands
    // here, so each counts as one bad byte.
    bad = 1;
    return 0;
  }
  std::size_t i = 1;
  for (; i < need; ++i) {
    // Running out of text is treated like a wrong byte, so a sequence cut off at the end is
    // invalid, not waiting for more input.
    if (i >= n) break;
    const unsigned char c = p[i];
    const unsigned char l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
    if (c < l || c > h) break;
  }
  if (i == need) return need;
  // bad covers the lead byte and every continuation byte that fit before the failure. For E2 82 at
  // the end of the text, bad is 2 and lossy_utf8 writes one U+FFFD for both. For E2 28, bad is 1
  // and the 28 is read again as ASCII.
  bad = i;
  return 0;
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view text) noexcept {
  if (text.empty()) return 0;
  std::size_t bad = 0;
  return sequence_at(reinterpret_cast<const unsigned char*>(text.data()), text.size(), bad);
}

// Expects a valid sequence and does no checking; the masks drop the length-marker bits. Example:
// E2 82 AC gives (2<<12)|(2<<6)|0x2C = 0x20AC. Any other size, empty included, gives U+FFFD.
char32_t decode_sequence(std::string_view sequence) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(sequence.data());
  switch (sequence.size()) {
    case 1: return p[0];
    case 2: return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    case 3: return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    case 4:
      return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
             (p[3] & 0x3F);
  }
  return 0xFFFD;
}

bool is_bidi_control(char32_t c) noexcept {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool is_valid_utf8(std::string_view bytes) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Fast path: eight ASCII bytes at a time.
    while (i + 8 <= n) {
      unsigned long long word;
      // memcpy reads eight bytes with no alignment requirement; the mask tests each byte's high
      // bit, and any non-ASCII byte drops to the per-sequence check below.
      std::memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t len = sequence_at(p + i, n - i, bad);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  // Valid input is copied whole, which skips the per-sequence appends.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::string out;
  // Each replaced byte can grow the output by two, so the extra eight bytes only cover a few
  // replacements before the string reallocates.
  out.reserve(n + 8);
  std::size_t i = 0;
  while (i < n) {
    std::size_t bad = 0;
    const std::size_t len = sequence_at(p + i, n - i, bad);
    if (len != 0) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      out.append("\xEF\xBF\xBD");
      // bad is at least 1, so the loop always moves forward.
      i += bad;
    }
  }
  return out;
}

std::string_view utf8_prefix(std::string_view text, std::size_t limit, Unit unit) noexcept {
  auto continuation = [&](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
  if (unit == Unit::bytes) {
    if (text.size() <= limit) return text;
    // size > limit here, so text[limit] exists. Stepping back over continuation bytes moves the
    // cut to a lead byte. For "aé" (61 C3 A9) with limit 2, text[2] is A9, so end becomes 1 and
    // the result is "a".
    std::size_t end = limit;
    while (end > 0 && continuation(end)) --end;
    return text.substr(0, end);
  }
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A character starts at each byte that is not a continuation byte; when the (limit+1)-th one
    // starts, the text is cut before it. For "aé" with limit 1, the cut falls at C3.
    if (!continuation(i) && characters++ == limit) return text.substr(0, i);
  }
  return text;
}

bool is_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace {
// The length of the white-space character at the start of the text, 0 when it starts with none.
std::size_t white_space_at(std::string_view text) noexcept {
  const std::size_t length = utf8_sequence_length(text);
  return length > 0 && is_white_space(decode_sequence(text.substr(0, length))) ? length : 0;
}
// The length of the white-space character that ends the text, 0 when it ends with none.
std::size_t white_space_before(std::string_view text) noexcept {
  // Tries tails of 1 to 4 bytes; the first one that is a complete sequence decides. For text
  // ending in E3 80 80 (U+3000), the 1- and 2-byte tails start with continuation bytes and fail,
  // and the 3-byte tail matches.
  for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
    const std::string_view tail = text.substr(text.size() - length);
    if (utf8_sequence_length(tail) == length) return is_white_space(decode_sequence(tail)) ? length : 0;
  }
  return 0;
}
}  // namespace

std::string_view trim_white_space(std::string_view text) noexcept {
  while (const std::size_t n = white_space_at(text)) text.remove_prefix(n);
  while (const std::size_t n = white_space_before(text)) text.remove_suffix(n);
  return text;
}

bool only_white_space(std::string_view text) noexcept { return trim_white_space(text).empty(); }

std::size_t utf16_length(std::string_view text) noexcept {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8_sequence_length(text.substr(i));
    // Only four-byte sequences lie above U+FFFF and need a surrogate pair; an invalid byte
    // advances one and counts one.
    units += length == 4 ? 2 : 1;
    i += length == 0 ? 1 : length;
  }
  return units;
}

}  // namespace qf::text
