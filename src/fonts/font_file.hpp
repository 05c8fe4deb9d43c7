#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace qf::fonts {

// The largest font file served to the page: the large CJK collections are about 20-30 MB.
inline constexpr std::size_t max_font_file_bytes = 48u * 1024 * 1024;

// A regular file's bytes, read through its opened descriptor and at most `limit` bytes; a larger file,
// a FIFO, a device or a folder is refused.
std::expected<std::vector<std::uint8_t>, std::string> read_font_file(const std::filesystem::path& path,
                                                                      std::size_t limit = max_font_file_bytes);

}  // namespace qf::fonts
