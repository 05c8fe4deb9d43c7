/*
 * Holds the fixed table of the page's commands; each row names its family (file, account or sync),
 * how it runs (inline in order, on a worker, or with a dialog) and a handler. A handler fetches
 * the shared states it needs from the CommandContext by type and name, decodes the page's
 * arguments with with_args in the order listed, and calls the command's function. find_command
 * looks a name up in the table; family_error and not_built shape an error the way each family's
 * page code reads it: a plain string for files, a server-kind record otherwise.
 */
#include "commands/command_table.hpp"

#include <algorithm>
#include <array>

#include "commands/account_commands.hpp"
#include "commands/file_commands.hpp"
#include "commands/sync_args.hpp"
#include "commands/sync_commands.hpp"
#include "files/run_records.hpp"
#include "fonts/fallback_faces.hpp"
#include "sync/account_link.hpp"
#include "sync/drafts.hpp"
#include "sync/editing_sessions.hpp"
#include "sync/versions.hpp"
#include "last_script/last_script_store.hpp"
#include "recent/file_access.hpp"
#include "recovery/recovery_store.hpp"

// Each entry decodes the page's arguments in table order, then calls the command's function. Handlers whose
// subsystem is not built yet still decode their arguments (so the page gets the argument errors it will get
// later) and answer `not_built`.
namespace qf {
namespace {

using namespace decode;
using platform::Reply;
namespace cmd = qf::commands;

// The name "store" is used with both RecoveryStore and LastScriptStore, and "account" with both
// Account and AccountLink; the type argument is part of each lookup.
recent::FileAccess& access(CommandContext& x) { return x.states.state<recent::FileAccess>("access"); }
// The same for a command that writes beside a script: this run is recorded first, so that a later start
// knows a temporary file a crash leaves there as ours, whatever its name.
recent::FileAccess& writing(CommandContext& x) {
  // try_state answers null when there is no RunRecord, and writing then goes on without recording
  // the run.
  if (auto* run = x.states.try_state<files::RunRecord>()) run->ensure();
  return access(x);
}
files::PathProbe& probe(CommandContext& x) { return x.states.state<files::PathProbe>("probe"); }
const recovery::RecoveryStore& recovery_store(CommandContext& x) {
  return x.states.state<recovery::RecoveryStore>("store");
}
recovery::RecoveryBases& recovery_bases(CommandContext& x) {
  return x.states.state<recovery::RecoveryBases>("bases");
}
const last_script::LastScriptStore& last_store(CommandContext& x) {
  return x.states.state<last_script::LastScriptStore>("store");
}
account::Account& account_state(CommandContext& x) { return x.states.state<account::Account>("account"); }
sync::SessionRegistry& sessions(CommandContext& x) { return x.states.state<sync::SessionRegistry>("sessions"); }
// Hands out the AccountLink state through its ServiceAccount interface for the sync commands.
sync::ServiceAccount& service(CommandContext& x) { return x.states.state<sync::AccountLink>("account"); }
sync::LinkStore& links(CommandContext& x) { return x.states.state<sync::LinkStore>("links"); }
const sync::CopyFallback& fallback(CommandContext& x) { return x.states.state<sync::CopyFallback>("fallback"); }
fonts::FallbackFaces& fallback_faces(CommandContext& x) { return x.states.state<fonts::FallbackFaces>("faces"); }
// Passes the raw request body on as its descriptor and size; r is dereferenced, so it must not be
// null.
files::FileBytes bytes(const platform::RawRequest* r) { return {r->body.fd(), r->body.size()}; }

// One-letter aliases keep each row short: F, A and S for the families, IN, WK and DG for
// inline_serial, worker and dialog.
constexpr Family F = Family::file;
constexpr Family A = Family::account;
constexpr Family S = Family::sync;
constexpr Runs IN = Runs::inline_serial;
constexpr Runs WK = Runs::worker;
constexpr Runs DG = Runs::dialog;

#define QF_NOT_BUILT(family) [&](auto&&...) { return not_built(family, a.command); }

// The size must equal the row count, 39 here; more initialisers than that fail to compile.
const std::array<CommandEntry, 39> kCommands = {{
    // ---- file and shell commands (errors are strings) ----
    {"open_file_dialog", F, DG, [](CommandContext& x, Args& a) -> Reply {
       return with_args(a, [&] {
         // All three ways of opening a script (dialog, recent list, last script) pass their result
         // through with_recovery_base together with the recovery store and bases.
         return cmd::with_recovery_base(cmd::open_file_dialog(x.app, access(x)), recovery_store(x), recovery_bases(x)); }); }},
    {"open_recent_file", F, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a, [&](std::string path) {
             return cmd::with_recovery_base(cmd::open_recent_file(path, access(x)), recovery_store(x), recovery_bases(x)); },
           Text{"path"}); }},
    {"save_file", F, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a,
           [&](std::string path, std::string contents, std::optional<std::uint64_t> expected, bool overwrite,
               std::optional<std::uint64_t> size, std::optional<std::string> sha256) {
             // The three expectations travel as one record in the order time, size, hash, while
             // overwriteChanged sits between them in the page's argument order; the lambda's
             // parameters must follow the decoder list below, not the call.
             return cmd::save_file(path, contents, {expected, size, std::move(sha256)}, overwrite, writing(x));
           },
           Text{"path"}, Text{"contents"}, OptionalMillis{"expectedModifiedMs"}, Boolean{"overwriteChanged"},
           OptionalMillis{"expectedSize"}, OptionalText{"expectedSha256"}); }},
    {"save_file_copy", F, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a, [&](std::string path, std::string contents) { return cmd::save_file_copy(path, contents, writing(x)); },
           Text{"path"}, Text{"contents"}); }},
    {"save_file_as", F, DG, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a,
           [&](std::string contents, std::string name) { return cmd::save_file_as(contents, name, x.app, writing(x)); },
           Text{"contents"}, Text{"suggestedName"}); }},
    // These two look at the writer's drives: on a worker, so a slow drive never holds up the quick commands.
    {"recent_files", F, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(a, [&] { return cmd::recent_files(access(x), probe(x)); }); }},
    {"file_modified", F, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a, [&](std::string path) { return cmd::file_modified(path, access(x), probe(x)); }, Text{"path"}); }},
    {"file_changed", F, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a,
           [&](std::string path, std::optional<std::uint64_t> time, std::optional<std::uint64_t> size,
               std::optional<std::string> sha256) {
             return cmd::file_changed(path, {time, size, std::move(sha256)}, access(x), probe(x));
           },
           Text{"path"}, OptionalMillis{"expectedModifiedMs"}, OptionalMillis{"expectedSize"},
           OptionalText{"expectedSha256"}); }},
    // The recovery copies run inline, off the main thread, in the order the page sent them: a clear sent
    // after a write removes what that write left. A large copy comes as a raw body, neither escaped nor
    // parsed as JSON; the page sends a script's next copy only once the one before has been answered.
    {"write_recovery", F, IN, [](CommandContext& x, Args& a) -> Reply {
       // A raw body stands for the whole request and skips argument decoding; only a JSON request
       // reaches with_args.
       if (a.raw) return answer(cmd::write_recovery_raw(*a.raw, recovery_store(x), &recovery_bases(x)));
       return with_args(
           a,
           [&](std::string contents, std::optional<std::string> path, std::optional<std::string> name,
               std::optional<std::uint64_t> base_ms, std::uint64_t saved_at_ms, std::optional<std::uint64_t> base_size,
               std::optional<std::string> base_sha256, std::optional<std::string> untitled_id) {
             // The call's order differs from the decoder order: the recovery store is passed
             // between saved_at_ms and base_size.
             return cmd::write_recovery(std::move(contents), path, name, base_ms, saved_at_ms, recovery_store(x), base_size,
                                        base_sha256, untitled_id, &recovery_bases(x));
           },
           Text{"contents"}, OptionalText{"path"}, OptionalText{"name"}, OptionalMillis{"baseModifiedMs"},
           Millis{"savedAtMs"}, OptionalMillis{"baseSize"}, OptionalText{"baseSha256"}, OptionalText{"untitledId"}); }},
    // The next copy of a script as the changes since the one before (or since its open): on the same
    // thread as the whole copies, so the two forms keep the order the page sent them in.
    {"write_recovery_changes", F, IN, [](CommandContext& x, Args& a) -> Reply {
       // The JSON arguments are moved whole into the command without decoding here, so their shape
       // is checked inside write_recovery_changes.
       return answer(cmd::write_recovery_changes(std::move(a.json), recovery_store(x), recovery_bases(x))); }},
    {"read_recovery", F, IN, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a, [&](std::optional<std::string> id) { return cmd::read_recovery(recovery_store(x), id); },
           OptionalText{"copyId"}); }},
    {"clear_recovery", F, IN, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a, [&](std::optional<std::string> id) { return cmd::clear_recovery(recovery_store(x), id); },
           OptionalText{"copyId"}); }},
    {"reopen_last_script", F, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(a, [&] {
         return cmd::with_recovery_base(cmd::reopen_last_script(access(x), last_store(x)), recovery_store(x), recovery_bases(x)); }); }},
    {"set_last_script", F, IN, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a, [&](std::optional<std::string> path) { return cmd::set_last_script(path, access(x), last_store(x)); },
           OptionalText{"path"}); }},
    {"save_export", F, DG, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a,
           [&](const platform::RawRequest* r) {
             // The export's kind and name come from headers of the raw request, since its body
             // holds the exported bytes rather than JSON arguments.
             return cmd::save_export(x.app, bytes(r), r->header("x-export-kind"), r->header("x-export-name"),
                                     writing(x));
           },
           RawBody{}); }},
    {"show_log", F, IN, [](CommandContext& x, Args& a) -> Reply {
       return with_args(a, [&] { return cmd::show_log(x.app); }); }},
    // Installed fonts for the characters a PDF's screenplay font lacks: fontconfig reads the font folders.
    {"fallback_fonts", F, WK, [](CommandContext& x, Args& a) -> Reply {
       // The characters arrive as one JSON record and are passed to lookup unchanged.
       return with_args(
           a, [&](nlohmann::json wanted) { return fallback_faces(x).lookup(wanted); }, Record{"characters"}); }},
    {"quit", F, IN, [](CommandContext& x, Args& a) -> Reply {
       // Asks the run loop to end with status 0, then answers null.
       return with_args(a, [&] { x.app.request_exit(0); return nullptr; }); }},

    // ---- account commands (errors are AccountError records) ----
    {"account_status", A, WK, [](CommandContext& x, Args& a) -> Reply {
       // Each account row decodes no arguments and hands the shared Account state to its function
       // in account_commands.
       return with_args(a, [&] { return cmd::account_status(account_state(x)); }); }},
    {"account_connect_start", A, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(a, [&] { return cmd::account_connect_start(x.app, account_state(x), sessions(x)); }); }},
    {"account_connect_poll", A, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(a, [&] { return cmd::account_connect_poll(account_state(x)); }); }},
    {"account_connect_cancel", A, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(a, [&] { return cmd::account_connect_cancel(account_state(x)); }); }},
    {"account_open_link", A, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(a, [&] { return cmd::account_open_link(x.app, account_state(x)); }); }},
    {"account_sign_out", A, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(a, [&] { return cmd::account_sign_out(account_state(x), sessions(x)); }); }},

    // ---- sync commands (errors are SyncError records) ----
    {"sync_list_drafts", S, WK, [](CommandContext& x, Args& a) -> Reply {
       // Each sync call is given sync::app_version() alongside the service and its decoded
       // arguments.
       return with_args(a, [&] { return sync::list_drafts(service(x), sync::app_version()); }); }},
    {"sync_get_draft", S, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a, [&](std::string id) { return sync::get_draft(service(x), sync::app_version(), id); }, Text{"id"}); }},
    {"sync_create_draft", S, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a, [&](sync::NewDraft d) { return sync::create_draft(service(x), sync::app_version(), std::move(d)); },
           NewDraftRecord{"draft"}); }},
    {"sync_push", S, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a, [&](sync::PushRequest r) { return sync::push(service(x), sync::app_version(), std::move(r)); },
           PushRecord{"request"}); }},
    {"sync_link_get", S, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(a, [&](std::string path) { return cmd::sync_link_get(path, links(x)); }, Text{"path"}); }},
    {"sync_link_set", S, WK, [](CommandContext& x, Args& a) -> Reply {
       // Setting a link also takes the file access state, which getting and removing one do not.
       return with_args(
           a, [&](std::string path, sync::FileLink link) { return cmd::sync_link_set(path, link, access(x), links(x)); },
           Text{"path"}, LinkRecord{"link"}); }},
    {"sync_link_remove", S, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(a, [&](std::string path) { return cmd::sync_link_remove(path, links(x)); }, Text{"path"}); }},
    {"sync_linked_paths", S, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a, [&](std::vector<std::string> paths) { return cmd::sync_linked_paths(paths, links(x)); },
           TextList{"paths"}); }},
    {"sync_links_kept_aside", S, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(a, [&] { return cmd::sync_links_kept_aside(links(x)); }); }},
    {"sync_paired_files", S, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a, [&](std::vector<std::string> ids) { return cmd::sync_paired_files(ids, access(x), links(x)); },
           TextList{"draftIds"}); }},
    {"sync_save_copy", S, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a,
           [&](std::string path, std::string name, std::string contents) {
             return cmd::sync_save_copy(path, name, contents, writing(x), fallback(x));
           },
           Text{"path"}, Text{"suggestedName"}, Text{"contents"}); }},
    {"sync_save_copy_as", S, DG, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a,
           [&](std::string path, std::string name, std::string contents) {
             return cmd::sync_save_copy_as(path, name, contents, x.app, writing(x));
           },
           Text{"path"}, Text{"suggestedName"}, Text{"contents"}); }},
    {"sync_save_draft_as", S, DG, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a,
           [&](std::string name, std::string contents) {
             return cmd::sync_save_draft_as(name, contents, x.app, writing(x), links(x));
           },
           Text{"suggestedName"}, Text{"contents"}); }},
    {"sync_session_check_in", S, WK, [](CommandContext& x, Args& a) -> Reply {
       // Uses the same SessionRegistry state that account_connect_start and account_sign_out pass
       // to leave_all.
       return with_args(
           a,
           [&](std::string id, bool wants_edit, bool take_over) {
             return sync::check_in(service(x), sessions(x), sync::app_version(), id, wants_edit, take_over);
           },
           Text{"id"}, Boolean{"wantsEdit"}, Boolean{"takeOver"}); }},
    {"sync_session_leave", S, WK, [](CommandContext& x, Args& a) -> Reply {
       return with_args(
           a, [&](std::string id) { return sync::leave(service(x), sessions(x), sync::app_version(), id); },
           Text{"id"}); }},
}};

