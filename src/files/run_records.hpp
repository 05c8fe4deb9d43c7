#pragma once
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>

#include "files/io_error.hpp"

// The processes this program ran as over one data folder: an empty file named after each process id,
// kept from the run's start until a later start has swept what the run left behind. Beside a script, a
// temporary file whose process id is one of these is this program's, whatever name it carries (a copy a
// conflict made, a draft opened under a name of the writer's choosing); another program's file that
// merely looks like ours is not.
namespace qf::files {

// This run's record, made at its first write beside a script (starting up makes no file): a registered
// state object that the commands writing there ask first.
class RunRecord {
 public:
  explicit RunRecord(std::filesystem::path folder) : folder_(std::move(folder)) {}
  const std::filesystem::path& folder() const { return folder_; }
  // Records this process once; a failure is tried again at the next write (the write goes ahead
  // regardless: only the sweep of a leftover under another name depends on the record).
  void ensure();

 private:
  std::filesystem::path folder_;
  std::mutex lock_;
  bool recorded_ = false;
};

// Whether the process still runs (or runs as someone else: it may not be signalled).
bool process_runs(pid_t pid);

// Records `pid` in `folder` (made 0700 when missing). Must happen before the run writes anything.
std::expected<void, IoError> record_run(const std::filesystem::path& folder, pid_t pid);
// The recorded processes that no longer run.
std::set<pid_t> ended_runs(const std::filesystem::path& folder);
// Drops the records of `runs` once what they left behind has been swept.
void forget_runs(const std::filesystem::path& folder, const std::set<pid_t>& runs);

}  // namespace qf::files
