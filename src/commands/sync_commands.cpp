/*
 * Runs the page's sync commands on local files and turns each result into ordered JSON. Failures
 * go through failed, which writes a warning under the operation's label before answering the
 * error. Copy results skip that path and pass their errors back unlogged. Setting a link and
 * saving a copy elsewhere both need a script the app has approved. Looking up paired files grants
 * access to those files that can be approved again. Saving a draft joins a save dialog to
 * save_draft_at.
 */
#include "commands/sync_commands.hpp"

#include <chrono>

#include "commands/file_helpers.hpp"
#include "copies/copy_names.hpp"
#include "copies/save_copy.hpp"
#include "files/bounded.hpp"
#include "sync/paired_files.hpp"
#include "commands/save_draft.hpp"

namespace qf::commands {
namespace {

using nlohmann::ordered_json;
using sync::logged;
using sync::SyncError;

// Three seconds for resolve_paired to look at the candidate files.
constexpr std::chrono::milliseconds kPairedBound{3000};

// The error after its warning line under the operation's label.
std::unexpected<SyncError> failed(std::string_view label, SyncError error) {
  return std::unexpected(logged(label, std::nullopt, std::move(error)));
}

// The value as the page's JSON (null for none), or the error after its warning line.
template <class T>
SyncResult answer(std::string_view label, std::expected<T, SyncError> result) {
  if (!result) return failed(label, std::move(result.error()));
  // Operations with no value, such as setting or removing a link, answer JSON null.
  if constexpr (std::is_void_v<T>) return ordered_json(nullptr);
  else return ordered_json(std::move(*result));
}

}  // namespace

SyncResult sync_link_get(const std::string& path, sync::LinkStore& links) {
  auto link = links.get(path);
  if (!link) return failed("read link", std::move(link.error()));
  // An absent link is not an error: it answers null, and a present one answers the link as JSON.
  return *link ? ordered_json(**link) : ordered_json(nullptr);
}

SyncResult sync_link_set(const std::string& path, const sync::FileLink& link, const recent::FileAccess& access,
                         sync::LinkStore& links) {
  // The refusal is logged like a store failure.
  if (!access.is_approved(std::filesystem::path(path)))
    return failed("save link", sync::storage(std::string(not_opened_link_message)));
  return answer("save link", links.set(path, link));
}

SyncResult sync_link_remove(const std::string& path, sync::LinkStore& links) {
  return answer("remove link", links.remove(path));
}

SyncResult sync_links_kept_aside(sync::LinkStore& links) {
  auto kept = links.take_kept_aside();
  // Answers {"path": …} when the store hands back a kept-aside path, else null.
  return kept ? ordered_json{{"path", *kept}} : ordered_json(nullptr);
}

SyncResult sync_linked_paths(const std::vector<std::string>& paths, sync::LinkStore& links) {
  return answer("find linked files", links.linked_paths(paths));
}

SyncResult sync_paired_files(const std::vector<std::string>& draft_ids, recent::FileAccess& access,
                             sync::LinkStore& links) {
  auto candidates = links.paired_candidates(draft_ids);
  if (!candidates) return failed("find paired files", std::move(candidates.error()));
  // Looking at the files may hang on an unreachable drive: bounded, on a thread of its own.
  auto resolved = files::bounded([c = std::move(*candidates)] { return sync::resolve_paired(c); }, kPairedBound);
  // A timeout or a failed resolution answers an empty object, unlogged, the same as finding no
  // files.
  if (!resolved) return ordered_json::object();
  ordered_json out = ordered_json::object();
  for (const auto& [id, list] : *resolved) {
    for (const auto& file : list)
      if (sync::reapprovable(file)) access.allow(std::filesystem::path(file.path));
    out[id] = list;
  }
  return out;
}

SyncResult sync_save_copy(const std::string& path, const std::string& suggested_name, const std::string& contents,
                          const recent::FileAccess& access, const sync::CopyFallback& fallback) {
  auto copy = copies::save_copy_for(access, fallback.folder, path, suggested_name, contents);
  if (!copy) return std::unexpected(std::move(copy.error()));
  return ordered_json(*copy);
}

SyncResult sync_save_copy_as(const std::string& path, const std::string& suggested_name, const std::string& contents,
                             const AppHandle& app, const recent::FileAccess& access) {
  // The approval and the name are checked before the dialog opens, so a bad request never shows
  // one.
  if (!access.is_approved(std::filesystem::path(path)))
    return std::unexpected(copies::refused(std::string(copies::not_open_message)));
  if (auto stem = copies::copy_stem(suggested_name); !stem) return std::unexpected(copies::refused(stem.error()));
  platform::SaveDialogRequest request;
  request.title = "Save a copy";
  request.filters = {{"Fountain screenplay", {"fountain"}}};
  request.suggested_name = suggested_name;
  request.folder = save_dialog_folder(access);
  const auto chosen = app.dialogs.save_file(request);
  // Cancelling the dialog answers null.
  if (!chosen) return ordered_json(nullptr);
  const auto local = local_path(*chosen);
  if (!local) return std::unexpected(copies::refused(std::string(copies::not_local_message)));
  auto copy = copies::save_copy_at(path, *local, contents);
  if (!copy) return std::unexpected(std::move(copy.error()));
  return ordered_json(*copy);
}

SyncResult sync_save_draft_as(const std::string& suggested_name, const std::string& contents, const AppHandle& app,
                              recent::FileAccess& access, sync::LinkStore& links) {
  constexpr std::string_view label = "save draft to a file";
  auto picked = pick_save_path(app, suggested_file_name(suggested_name), "Save draft from QuillFrame",
                               save_dialog_folder(access));
  // picked holds an error, no path (the dialog was cancelled, answered as null) or the chosen
  // path.
  if (!picked) return failed(label, sync::storage(std::move(picked.error())));
  if (!*picked) return ordered_json(nullptr);
  return answer(label, save_draft_at(access, links, **picked, contents));
}

}  // namespace qf::commands
