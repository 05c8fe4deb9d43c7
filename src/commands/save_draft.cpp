#include "commands/save_draft.hpp"

#include "commands/export_request.hpp"
#include "commands/file_helpers.hpp"
#include "files/read_script.hpp"
#include "sync/content_hash.hpp"
#include "text/utf8.hpp"

namespace qf::commands {

std::string suggested_file_name(std::string_view suggested) {
  const std::filesystem::path given{std::string(suggested)};
  std::string name = plain_file_name(text::lossy_utf8(given.filename().native()));
  if (text::only_white_space(name)) return "Untitled.fountain";
  return name;
}

std::expected<CommandValue, sync::SyncError> save_draft_at(recent::FileAccess& access, sync::LinkStore& links,
                                                                const std::filesystem::path& chosen,
                                                                std::string_view text) {
  const std::string path_text = text::lossy_utf8(chosen.native());
  auto linked = links.all_for(path_text);
  if (!linked) return std::unexpected(std::move(linked.error()));
  for (const auto& link : *linked) {
    auto on_disk = files::read_script(chosen);
    if (!on_disk && on_disk.error().kind() == files::ErrorKind::NotFound) continue;
    if (on_disk && !link.synced_hash.empty() && sync::content_hash(*on_disk) == link.synced_hash) continue;
    return std::unexpected(sync::storage(std::string(unsynced_changes_message)));
  }
  if (auto removed = links.remove(path_text); !removed) return std::unexpected(std::move(removed.error()));
  auto saved = save_path(access, chosen, text);
  if (!saved) return std::unexpected(sync::storage(std::move(saved.error())));
  return std::move(*saved);
}

}  // namespace qf::commands
