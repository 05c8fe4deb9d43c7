/*
 * Turns paths into the text the page shows and performs the single open and save steps the
 * commands share. open_path and save_path read the script, or write it atomically, then approve
 * the path in the access list and answer the path, the name and the disk stamp through put_stamp.
 * pick_save_path runs the save dialog and turns its answer into a local path with local_path. It
 * adds ".fountain" when the chosen name has no extension, and asks confirm_replace only when that
 * lengthened name already exists. save_dialog_folder chooses where the dialog starts, checking
 * each candidate under a time bound.
 */
#include "commands/file_helpers.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "files/bounded.hpp"
#include "files/describe.hpp"
#include "files/file_times.hpp"
#include "files/read_script.hpp"
#include "text/percent.hpp"
#include "text/utf8.hpp"
#include "files/write_atomic.hpp"
#include "platform/user_folders.hpp"
#include "recent/path_equality.hpp"

namespace qf::commands {
namespace {

// Works on the lexical components, not on the disk. "/a/b.fountain" gives "b.fountain", while
// "/a/.." gives none, because ".." names no file of its own.
std::optional<std::string> last_component(const std::filesystem::path& path) {
  const auto lp = recent::lexical_components(path);
  if (lp.parts.empty() || lp.parts.back() == "..") return std::nullopt;
  return lp.parts.back();
}

}  // namespace

std::string display_name(const std::filesystem::path& path) {
  if (auto name = last_component(path)) return text::lossy_utf8(*name);
  return text::lossy_utf8(path.native());
}

std::string path_text(const std::filesystem::path& path) { return text::lossy_utf8(path.native()); }

std::optional<std::string> extension_of(const std::filesystem::path& path) {
  const auto name = last_component(path);
  if (!name) return std::nullopt;
  const auto dot = name->rfind('.');
  // A leading dot is part of the name. ".profile" has no extension, so pick_save_path turns it
  // into ".profile.fountain". "draft." has the empty extension, which is not none, so no suffix is
  // added to it.
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

CommandResult open_path(recent::FileAccess& access, const std::filesystem::path& path) {
  const std::string name = display_name(path);
  files::DiskStamp stamp;
  auto text = files::read_script(path, &stamp);
  if (!text) return std::unexpected(files::describe(files::FileAction::Open, name, text.error()));
  // The path is approved only after a successful read, so a failed open never enters the recent
  // list.
  access.approve(path);
  CommandValue out = CommandValue::object();
  out["path"] = path_text(path);
  out["name"] = name;
  out["contents"] = std::move(*text);
  put_stamp(out, stamp);
  return out;
}

CommandResult save_path(recent::FileAccess& access, const std::filesystem::path& path, std::string_view text) {
  const std::string name = display_name(path);
  // The limit an open holds is the limit a save holds: a script saved past it could not be opened again.
  // Refused before anything is written, so the file on disk stays as it was.
  if (text.size() > files::script_size_limit)
    return std::unexpected(
        files::describe(files::FileAction::Save, name, files::IoError::not_a_script(files::NotAScript::TooLarge)));
  // write_atomic fills in the modification time of the file it wrote. The rest of the stamp is
  // taken from the text in memory.
  std::uint64_t modified = 0;
  auto written = files::write_atomic(path, text, files::Privacy::Normal, files::system_write_ops, &modified);
  if (!written) return std::unexpected(files::describe(files::FileAction::Save, name, written.error()));
  access.approve(path);
  CommandValue out = CommandValue::object();
  out["path"] = path_text(path);
  out["name"] = name;
  // The size and digest describe the text just written, so the page records the stamp of its own
  // save without reading the file back.
  put_stamp(out, {.modified_ms = modified, .size = text.size(), .sha256 = files::content_digest(text)});
  return out;
}

void put_stamp(CommandValue& out, const files::DiskStamp& stamp) {
  out["modifiedMs"] = stamp.modified_ms;
  out["size"] = stamp.size;
  // A stamp without a digest is sent as JSON null, so the key is always present.
  out["sha256"] = stamp.sha256 ? CommandValue(*stamp.sha256) : CommandValue(nullptr);
}

std::optional<std::uint64_t> changed_on_disk(const std::filesystem::path& path, const files::ExpectedStamp& expected) {
  if (auto disk = files::changed_stamp(path, expected)) return disk->modified_ms;
  return std::nullopt;
}

bool needs_replace_confirmation(const std::filesystem::path& chosen, const std::filesystem::path& final_path) {
  // When the dialog's own path was kept, no question is asked here.
  if (recent::same_path(chosen, final_path)) return false;
  struct stat st{};
  // stat succeeds for any existing entry, folders included, so anything already at the lengthened
  // path triggers the question.
  return ::stat(final_path.c_str(), &st) == 0;
}

std::expected<std::filesystem::path, std::string> local_path(const platform::ChosenLocation& location) {
  if (location.path) return *location.path;
  // file://[localhost]/path, percent-escapes decoded byte by byte; query and fragment dropped.
  const std::string_view uri = location.uri;
  constexpr std::string_view scheme = "file://";
  if (uri.size() < scheme.size()) return std::unexpected(std::string(not_local_file_message));
  for (std::size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(uri[i])) != scheme[i])
      return std::unexpected(std::string(not_local_file_message));
  std::string_view rest = uri.substr(scheme.size());
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::unexpected(std::string(not_local_file_message));
  const std::string_view host = rest.substr(0, slash);
  // A file URL naming any other host is not a file on this computer.
  if (!host.empty() && host != "localhost") return std::unexpected(std::string(not_local_file_message));
  std::string_view encoded = rest.substr(slash);
  encoded = encoded.substr(0, std::min(encoded.find('?'), encoded.find('#')));
  const std::string decoded = text::percent_decode(encoded);
  // A decoded NUL byte could not pass through c_str() as part of a path, so such a URL is refused.
  if (decoded.find('\0') != std::string::npos) return std::unexpected(std::string(not_local_file_message));
  return std::filesystem::path(decoded);
}

bool confirm_replace(const AppHandle& app, const std::filesystem::path& final_path) {
  platform::MessageRequest question;
  question.title = "Replace file?";
  question.text = "\u201C" + display_name(final_path) + "\u201D already exists. Replace it?";
  question.warning = true;
  question.ok_label = "Replace";
  question.cancel_label = "Cancel";
  return app.dialogs.message(question);
}

std::expected<std::optional<std::filesystem::path>, std::string> pick_save_path(
    const AppHandle& app, const std::string& suggested_name, const std::optional<std::string>& title,
    const std::optional<std::filesystem::path>& folder) {
  platform::SaveDialogRequest request;
  request.title = title;
  request.filters = {{"Fountain screenplay", {"fountain"}}};
  request.suggested_name = suggested_name;
  request.folder = folder;
  const auto chosen_location = app.dialogs.save_file(request);
  // A cancelled dialog is an empty optional, not an error: the caller simply stops.
  if (!chosen_location) return std::optional<std::filesystem::path>{};
  auto chosen = local_path(*chosen_location);
  if (!chosen) return std::unexpected(chosen.error());
  std::filesystem::path final_path = *chosen;
  // "notes" becomes "notes.fountain". The lengthened path was never shown in the dialog, which is
  // why it is checked for an existing file next.
  if (!extension_of(*chosen)) final_path = std::filesystem::path(chosen->native() + ".fountain");
  if (needs_replace_confirmation(*chosen, final_path) && !confirm_replace(app, final_path))
    return std::optional<std::filesystem::path>{};
  return std::optional<std::filesystem::path>(final_path);
}

namespace {

// A drive that stopped answering must not hold up the dialog: the folder is looked at on a thread of
// its own, for a bounded time.
bool is_usable_folder(const std::filesystem::path& folder) {
  // An empty or relative folder is refused before any thread is started.
  if (folder.empty() || !folder.is_absolute()) return false;
  const auto is_folder = files::bounded(
      [folder] {
        std::error_code error;
        return std::filesystem::is_directory(folder, error);
      },
      save_folder_check_bound);
  // bounded answers none when the look does not finish within the bound, and that counts as
  // unusable, just like a folder that is not a directory.
  return is_folder && *is_folder;
}

}  // namespace

std::optional<std::filesystem::path> save_dialog_folder(const recent::FileAccess& access) {
  const auto recent = access.recent();
  // The first recent entry is the newest one, so the dialog opens beside the script worked on
  // last.
  if (!recent.empty() && is_usable_folder(recent.front().parent_path())) return recent.front().parent_path();
  // With no script to go by, the dialog starts where the writer keeps documents, as GTK programs do,
  // never in whatever folder the program happened to be started from.
  if (auto documents = platform::documents_folder(); documents && is_usable_folder(*documents)) return documents;
  // The home folder is tried last; when it too fails the look, the dialog gets no starting folder.
  if (auto home = platform::home_folder(); is_usable_folder(home)) return home;
  return std::nullopt;
}

}  // namespace qf::commands
