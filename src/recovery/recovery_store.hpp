#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/io_error.hpp"
#include "files/read_script.hpp"
#include "recovery/copy_owner.hpp"

// The recovery copies: the text of each script with unsaved changes, one file per script in the folder
// "recovery/", so that it can be offered back after the program ended without saving. Programs sharing
// the data folder each write only their own copies (even of a script both have open), so none replaces or
// deletes another's.
namespace qf::recovery {

// Where the copies are, fixed for the run. Building it touches no file.
struct RecoveryStore {
  // The one copy an earlier version kept for every script ("recovery.json"): still read and offered,
  // never written again.
  std::filesystem::path file;
  // One file per script: folder / (copy id + ".json").
  std::filesystem::path folder;
  // This program's token and locks: one per program, shared by every use of the store.
  std::shared_ptr<CopyOwner> owner = std::make_shared<CopyOwner>();
};

// The copy id of the file an earlier version kept.
inline constexpr std::string_view earlier_copy_id = "recovery";

// The id of a script's copy: "script-", the SHA-256 of its path, '-' and the writing program's token
// (`owner`, see CopyOwner) for a saved script, so that two programs with the same script open keep a copy
// each; "new-" and the window's own id for a script not saved yet (letters, digits, '-' and '_', 1 to 64 of
// them), so that each window's new script has a copy of its own. None for a window id of any other form.
std::optional<std::string> copy_id_for(const std::optional<std::string>& path,
                                       const std::optional<std::string>& untitled_id, std::string_view owner);
// Whether `id` names a copy: one copy_id_for makes, "script-" and the digest alone (an earlier version's
// copy of a saved script), or the earlier version's single copy.
bool is_copy_id(std::string_view id);

// At most this many copies are listed, the most recently written first.
inline constexpr std::size_t listed_copies_limit = 64;

struct Recovery {
  std::string contents;
  std::optional<std::string> path;
  std::optional<std::string> name;
  std::optional<std::uint64_t> base_modified_ms;
  std::uint64_t saved_at_ms = 0;
  // The size and SHA-256 the file had when the copy was taken, so that recovering puts back the whole
  // stamp a save compares; copies written before these were kept have neither.
  std::optional<std::uint64_t> base_size;
  std::optional<std::string> base_sha256;
  // The process that wrote the copy: while it runs, the copy is that program's own, not one to offer.
  std::optional<std::uint64_t> writer_pid;
  // The token of the program that wrote the copy, where it held its lock (see CopyOwner): tells whether it
  // still runs without relying on its process id, which a later process may have been given.
  std::optional<std::string> writer_id;
};

// {"contents","path","name","baseModifiedMs","savedAtMs"} in this order, then "baseSize", "baseSha256",
// "writerId" and "writerPid" (last) when known (a reader that does not know them ignores them).
nlohmann::ordered_json to_json(const Recovery& record);
// None when the text is not JSON or not a valid record ("contents" and "savedAtMs" required;
// "path", "name", "baseModifiedMs", "baseSize", "baseSha256" may be missing or null; other keys ignored).
std::optional<Recovery> parse(std::string_view text);

// The largest text a copy holds. A script may grow past what a file may hold (a save is then refused
// until the writer cuts some text): the copy still keeps what typing adds past the limit, up to 128 KiB
// more. (Escaped, the largest copy must still pass the command channel's body limit.)
inline constexpr std::uint64_t contents_limit = files::script_size_limit + 128 * 1024;

// The largest "recovery.json" reading accepts: the copy of the largest text it holds (contents_limit),
// each of its bytes escaped in JSON to at most six ("\u0001" for a control character), with room for the
// path, the name (a path is at most 4096 bytes, escaped at most six times larger each), the keys and the
// numbers.
inline constexpr std::uint64_t max_escaped_bytes_per_byte = 6;
inline constexpr std::uint64_t record_room_bytes = 64 * 1024;
inline constexpr std::uint64_t file_size_limit = max_escaped_bytes_per_byte * contents_limit + record_room_bytes;

inline constexpr std::string_view too_large_message =
    "The script is too large for a recovery copy; the previous copy is kept.";

// Writes the copy `id` (from copy_id_for) atomically as compact JSON, a new file 0600 (the folder is
// made 0700 when missing). A text larger than contents_limit, or a record whose JSON is larger than
// reading accepts (file_size_limit), is refused with too_large_message, and the copy is left as it was.
std::expected<void, files::IoError> write(const RecoveryStore& store, std::string_view id, const Recovery& record);
// The same with the text given as pieces in order (record.contents is not read): escaped and written as they
// come, the text never put together.
std::expected<void, files::IoError> write(const RecoveryStore& store, std::string_view id, const Recovery& fields,
                                          std::span<const std::string_view> text);
// The copy `id`, taken by this program to offer (see CopyOwner::claim): read without following a link, a
// regular file only, its mode put back to 0600 when it was widened. None when it is missing, unreadable,
// malformed or taken by another program, or `id` names no copy.
std::optional<Recovery> read(const RecoveryStore& store, std::string_view id);
// The ids of the copies there are (the earlier version's included), the most recently written first,
// at most listed_copies_limit. Copies whose writer is another copy of this program that still runs (it
// keeps them up to date and removes them itself) are left out, as are links and anything but regular files.
// The folder's mode is put back to 0700 when it was widened, and the lock files of programs that ended
// are removed.
std::vector<std::string> copy_ids(const RecoveryStore& store);
// Deletes the copy `id` alone and lets go of it; a missing copy counts as done, an id that names no copy
// removes nothing.
std::expected<void, files::IoError> clear(const RecoveryStore& store, std::string_view id);

}  // namespace qf::recovery
