#pragma once
#include <expected>
#include <filesystem>

#include "files/io_error.hpp"

namespace qf::files {

// The most links followed before a chain counts as a loop (the kernel's own bound for a path).
inline constexpr int link_hops_limit = 40;

// The file a path names once the symbolic links of its last component are followed: the path itself
// when it is no link (or does not exist), else the final target of the chain, each relative link read
// against the folder of the link that holds it. A dangling link answers the path it points to (where a
// write would create the file). A chain longer than link_hops_limit fails with ELOOP; a link that cannot
// be read with the system's error.
std::expected<std::filesystem::path, IoError> link_target(const std::filesystem::path& path);

}  // namespace qf::files
