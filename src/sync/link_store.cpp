/*
 * Keeps the map of local script files to drafts in a JSON file. Every public operation takes the
 * mutex and reads the file afresh through read; changes go through read_to_change and write.
 * link_key turns a path into a key, and keys_for widens a lookup to every stored key with the same
 * device and inode. An unreadable links file is renamed aside and treated as empty. When the
 * rename fails, the store is blocked and refuses every change.
 */
#include "sync/link_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "files/read_script.hpp"
#include "files/write_atomic.hpp"
#include "log/log.hpp"
#include "text/utf8.hpp"

namespace qf::sync {
namespace {

namespace fs = std::filesystem;

// False for an empty name, "." or "..", which cannot be joined to a canonical folder as the path's
// own entry.
bool has_own_name(const fs::path& path) {
  const auto name = path.filename();
  return !name.empty() && name != "." && name != "..";
}

}  // namespace

std::expected<std::string, SyncError> link_key(std::string_view text) {
  const fs::path path{std::string(text)};
  if (!path.is_absolute()) return std::unexpected(storage(std::string(relative_path_message)));
  fs::path keyed = path;
  // Only the folder is resolved, so a symbolic link as the last part stays a key of its own. When
  // canonical fails, for example on a missing folder, the path is kept as given.
  if (path.has_parent_path() && has_own_name(path) && path.parent_path() != path) {
    std::error_code ec;
    const fs::path folder = fs::canonical(path.parent_path(), ec);
    if (!ec) keyed = folder / path.filename();
  }
  // Converted lossily, so the key is UTF-8 text even when the path's bytes are not.
  return text::lossy_utf8(keyed.native());
}

std::optional<std::pair<dev_t, ino_t>> file_identity(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return std::pair{st.st_dev, st.st_ino};
}

std::vector<std::string> keys_for(const LinkFile& file, const std::string& key) {
  std::vector<std::string> keys;
  if (file.links.contains(key)) keys.push_back(key);
  const auto mine = file_identity(key);
  // A key that names nothing on disk matches only itself.
  if (!mine) return keys;
  for (const auto& [other, link] : file.links)
    if (other != key && file_identity(other) == mine) keys.push_back(other);
  return keys;
}

std::expected<LinkStore::Loaded, SyncError> LinkStore::read() {
  auto text = files::read_text(path);
  if (!text) {
    const auto& error = text.error();
    // A missing file is an empty store, not an error.
    if (error.kind() == files::ErrorKind::NotFound) return Loaded{};
    // Any failure other than content that is not text is reported. Undecodable text falls through
    // and is set aside like unparseable JSON.
    if (error.not_a_script_reason() != files::NotAScript::NotText)
      return std::unexpected(storage("Could not read which files sync with QuillFrame: " + error.text()));
  } else if (text::only_white_space(*text)) {
    // A file holding only blanks is empty, not corrupt.
    return Loaded{};
  } else if (auto parsed = parse_link_file(*text)) {
    return Loaded{std::move(*parsed), false};
  }
  // Not understood: kept aside for the writer (or support) to look at, and sync starts with no links.
  fs::path aside = path;
  // "sync-links.json" becomes "sync-links.corrupt.json"; rename replaces an earlier copy already
  // at that name.
  aside.replace_extension("corrupt.json");
  if (std::rename(path.c_str(), aside.c_str()) == 0) {
    kept_aside_ = aside;
    log::warn(log::sync_target, "the sync links file could not be understood; it was kept aside and sync starts with no links");
    return Loaded{};
  }
  // errno is read straight after the failed rename, before logging can change it.
  const auto kind = files::kind_name(files::kind_from_errno(errno));
  log::warn(log::sync_target, "the sync links file could not be understood and could not be kept aside (" +
                                  std::string(kind) + "); no link is saved until it can be");
  // Blocked: reads still see an empty store, but read_to_change refuses, so a write cannot replace
  // the file that could not be read.
  return Loaded{{}, true};
}

std::expected<LinkFile, SyncError> LinkStore::read_to_change() {
  auto loaded = read();
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  if (loaded->blocked) return std::unexpected(storage(std::string(blocked_message)));
  return std::move(loaded->file);
}

std::expected<void, SyncError> LinkStore::write(const LinkFile& file) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) {
    // Created private before anything is in it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  // 0600 whatever stood at the path (a file made readable to others, a symbolic link to one): the
  // rename replaces the path itself and the pointed-to file is never written through.
  if (auto written = files::write_atomic(path, encode_link_file(file), files::Privacy::AlwaysPrivate); !written)
    return std::unexpected(storage("Could not save which files sync with QuillFrame: " + written.error().text()));
  return {};
}

