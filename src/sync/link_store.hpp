#pragma once
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/file_link.hpp"
#include "sync/sync_error.hpp"

// Which saved script files sync with which drafts: the file "sync-links.json" in the data folder, read
// afresh by every operation and written back when it changed, so the file is the only state. A file is
// found under a key that does not depend on how its folder was reached, and keys naming the same file on
// disk (hard links) count as one link. Building the store touches no file.
namespace qf::sync {

// One link of a draft that a caller asked about.
struct PairedCandidate {
  std::string draft_id, linked_at, path;
};

class LinkStore {
 public:
  explicit LinkStore(std::filesystem::path file) : path(std::move(file)) {}
  LinkStore(const LinkStore&) = delete;
  LinkStore& operator=(const LinkStore&) = delete;

  // The link of the first key naming the file, or none.
  std::expected<std::optional<FileLink>, SyncError> get(std::string_view file);
  // Replaces every link of the file with this one, stored under the file's key with the path as given.
  std::expected<void, SyncError> set(std::string_view file, const FileLink& link);
  // Drops every link of the file; the links file is rewritten only when one existed.
  std::expected<void, SyncError> remove(std::string_view file);
  // The links of every key naming the file.
  std::expected<std::vector<FileLink>, SyncError> all_for(std::string_view file);
  // The given paths that are linked, in the given order with repeats kept; paths that cannot form a key
  // are left out.
  std::expected<std::vector<std::string>, SyncError> linked_paths(const std::vector<std::string>& files);
  // Every link whose draft is one of the ids, in key order.
  std::expected<std::vector<PairedCandidate>, SyncError> paired_candidates(const std::vector<std::string>& ids);
  // The path of every linked file as the page gave it (the key when none was given); none while the
  // file cannot be read.
  std::vector<std::string> linked_files();
  // Where an unreadable links file was kept aside since the last time this was asked, once: reads the
  // file first, so that an unreadable one is set aside now.
  std::optional<std::string> take_kept_aside();

  const std::filesystem::path path;  // data folder / "sync-links.json"

 private:
  struct Loaded {
    LinkFile file;
    bool blocked = false;  // unreadable and could not be moved aside
  };
  std::expected<Loaded, SyncError> read();
  std::expected<LinkFile, SyncError> read_to_change();
  std::expected<void, SyncError> write(const LinkFile& file);

  std::mutex lock_;  // serialises the operations, and guards kept_aside_
  std::optional<std::filesystem::path> kept_aside_;  // set aside and not yet told to the writer
};

// The key of a path: its canonical folder joined with its own name (the last part never resolved), as
// UTF-8 text; the path as given when its folder cannot be resolved. A relative path has none.
std::expected<std::string, SyncError> link_key(std::string_view path);

// The device and inode of the path, final link not followed; none when its status cannot be read.
std::optional<std::pair<dev_t, ino_t>> file_identity(const std::string& path);

// The keys of the file that name the same file as `key`: `key` first when stored, then, in key order,
// every stored key with the same device and inode (final links not followed).
std::vector<std::string> keys_for(const LinkFile& file, const std::string& key);

inline constexpr std::string_view relative_path_message = "Only a saved file can sync with a draft.";
inline constexpr std::string_view blocked_message =
    "The record of which files sync with QuillFrame could not be read, and could not be set aside to start again.";

}  // namespace qf::sync
