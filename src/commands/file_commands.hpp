#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "commands/command_result.hpp"
#include "platform/command_call.hpp"
#include "files/disk_stamp.hpp"
#include "files/path_probe.hpp"
#include "files/write_atomic.hpp"
#include "last_script/last_script_store.hpp"
#include "commands/app_handle.hpp"
#include "recent/file_access.hpp"
#include "recovery/recovery_bases.hpp"
#include "recovery/recovery_store.hpp"

// The file and shell commands of the page, one function per command, over arguments the
// dispatcher has already decoded. Each answers a JSON value or the message string the page
// shows. `quit` is the dispatcher's own.
namespace qf::commands {

// ---- open and save (run on a worker; dialogs block only that worker) ----
CommandResult open_file_dialog(const AppHandle& app, recent::FileAccess& access);
CommandResult open_recent_file(const std::string& path, recent::FileAccess& access);
// Writes nothing and answers {"kind":"changedOnDisk","diskModifiedMs"} when the file is no longer
// the one the page recorded (time, size or content, whatever its size), unless overwriting was chosen.
CommandResult save_file(const std::string& path, const std::string& contents, const files::ExpectedStamp& expected,
                        bool overwrite_changed, recent::FileAccess& access);
CommandResult save_file_as(const std::string& contents, const std::string& suggested_name, const AppHandle& app,
                           recent::FileAccess& access);
// "Keep both" when another program changed the open script: the writer's text goes into a new file beside
// it, "{name} 2{.ext}" or the next free number of the copy series, never over an existing file; the
// script itself is left as the other program wrote it. Answers {path, name} of the copy (approved, so it is
// in the recent files), or the save message of describe.
CommandResult save_file_copy(const std::string& path, const std::string& contents, recent::FileAccess& access);

// ---- looks at the writer's drives (run on a worker; each look is bounded, see files::PathProbe) ----
// A drive that answers slowly or not at all must hold up neither the quick commands nor the page: every
// entry of the recent list is looked at in parallel under one bound, and one that does not answer in time
// is left out like one that is not a regular file. The time of an open file that does not answer in time
// is not known (null).
inline constexpr std::chrono::milliseconds recent_check_bound{2000};
inline constexpr std::chrono::milliseconds file_time_bound{2000};
CommandResult recent_files(recent::FileAccess& access, files::PathProbe& probe);  // never fails
CommandResult file_modified(const std::string& path, recent::FileAccess& access, files::PathProbe& probe);
// Whether the open file is no longer the one the page recorded (the watch on window focus): true or
// false, or null when its metadata cannot be read or its drive does not answer within the bound.
CommandResult file_changed(const std::string& path, const files::ExpectedStamp& expected,
                           recent::FileAccess& access, files::PathProbe& probe);

// ---- recovery copies (inline; one copy per script, see recovery_store.hpp) ----
// Writes the copy of the script at `path`, or of the window's new script (`untitled_id`), and answers
// {"copyId"}. A page that names neither (an earlier page) writes the copy of new scripts "new-window".
// With `bases`, the text written is kept as the copy's base and the answer carries its "version".
CommandResult write_recovery(std::string contents, const std::optional<std::string>& path,
                             const std::optional<std::string>& name, std::optional<std::uint64_t> base_modified_ms,
                             std::uint64_t saved_at_ms, const recovery::RecoveryStore& store,
                             std::optional<std::uint64_t> base_size = std::nullopt,
                             const std::optional<std::string>& base_sha256 = std::nullopt,
                             const std::optional<std::string>& untitled_id = std::nullopt,
                             recovery::RecoveryBases* bases = nullptr);
// The same with the text as the request's raw body (no JSON escaping on either side) and the other
// fields as a JSON object, percent-encoded, in the header recovery_record_header.
inline constexpr std::string_view recovery_record_header = "x-recovery-record";
CommandResult write_recovery_raw(const platform::RawRequest& request, const recovery::RecoveryStore& store,
                                 recovery::RecoveryBases* bases = nullptr);
// The same fields in `fields` (a JSON object) with "changes": {"base": version, "ranges": [[from, to,
// "insert"], ...]}, the changes since the copy's base at that version (see recovery::apply_changes).
// Answers {"copyId", "version"} once written, or {"stale": true} without writing when the base is not
// at that version (any more) or the changes do not fit it: the page then sends the whole text.
CommandResult write_recovery_changes(nlohmann::json fields, const recovery::RecoveryStore& store,
                                     recovery::RecoveryBases& bases);
// An open's answer with the text kept as the base of the script's copy: "recoveryBase" is its version.
CommandResult with_recovery_base(CommandResult opened, const recovery::RecoveryStore& store,
                                 recovery::RecoveryBases& bases);
// With `copy_id`, that copy (null when missing, unreadable or taken by another program); without, the most
// recently written copy this program could take, with "copyIds" listing every copy there is to offer, that
// one first (null when there is none). A copy read is this program's to offer until it is cleared or the
// program ends (see recovery::CopyOwner). Each record carries its "copyId". Never fails.
CommandResult read_recovery(const recovery::RecoveryStore& store, const std::optional<std::string>& copy_id = std::nullopt);
// Deletes the copy `copy_id` alone (the earlier version's "recovery.json" when none is named).
CommandResult clear_recovery(const recovery::RecoveryStore& store, const std::optional<std::string>& copy_id = std::nullopt);

// ---- last script ----
inline constexpr std::chrono::milliseconds last_script_limit{4000};
// Reads the remembered script on a helper thread and waits at most the limit. Never fails.
// (`limit` and `reader` are there for tests; the dispatcher passes neither.)
using LastScriptReader = std::function<CommandValue(const std::filesystem::path&)>;
CommandResult reopen_last_script(recent::FileAccess& access, const last_script::LastScriptStore& store,
                                 std::chrono::milliseconds limit = last_script_limit, LastScriptReader reader = {});
CommandResult set_last_script(const std::optional<std::string>& path, recent::FileAccess& access,
                              const last_script::LastScriptStore& store);  // inline

// The remembered path when it is still approved.
std::optional<std::filesystem::path> last_target(const recent::FileAccess& access, const std::filesystem::path& file);
// {"kind": "opened" | "missing" | "unreadable", ...} for the path.
CommandValue read_last(const std::filesystem::path& path);

// ---- export (worker) ----
// The call as it came: the raw body (only when the page sent raw bytes) and the request headers
// (names in any case, values as received).
struct ExportCall {
  bool raw_body = false;
  std::string_view body;
  std::vector<std::pair<std::string, std::string>> headers;
};
CommandResult save_export(const AppHandle& app, const ExportCall& call, recent::FileAccess& access);
// The same once the dispatcher has taken the raw body (in memory, or kept on disk) and the two header
// texts (each already none unless every byte is visible ASCII or a tab).
using ExportBytes = std::variant<std::string_view, files::FileBytes>;
CommandResult save_export(const AppHandle& app, ExportBytes body, const std::optional<std::string>& kind_header,
                          const std::optional<std::string>& name_header, recent::FileAccess& access);

// ---- show_log (inline) ----
CommandResult show_log(const AppHandle& app);

}  // namespace qf::commands
