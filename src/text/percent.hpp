#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace qf::text {

// "%" followed by two hexadecimal digits (either case) becomes that byte; any other "%" stays as written.
// The result is bytes, not necessarily UTF-8.
std::string percent_decode(std::string_view text);

// The same, but nothing when a "%" is not followed by two hexadecimal digits.
std::optional<std::string> percent_decode_strict(std::string_view text);

}  // namespace qf::text
