#pragma once
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "files/io_error.hpp"
#include "files/read_script.hpp"

// The recovery copy: the text of a script with unsaved changes, kept in "recovery.json" so that
// it can be offered back after the program ended without saving.
namespace qf::recovery {

// The path of "recovery.json", fixed for the run. Building it touches no file.
struct RecoveryStore {
  std::filesystem::path file;
};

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
};

// {"contents","path","name","baseModifiedMs","savedAtMs"} in this order, then "baseSize" and
// "baseSha256" when known (a reader that does not know them ignores them).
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

// Creates the file 0600 when it does not exist yet, then replaces it atomically with the
// record as compact JSON. A text larger than contents_limit, or a record whose JSON is larger than
// reading accepts (file_size_limit), is refused with too_large_message, and the file is left as it was.
std::expected<void, files::IoError> write(const RecoveryStore& store, const Recovery& record);
// None when the file is missing, unreadable or malformed.
std::optional<Recovery> read(const RecoveryStore& store);
// Deletes the file; a missing file counts as done.
std::expected<void, files::IoError> clear(const RecoveryStore& store);

}  // namespace qf::recovery
