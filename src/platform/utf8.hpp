#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qf::platform {

// Length of the valid UTF-8 sequence at the start of `text` (1 to 4), or 0 when there is none.
std::size_t utf8_sequence_length(std::string_view text) noexcept;

// `text` with every byte that does not belong to a valid UTF-8 sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);

}  // namespace qf::platform
