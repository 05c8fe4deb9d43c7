#pragma once
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_result.hpp"
#include "commands/app_handle.hpp"
#include "files/disk_stamp.hpp"
#include "platform/dialogs.hpp"
#include "recent/file_access.hpp"

// Helpers shared by the open, save, export, last-script and copy commands.
namespace qf::commands {

// The last path component as text (invalid UTF-8 replaced by U+FFFD); the whole path when it
// has none (the root, an empty path, a path ending in "..").
std::string display_name(const std::filesystem::path& path);

// The path as text for the page (invalid UTF-8 replaced by U+FFFD).
std::string path_text(const std::filesystem::path& path);

// The extension of the path's last component: the text after its last dot; none when there is
// no dot or the only dot is the first character. "draft." has the empty extension.
std::optional<std::string> extension_of(const std::filesystem::path& path);

// Reads the script, approves the path (newest recent entry) and answers an OpenedFile
// {path, name, contents, modifiedMs, size, sha256}; or the open message of describe.
CommandResult open_path(recent::FileAccess& access, const std::filesystem::path& path);

// Writes the text atomically, approves the path and answers a SavedFile {path, name,
// modifiedMs, size, sha256}; or the save message of describe.
CommandResult save_path(recent::FileAccess& access, const std::filesystem::path& path, std::string_view text);

// The stamp the page records of a file it opened or saved: "modifiedMs", "size" and "sha256" (the
// content's SHA-256).
void put_stamp(CommandValue& out, const files::DiskStamp& stamp);

// The disk's modification time when the file is no longer the one recorded (its time, its size or its
// content differ); none when nothing is expected or the metadata cannot be read.
std::optional<std::uint64_t> changed_on_disk(const std::filesystem::path& path, const files::ExpectedStamp& expected);

// True only when the final path differs from the chosen one and something already exists there.
bool needs_replace_confirmation(const std::filesystem::path& chosen, const std::filesystem::path& final_path);

// The local path of a dialog's answer: its path, or the path part of a file URL whose host is
// empty or "localhost"; otherwise the dialog error text.
std::expected<std::filesystem::path, std::string> local_path(const platform::ChosenLocation& location);

// Asks "Replace file?" about the final path; true only for "Replace".
bool confirm_replace(const AppHandle& app, const std::filesystem::path& final_path);

// The save dialog for a script: one "Fountain screenplay" filter, the suggested name, the title
// when given, starting in `folder` when given; ".fountain" added to a name without extension, and
// "Replace file?" asked when that changed name already exists. None when cancelled (the dialog or
// the question).
std::expected<std::optional<std::filesystem::path>, std::string> pick_save_path(
    const AppHandle& app, const std::string& suggested_name, const std::optional<std::string>& title,
    const std::optional<std::filesystem::path>& folder = std::nullopt);

// Where a save dialog starts: the folder of the newest recent script (the script open now, or the
// last one opened or saved), when it is a folder that answers within the bound; else the Documents
// folder, else the home folder; none when neither answers as a folder.
std::optional<std::filesystem::path> save_dialog_folder(const recent::FileAccess& access);

inline constexpr std::chrono::milliseconds save_folder_check_bound{1000};

inline constexpr std::string_view not_local_file_message = "The chosen location is not a file on this computer.";

}  // namespace qf::commands
