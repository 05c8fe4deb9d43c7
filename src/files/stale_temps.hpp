#pragma once
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

// Temporary files that a write of this program left behind when its process died mid-write.
namespace qf::files {

// The process id in a temporary file name of write_atomic ("." name "." pid "." nanos ".tmp"); none
// for any other name.
std::optional<pid_t> temp_file_pid(std::string_view name);

// Removes, in `folder` alone (no sub-folder), the temporary files of this program's atomic writes whose
// process is gone: regular files of this user whose name has that pattern and whose process id no longer
// runs. Answers how many were removed; a folder that cannot be read removes nothing.
std::size_t remove_stale_temps(const std::filesystem::path& folder);

}  // namespace qf::files
