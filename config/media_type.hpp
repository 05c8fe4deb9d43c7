#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qf::config {

// The media type of an asset: from the content's own signature where it has a known one, else
// from the key's extension, else HTML.
std::string media_type(std::string_view key, std::span<const std::uint8_t> content);

}  // namespace qf::config
