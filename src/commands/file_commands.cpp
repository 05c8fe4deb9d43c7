/*
 * Carries out the page's file commands: opening, saving, numbered copies, the recent list and
 * checks on disk changes. Commands given a path first ask FileAccess whether that path was
 * approved, and answer a refusal as a plain string. Opening and saving go through the shared
 * open_path and save_path helpers, and dialog commands first obtain a local path. Disk look-ups go
 * through PathProbe with a time bound, so a drive that does not answer makes a result unknown
 * rather than stalling.
 */
#include "commands/file_commands.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "commands/file_helpers.hpp"
#include "copies/copy_names.hpp"
#include "files/describe.hpp"
#include "files/file_times.hpp"
#include "files/read_script.hpp"

namespace qf::commands {

CommandResult open_file_dialog(const AppHandle& app, recent::FileAccess& access) {
  platform::OpenDialogRequest request;
  request.filters = {{"Screenplay", {"fountain", "spmd", "txt"}}};
  const auto chosen = app.dialogs.open_file(request);
  // A cancelled dialog answers null, not an error.
  if (!chosen) return CommandValue(nullptr);
  auto path = local_path(*chosen);
  // A chosen item that has no local path is answered with local_path's error.
  if (!path) return std::unexpected(path.error());
  return open_path(access, *path);
}

CommandResult open_recent_file(const std::string& path, recent::FileAccess& access) {
  if (!access.is_approved(path)) return std::unexpected(std::string("That file is not in your recent files."));
  return open_path(access, path);
}

CommandResult save_file(const std::string& path, const std::string& contents, const files::ExpectedStamp& expected,
                        bool overwrite_changed, recent::FileAccess& access) {
  if (!access.is_approved(path)) return std::unexpected(std::string("Choose where to save this script first."));
  // Unless overwriting is asked for, a file changed since the page's stamp is not written; the
  // answer reports its disk time instead.
  if (!overwrite_changed) {
    if (auto disk = changed_on_disk(path, expected)) {
      CommandValue out = CommandValue::object();
      out["kind"] = "changedOnDisk";
      out["diskModifiedMs"] = *disk;
      return out;
    }
  }
  auto saved = save_path(access, path, contents);
  // A failed save is answered with save_path's own error.
  if (!saved) return saved;
  CommandValue out = CommandValue::object();
  out["kind"] = "saved";
  // save_path's fields are copied after "kind", so one of them named "kind" would replace it.
  for (auto& [key, value] : saved->items()) out[key] = value;
  return out;
}

CommandResult save_file_as(const std::string& contents, const std::string& suggested_name, const AppHandle& app,
                           recent::FileAccess& access) {
  auto picked = pick_save_path(app, suggested_name, std::nullopt, save_dialog_folder(access));
  if (!picked) return std::unexpected(picked.error());
  // The outer expected carries errors; an empty inner optional means the dialog was cancelled and
  // is answered null.
  if (!*picked) return CommandValue(nullptr);
  return save_path(access, **picked, contents);
}

CommandResult save_file_copy(const std::string& path, const std::string& contents, recent::FileAccess& access) {
  if (!access.is_approved(path)) return std::unexpected(std::string("That file is not open."));
  const std::filesystem::path script(path);
  const std::string name = display_name(script);
  // The size limit is checked before any copy is written.
  if (contents.size() > files::script_size_limit)
    return std::unexpected(
        files::describe(files::FileAction::Save, name, files::IoError::not_a_script(files::NotAScript::TooLarge)));
  // "pilot.fountain" -> "pilot 2.fountain", "pilot 3.fountain", …: the copy keeps the script's kind of file.
  const std::string file_name = script.filename().native();
  // "pilot.fountain" splits into "pilot" and ".fountain", and "a.b.fountain" into "a.b" and
  // ".fountain"; a leading dot is not an extension, so ".fountain" is all stem.
  const auto dot = file_name.rfind('.');
  const bool has_extension = dot != std::string::npos && dot != 0;
  const std::string stem = has_extension ? file_name.substr(0, dot) : file_name;
  const std::string extension = has_extension ? file_name.substr(dot) : std::string();
  std::filesystem::path folder = script.parent_path();
  // A bare file name has an empty parent, which would not name a folder; "." stands for the
  // current one.
  if (folder.empty()) folder = ".";
  auto written = copies::write_numbered(folder, stem, extension, 2, contents);
  if (!written)
    return std::unexpected(files::describe(files::FileAction::Save, display_name(folder / (stem + " 2" + extension)), written.error()));
  // The copy is approved so that later commands on its path are accepted.
  access.approve(*written);
  CommandValue out = CommandValue::object();
  out["path"] = path_text(*written);
  out["name"] = display_name(*written);
  return out;
}

CommandResult recent_files(recent::FileAccess& access, files::PathProbe& probe) {
  CommandValue list = CommandValue::array();
  // The list is copied under its lock; the drives are asked outside it.
  const auto paths = access.recent();
  // found is read by the same index as paths.
  const auto found = probe.stat_all(paths, recent_check_bound);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const auto& path = paths[i];
    // Paths the probe could not answer, and anything that is not a regular file, are left out
    // without an error.
    if (!found[i] || !S_ISREG(found[i]->st_mode)) continue;
    CommandValue entry = CommandValue::object();
    entry["path"] = path_text(path);
    entry["name"] = display_name(path);
    list.push_back(std::move(entry));
  }
  return list;
}

CommandResult file_changed(const std::string& path, const files::ExpectedStamp& expected,
                           recent::FileAccess& access, files::PathProbe& probe) {
  if (!access.is_approved(path)) return std::unexpected(std::string("That file is not open."));
  // The bounded look first: a drive that does not answer is not read at all (not known: null).
  const auto st = probe.stat_one(path, file_time_bound);
  if (!st) return CommandValue(nullptr);
  // With no recorded time there is nothing to compare against, so the file is reported unchanged
  // (false), whereas null means the drive gave no answer.
  if (!expected.modified_ms) return CommandValue(false);
  const files::DiskStamp disk = files::stamp_of(*st);
  // The content is compared only for a small file whose time and size both match: a drive that just
  // answered its metadata reads a file that small in the time a focus allows.
  return CommandValue(files::stamp_differs(expected, disk, [&] { return files::digest_on_disk(path); }));
}

CommandResult file_modified(const std::string& path, recent::FileAccess& access, files::PathProbe& probe) {
  if (!access.is_approved(path)) return std::unexpected(std::string("That file is not open."));
  // Null when the bounded look gets no answer.
  if (auto st = probe.stat_one(path, file_time_bound)) return CommandValue(files::modified_ms(*st));
  return CommandValue(nullptr);
}

}  // namespace qf::commands
