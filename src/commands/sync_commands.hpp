#pragma once
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/app_handle.hpp"
#include "recent/file_access.hpp"
#include "sync/copy_fallback.hpp"
#include "sync/link_store.hpp"
#include "sync/sync_error.hpp"

// The page's draft-sync commands that work on this computer's files: links between files and drafts,
// paired files, copies and drafts saved to files. Each answers its JSON value or a SyncError.
namespace qf::commands {

using SyncResult = std::expected<nlohmann::ordered_json, sync::SyncError>;

SyncResult sync_link_get(const std::string& path, sync::LinkStore& links);
SyncResult sync_link_set(const std::string& path, const sync::FileLink& link, const recent::FileAccess& access,
                         sync::LinkStore& links);
SyncResult sync_link_remove(const std::string& path, sync::LinkStore& links);
SyncResult sync_linked_paths(const std::vector<std::string>& paths, sync::LinkStore& links);
SyncResult sync_paired_files(const std::vector<std::string>& draft_ids, recent::FileAccess& access,
                             sync::LinkStore& links);
// Where an unreadable links file was kept aside, answered once ({"path"}), else null.
SyncResult sync_links_kept_aside(sync::LinkStore& links);

SyncResult sync_save_copy(const std::string& path, const std::string& suggested_name, const std::string& contents,
                          const recent::FileAccess& access, const sync::CopyFallback& fallback);
SyncResult sync_save_copy_as(const std::string& path, const std::string& suggested_name, const std::string& contents,
                             const AppHandle& app, const recent::FileAccess& access);
SyncResult sync_save_draft_as(const std::string& suggested_name, const std::string& contents, const AppHandle& app,
                              recent::FileAccess& access, sync::LinkStore& links);

inline constexpr std::string_view not_opened_link_message = "Only a script the app has opened can sync with a draft.";

}  // namespace qf::commands
