#pragma once
#include <string>
#include <string_view>

namespace qf::sync {

// The SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits: the same digits the page
// computes for a link's synced text.
std::string content_hash(std::string_view text);

}  // namespace qf::sync
