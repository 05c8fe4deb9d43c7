/*
 * Saves a draft's text into a file the writer picked. suggested_file_name reduces the dialog's
 * proposed name to one file name. save_draft_at checks every link recorded for the path and
 * refuses when any of them may hold unsynced work. It then removes those links before anything is
 * written. A path with no entry on disk is created through save_new under a numbered name, and any
 * other path goes to save_path.
 */
#include "commands/save_draft.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "commands/export_request.hpp"
#include "commands/file_helpers.hpp"
#include "files/describe.hpp"
#include "files/read_script.hpp"
#include "files/write_atomic.hpp"
#include "sync/content_hash.hpp"
#include "text/utf8.hpp"

namespace qf::commands {

std::string suggested_file_name(std::string_view suggested) {
  // filename() keeps only the last part, so "drafts/Act One.fountain" gives "Act One.fountain",
  // and a suggestion ending in a separator gives an empty name.
  const std::filesystem::path given{std::string(suggested)};
  std::string name = plain_file_name(text::lossy_utf8(given.filename().native()));
  if (text::only_white_space(name)) return "Untitled.fountain";
  return name;
}

namespace {

// The names tried for a new file: the chosen one, then "stem 2.ext" … "stem 999.ext".
std::string numbered(const std::string& name, int n) {
  // Number 1 is the chosen name unchanged.
  if (n == 1) return name;
  const auto dot = name.rfind('.');
  // A dot at position 0 marks a name like ".notes", which has no extension, so its number goes at
  // the end: ".notes 3".
  const bool has_extension = dot != std::string::npos && dot != 0;
  // rfind takes the last dot: "Act One.fountain" with n = 2 gives "Act One 2.fountain", and
  // "a.b.txt" keeps "a.b" as its stem.
  const std::string stem = has_extension ? name.substr(0, dot) : name;
  return stem + " " + std::to_string(n) + (has_extension ? name.substr(dot) : "");
}

// A draft saved into a file that does not exist appears only whole: written and flushed first, then
// published under the chosen name, or the next free number should that name have been taken meanwhile.
std::expected<CommandValue, sync::SyncError> save_new(recent::FileAccess& access, const std::filesystem::path& chosen,
                                                      std::string_view text) {
  const std::string name = chosen.filename().native();
  std::filesystem::path folder = chosen.parent_path();
  // A bare name has an empty parent, so the current folder is used.
  if (folder.empty()) folder = ".";
  std::uint64_t modified = 0;
  auto written = files::publish_new(
      folder, [&](int n) { return numbered(name, n); }, 999, text, files::Privacy::Normal,
      files::IoError::program(files::ErrorKind::AlreadyExists, "too many files with that name"), &modified);
  // The message names the chosen file, even when a numbered name was the one tried.
  if (!written) return std::unexpected(sync::storage(files::describe(files::FileAction::Save, display_name(chosen), written.error())));
  // The approved path is the one actually published, which may carry a number.
  access.approve(*written);
  CommandValue out = CommandValue::object();
  out["path"] = path_text(*written);
  out["name"] = display_name(*written);
  // Size and digest come from the text in memory, not from a fresh read of the file.
  put_stamp(out, {.modified_ms = modified, .size = text.size(), .sha256 = files::content_digest(text)});
  return out;
}

}  // namespace

std::expected<CommandValue, sync::SyncError> save_draft_at(recent::FileAccess& access, sync::LinkStore& links,
                                                                const std::filesystem::path& chosen,
                                                                std::string_view text) {
  const std::string path_text = text::lossy_utf8(chosen.native());
  // Links are keyed by the path's lossy UTF-8 text, the same key used for the removal below.
  auto linked = links.all_for(path_text);
  if (!linked) return std::unexpected(std::move(linked.error()));
  // Each link re-reads the file. A missing file passes, and so does a readable one whose hash
  // equals the link's non-empty synced hash. Any other read error, an empty synced hash or a
  // different hash refuses the save.
  for (const auto& link : *linked) {
    auto on_disk = files::read_script(chosen);
    if (!on_disk && on_disk.error().kind() == files::ErrorKind::NotFound) continue;
    if (on_disk && !link.synced_hash.empty() && sync::content_hash(*on_disk) == link.synced_hash) continue;
    return std::unexpected(sync::storage(std::string(unsynced_changes_message)));
  }
  // Links are removed only after every one has passed, and a failed removal stops the save before
  // any write.
  if (auto removed = links.remove(path_text); !removed) return std::unexpected(std::move(removed.error()));
  struct stat st{};
  // lstat does not follow links, so a dangling symbolic link counts as present and goes to
  // save_path. Only ENOENT counts as absent; other lstat errors also go to save_path.
  if (::lstat(chosen.c_str(), &st) != 0 && errno == ENOENT) return save_new(access, chosen, text);
  auto saved = save_path(access, chosen, text);
  if (!saved) return std::unexpected(sync::storage(std::move(saved.error())));
  return std::move(*saved);
}

}  // namespace qf::commands