#undef QF_NOT_BUILT

}  // namespace

// Exposes the whole table as a read-only span over the static array.
std::span<const CommandEntry> command_table() { return kCommands; }

// A linear search by exact name; if a name appeared twice the first row would win, and an unknown
// name answers null.
const CommandEntry* find_command(std::string_view name) noexcept {
  auto it = std::find_if(kCommands.begin(), kCommands.end(), [&](const CommandEntry& e) { return e.name == name; });
  return it == kCommands.end() ? nullptr : &*it;
}

// A file error stays the bare message string; an account or sync error becomes a record such as
// {"kind":"server","message":"Draft sync is not built yet.","reference":null}.
nlohmann::ordered_json family_error(Family family, std::string message) {
  if (family == Family::file) return message;
  return {{"kind", "server"}, {"message", std::move(message)}, {"reference", nullptr}};
}

// Each family's text is wrapped the way that family's errors are read; only the file text names
// the command.
Reply not_built(Family family, std::string_view command) {
  switch (family) {
    case Family::file:
      return Reply::error_of("This part of QuillFrame Writer is not built yet (" + std::string(command) + ").");
    case Family::account:
      return Reply::error_of(family_error(family, "Linking an account is not built yet."));
    case Family::sync:
      return Reply::error_of(family_error(family, "Draft sync is not built yet."));
  }
  // Reached only for a Family value outside the three cases, and then answers a plain string.
  return Reply::error_of("not built");
}

}  // namespace qf
