#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
namespace qf::text {

bool is_valid_utf8(std::string_view bytes) noexcept;

// Length of the valid sequence at the start of `text` (1 to 4), or 0 when it does not start with one.
std::size_t utf8_sequence_length(std::string_view text) noexcept;

// The code point of a valid sequence (as measured by utf8_sequence_length).
char32_t decode_sequence(std::string_view sequence) noexcept;

// Unicode's bidirectional controls (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069): invisible
// characters that reorder the text shown around them, so "\u202Efdp.exe" shows as "exe.pdf".
bool is_bidi_control(char32_t c) noexcept;

// The bytes as UTF-8 text, each invalid sequence (its maximal valid prefix, or one byte)
// replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// Unicode White_Space (what a trim removes).
bool is_white_space(char32_t c) noexcept;

// The text without white space (Unicode White_Space) at either end. Invalid UTF-8 is kept as it is.
std::string_view trim_white_space(std::string_view text) noexcept;

// True when the text is empty or holds only white space.
bool only_white_space(std::string_view text) noexcept;

// The text's length in UTF-16 code units (a character above U+FFFF counts two); what a web page
// counts as the length of the same text. Invalid bytes count one each.
std::size_t utf16_length(std::string_view text) noexcept;

// What a length limit counts: bytes, or characters (code points).
enum class Unit { bytes, characters };

// The longest start of UTF-8 text within `limit` units that ends between two sequences (a character
// is never split); the text itself when it is within the limit.
std::string_view utf8_prefix(std::string_view text, std::size_t limit, Unit unit = Unit::bytes) noexcept;

}  // namespace qf::text
