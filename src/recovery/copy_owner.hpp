#pragma once
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "files/unique_fd.hpp"

// This program's hold on the recovery copies. A token of its own names its copies apart from those of any
// other program over the same data folder, so that none writes over or removes another's. An advisory
// lock on a file of its own in the copies' folder tells the others it still runs: the lock dies with the
// process, a kill -9 included, so a copy whose writer has ended is never taken for a live one. A copy
// taken to be offered (and, once recovered, until it is removed) is locked as well, so that two programs
// started at the same moment cannot both offer it.
namespace qf::recovery {

// What is known of the program that wrote a copy.
enum class WriterState { Running, Ended, Unknown };

class CopyOwner {
 public:
  // A fresh random token; no file is touched until the first hold or claim.
  CopyOwner();
  // Removes this program's lock file (its copies stay, to be offered once it has ended).
  ~CopyOwner();
  CopyOwner(const CopyOwner&) = delete;
  CopyOwner& operator=(const CopyOwner&) = delete;

  // 16 lowercase hexadecimal digits.
  const std::string& token() const { return token_; }

  // Takes this program's lock in `folder` (an existing folder) if not yet taken: from then on, until the
  // program ends, writer_state answers Running for its token. False when it cannot be taken (a file system
  // without locks): the copies are written all the same.
  bool hold(const std::filesystem::path& folder);

  // Takes the copy at `file` (copy `id`) to offer: opened without following a link, a regular file, locked
  // for as long as this program keeps it. Answers a descriptor of its own on the very file locked; none when
  // it is missing, not a regular file, or another program has taken it. Taking one already taken here
  // answers it again.
  std::optional<files::UniqueFd> claim(const std::string& id, const std::filesystem::path& file);
  // Lets go of the copy `id` (it was removed).
  void release(std::string_view id);

 private:
  std::mutex lock_;
  std::string token_;
  std::filesystem::path lock_file_;
  files::UniqueFd held_;
  std::map<std::string, files::UniqueFd, std::less<>> claimed_;
};

// Whether a token has the form CopyOwner makes.
bool is_owner_token(std::string_view token);

// The program with `token` as seen from its lock file in `folder`: Running while it holds it, Ended when the
// file is there unheld or gone (a writer holds it before writing any copy), Unknown for a token of another
// form.
WriterState writer_state(const std::filesystem::path& folder, std::string_view token);

// Removes the lock files in `folder` left by programs that ended without removing theirs (a kill -9), at most
// `limit` entries looked at.
void sweep_ended_owners(const std::filesystem::path& folder, std::size_t limit);

}  // namespace qf::recovery
