#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "commands/command_result.hpp"
#include "recent/file_access.hpp"
#include "sync/link_store.hpp"
#include "sync/sync_error.hpp"

// A draft from the web service saved into a file the writer chose.
namespace qf::commands {

// The name the save dialog proposes: the last part of the suggested name as one plain file name;
// "Untitled.fountain" when nothing (or only white space) is left.
std::string suggested_file_name(std::string_view suggested);

// Refuses a file whose links hold changes that have not been synced (or that cannot be read); otherwise
// drops the file's links and saves the text there as an ordinary save does (the SavedFile record).
std::expected<CommandValue, sync::SyncError> save_draft_at(recent::FileAccess& access, sync::LinkStore& links,
                                                                const std::filesystem::path& chosen,
                                                                std::string_view text);

inline constexpr std::string_view unsynced_changes_message =
    "That file has changes that have not gone up to QuillFrame yet. Open it and sync it first, or choose another "
    "name.";

}  // namespace qf::commands
