#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace qf::files {

// Modification time as whole milliseconds since the Unix epoch (rounded down; 0 before the epoch).
std::uint64_t modified_ms(const struct stat& st) noexcept;
// The same for a path (metadata following links); none when the metadata cannot be read.
std::optional<std::uint64_t> modified_ms(const std::filesystem::path& path) noexcept;

}  // namespace qf::files
