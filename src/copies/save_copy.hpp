#pragma once
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "recent/file_access.hpp"
#include "sync/sync_error.hpp"

// Copies of a script's text written as new files: beside the script (or, when its folder refuses, in the
// data folder's fallback folder), or where the writer chose.
namespace qf::copies {

struct SavedCopy {
  std::string path;
  std::string name;
  bool beside = false;  // in the script's own folder
};

// {"path", "name", "beside"}
void to_json(nlohmann::ordered_json& out, const SavedCopy& copy);

SavedCopy saved(const std::filesystem::path& path, bool beside);
sync::SyncError refused(std::string message);

// A copy beside the approved script at `script`, else in `fallback` (created on demand).
std::expected<SavedCopy, sync::SyncError> save_copy_for(const recent::FileAccess& access,
                                                        const std::filesystem::path& fallback,
                                                        const std::string& script, std::string_view suggested_name,
                                                        std::string_view text);

// A copy at the place the writer chose (never over an existing file: the next free number is taken).
std::expected<SavedCopy, sync::SyncError> save_copy_at(const std::string& script, const std::filesystem::path& chosen,
                                                       std::string_view text);

inline constexpr std::string_view not_open_message = "A copy is saved beside a script that is open in the app.";
inline constexpr std::string_view too_large_message = "That is too large to be a script.";
inline constexpr std::string_view not_saved_message = "A copy is saved beside a script that has been saved.";
inline constexpr std::string_view not_local_message = "Choose a folder on this computer for the copy.";
inline constexpr std::string_view no_place_message = "Choose a folder and a name for the copy.";

}  // namespace qf::copies
