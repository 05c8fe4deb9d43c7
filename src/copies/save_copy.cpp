/*
 * Writes copies of a script's text as new files and reports each as a SavedCopy. save_copy_for
 * writes beside an approved script, and after any failure there it writes into the fallback
 * folder. save_copy_at writes where the writer chose, forces a ".fountain" name, and reports
 * whether the folder turned out to be the script's own. Both check the size limit and the name
 * through copy_stem, and both write through write_new. So a copy takes the next free number
 * instead of replacing a file.
 */
#include "copies/save_copy.hpp"

#include "copies/copy_names.hpp"
#include "files/read_script.hpp"
#include "log/log.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace qf::copies {
namespace {

namespace fs = std::filesystem;

sync::SyncError not_saved(const files::IoError& error) { return refused("The copy could not be saved: " + error.text()); }

}  // namespace

void to_json(nlohmann::ordered_json& out, const SavedCopy& copy) {
  out = {{"path", copy.path}, {"name", copy.name}, {"beside", copy.beside}};
}

SavedCopy saved(const fs::path& path, bool beside) {
  // Path and name are kept as lossy UTF-8 text for the page's JSON.
  return {text::lossy_utf8(path.native()), text::lossy_utf8(path.filename().native()), beside};
}

sync::SyncError refused(std::string message) { return sync::storage(std::move(message)); }

std::expected<SavedCopy, sync::SyncError> save_copy_for(const recent::FileAccess& access, const fs::path& fallback,
                                                        const std::string& script, std::string_view suggested_name,
                                                        std::string_view text) {
  const fs::path script_path{script};
  // Checks run in order (approval, name, size, then the script's path), and the first failure's
  // message is the answer.
  if (!access.is_approved(script_path)) return std::unexpected(refused(std::string(not_open_message)));
  auto stem = copy_stem(suggested_name);
  if (!stem) return std::unexpected(refused(std::move(stem.error())));
  if (text.size() > files::script_size_limit) return std::unexpected(refused(std::string(too_large_message)));
  // A copy beside the script needs an absolute path with a folder to write into.
  if (!script_path.is_absolute() || !script_path.has_parent_path())
    return std::unexpected(refused(std::string(not_saved_message)));

  auto beside = write_new(script_path.parent_path(), *stem, text);
  if (beside) return saved(*beside, true);
  // Any failure beside the script (a read-only folder, a full disk) sends the copy to the data folder.
  log::warn(log::copies_target, "a sync copy could not be saved beside its script (" +
                                    std::string(files::kind_name(beside.error().kind())) +
                                    "); saving it in the app's data folder");
  std::error_code ec;
  fs::create_directories(fallback, ec);
  // A folder that cannot be created is reported as a system error from its error code.
  if (ec) return std::unexpected(not_saved(files::IoError::system(ec.value())));
  auto there = write_new(fallback, *stem, text);
  if (!there) return std::unexpected(not_saved(there.error()));
  // A copy in the fallback folder is marked as not beside its script.
  return saved(*there, false);
}

std::expected<SavedCopy, sync::SyncError> save_copy_at(const std::string& script, const fs::path& chosen,
                                                       std::string_view text) {
  if (text.size() > files::script_size_limit) return std::unexpected(refused(std::string(too_large_message)));
  const std::string file_name = chosen.filename().native();
  if (!chosen.is_absolute() || !chosen.has_parent_path() || file_name.empty() || !text::is_valid_utf8(file_name))
    return std::unexpected(refused(std::string(no_place_message)));

  std::string name;
  // Nine is the length of ".fountain". A name that is exactly ".fountain" passes here, but
  // copy_stem refuses it for its leading dot.
  if (file_name.size() >= 9 && text::ends_with_ignoring_ascii_case(file_name, ".fountain")) {
    name = file_name;
  } else {
    const auto dot = file_name.rfind('.');
    // Any other extension is replaced: "Act One.txt" and "Act One" both become "Act One.fountain",
    // while ".notes" becomes ".notes.fountain" and is then refused.
    name = (dot == std::string::npos || dot == 0 ? file_name : file_name.substr(0, dot)) + ".fountain";
  }
  auto stem = copy_stem(name);
  if (!stem) return std::unexpected(refused(std::move(stem.error())));
  // The copy goes into the chosen folder under the first free number, so the chosen name may gain
  // a number.
  auto written = write_new(chosen.parent_path(), *stem, text);
  if (!written) return std::unexpected(not_saved(written.error()));

  std::error_code a, b;
  // The folders are compared after resolving links and "..". If either cannot be resolved, the
  // copy counts as not beside.
  const fs::path folder = fs::canonical(chosen.parent_path(), a);
  const fs::path script_folder = fs::canonical(fs::path(script).parent_path(), b);
  return saved(*written, !a && !b && folder == script_folder);
}

}  // namespace qf::copies
