/*
 * Checks one UTF-8 sequence at a time and rebuilds text with each byte that starts no valid
 * sequence replaced by U+FFFD.
 */
#include "platform/utf8.hpp"

#include <cstdint>

namespace qf::platform {

std::size_t utf8_sequence_length(std::string_view text) noexcept {
  if (text.empty()) return 0;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  std::uint32_t min = 0;
  if (lead < 0x80) return 1;
  // Lead bytes C0, C1 and F5 to FF are refused outright, as are stray continuation bytes 80 to BF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  // The mask keeps the lead byte's payload bits: for length 3, 0x7F >> 3 is 0x0F.
  std::uint32_t code = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates D800 to DFFF, and
  // values above 10FFFF.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = utf8_sequence_length(text.substr(i));
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      // Only one byte is replaced, and scanning resumes at the next byte, so a truncated
      // "\xE2\x82" at the end gives two U+FFFD.
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace qf::platform
