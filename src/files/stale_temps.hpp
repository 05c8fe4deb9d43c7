#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

// Temporary files that a write of this program left behind when its process died mid-write.
namespace qf::files {

// The process id in a temporary file name of write_atomic ("." name "." pid "." nanos ".tmp"); none
// for any other name.
std::optional<pid_t> temp_file_pid(std::string_view name);

// Removes, in `folder` alone (no sub-folder), the temporary files of this program's atomic writes whose
// process is gone: regular files of this user whose name has that pattern and whose process id no longer
// runs. Answers how many were removed; a folder that cannot be read removes nothing.
std::size_t remove_stale_temps(const std::filesystem::path& folder);

// The same beside `target` (the file a save writes, links already followed), but only the temporary
// files that write_atomic makes for that very file or for its numbered copies ("Pilot 2.fountain"), and
// any of `our_runs` (this program's ended processes, files::ended_runs): a script's folder holds other
// programs' files too, so nothing else there is taken as ours.
std::size_t remove_stale_temps_of(const std::filesystem::path& target, const std::set<pid_t>& our_runs = {});

// The start-up sweep. In each of `folders` (those this program alone writes to: its data folder and
// the folders in it) it removes its leftover temporary files; for each of `scripts` (the files it saves,
// as the writer named them), the leftovers of that script's saves beside it and, for a symbolic link,
// beside the link's target (remove_stale_temps_of with `our_runs`). Each folder and each script is given
// at most `limit`, so a drive that does not answer holds up only its own step (whose work then ends in
// the background). Answers how many files were removed, and whether every step ended in time.
struct SweepResult {
  std::size_t removed = 0;
  bool complete = true;
};
SweepResult sweep_stale_temps(const std::vector<std::filesystem::path>& folders,
                              const std::vector<std::filesystem::path>& scripts, const std::set<pid_t>& our_runs,
                              std::chrono::milliseconds limit);

}  // namespace qf::files
