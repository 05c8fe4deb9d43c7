#pragma once
#include <string>
#include <string_view>

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
namespace qf::files {

bool is_valid_utf8(std::string_view bytes) noexcept;

// The bytes as UTF-8 text, each invalid sequence (its maximal valid prefix, or one byte)
// replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace qf::files