std::expected<std::optional<FileLink>, SyncError> LinkStore::get(std::string_view file) {
  auto key = link_key(file);
  if (!key) return std::unexpected(std::move(key.error()));
  std::lock_guard guard(lock_);
  auto loaded = read();
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  const auto keys = keys_for(loaded->file, *key);
  if (keys.empty()) return std::optional<FileLink>{};
  // keys_for puts the exact key first when it is stored, so its link wins over one stored under a
  // hard link.
  return std::optional<FileLink>(loaded->file.links.at(keys.front()));
}

std::expected<void, SyncError> LinkStore::set(std::string_view file, const FileLink& link) {
  auto key = link_key(file);
  if (!key) return std::unexpected(std::move(key.error()));
  std::lock_guard guard(lock_);
  auto current = read_to_change();
  if (!current) return std::unexpected(std::move(current.error()));
  // Links stored under other names of the same file are dropped too, so the file ends with one
  // link.
  for (const auto& old : keys_for(*current, *key)) {
    current->links.erase(old);
    current->paths.erase(old);
  }
  // The path is kept as the caller wrote it, while the link sits under the normalised key.
  current->paths.insert_or_assign(*key, std::string(file));
  current->links.insert_or_assign(*key, link);
  return write(*current);
}

std::expected<void, SyncError> LinkStore::remove(std::string_view file) {
  auto key = link_key(file);
  if (!key) return std::unexpected(std::move(key.error()));
  std::lock_guard guard(lock_);
  auto current = read_to_change();
  if (!current) return std::unexpected(std::move(current.error()));
  const auto keys = keys_for(*current, *key);
  // Nothing matched, so the file is not rewritten.
  if (keys.empty()) return {};
  for (const auto& old : keys) {
    current->links.erase(old);
    current->paths.erase(old);
  }
  return write(*current);
}

std::expected<std::vector<FileLink>, SyncError> LinkStore::all_for(std::string_view file) {
  auto key = link_key(file);
  if (!key) return std::unexpected(std::move(key.error()));
  std::lock_guard guard(lock_);
  auto loaded = read();
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  std::vector<FileLink> links;
  for (const auto& k : keys_for(loaded->file, *key)) links.push_back(loaded->file.links.at(k));
  return links;
}

std::expected<std::vector<std::string>, SyncError> LinkStore::linked_paths(const std::vector<std::string>& files) {
  std::vector<std::pair<const std::string*, std::string>> keyed;
  for (const auto& file : files)
    if (auto key = link_key(file)) keyed.emplace_back(&file, std::move(*key));
  std::lock_guard guard(lock_);
  auto loaded = read();
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  std::vector<std::string> linked;
  for (const auto& [file, key] : keyed)
    if (!keys_for(loaded->file, key).empty()) linked.push_back(*file);
  return linked;
}

std::expected<std::vector<PairedCandidate>, SyncError> LinkStore::paired_candidates(
    const std::vector<std::string>& ids) {
  std::lock_guard guard(lock_);
  auto loaded = read();
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  std::vector<PairedCandidate> candidates;
  for (const auto& [key, link] : loaded->file.links) {
    if (std::find(ids.begin(), ids.end(), link.draft_id) == ids.end()) continue;
    const auto path = loaded->file.paths.find(key);
    // The key stands in as the path when no path was recorded for it.
    candidates.push_back({link.draft_id, link.linked_at, path == loaded->file.paths.end() ? key : path->second});
  }
  return candidates;
}

std::vector<std::string> LinkStore::linked_files() {
  std::lock_guard guard(lock_);
  auto loaded = read();
  std::vector<std::string> files;
  // A read error gives an empty list rather than an error.
  if (!loaded) return files;
  for (const auto& [key, link] : loaded->file.links) {
    const auto given = loaded->file.paths.find(key);
    files.push_back(given == loaded->file.paths.end() ? key : given->second);
  }
  return files;
}

std::optional<std::string> LinkStore::take_kept_aside() {
  std::lock_guard guard(lock_);
  (void)read();
  // exchange clears the stored place, so each set-aside file is reported once.
  auto kept = std::exchange(kept_aside_, std::nullopt);
  if (!kept) return std::nullopt;
  return text::lossy_utf8(kept->native());
}

}  // namespace qf::sync
