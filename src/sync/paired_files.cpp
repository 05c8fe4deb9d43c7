/*
 * Groups linked candidate paths by draft id and turns each group into the files the open-from-web
 * dialog lists. It also holds the rule for which of those files the page may open again.
 * resolve_paired stats every path through paired_file and orders each group newest first. It then
 * drops missing files and second links to a file already kept, matched by device and inode.
 * reapprovable judges one resolved file by its existence flag and its extension.
 */
#include "sync/paired_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace qf::sync {
namespace {

namespace fs = std::filesystem;

// The name falls back to the whole path when the path has no file name, e.g. "/drafts/". stat
// follows symbolic links, so a link to a regular file counts as existing.
PairedFile paired_file(const std::string& path) {
  const fs::path p{path};
  const auto name = p.filename();
  struct stat st{};
  return {path, name.empty() ? path : text::lossy_utf8(name.native()),
          ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)};
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const PairedFile& file) {
  out = {{"path", file.path}, {"name", file.name}, {"exists", file.exists}};
}

std::map<std::string, std::vector<PairedFile>> resolve_paired(const std::vector<PairedCandidate>& candidates) {
  std::map<std::string, std::vector<const PairedCandidate*>> groups;
  for (const auto& c : candidates) groups[c.draft_id].push_back(&c);
  std::map<std::string, std::vector<PairedFile>> result;
  for (auto& [id, group] : groups) {
    // Stable, so links with equal linked_at values keep their input order.
    std::stable_sort(group.begin(), group.end(),
                     [](const PairedCandidate* a, const PairedCandidate* b) { return a->linked_at > b->linked_at; });
    std::vector<PairedFile> kept;
    std::vector<std::optional<std::pair<dev_t, ino_t>>> kept_ids;
    for (const auto* c : group) {
      PairedFile file = paired_file(c->path);
      if (!file.exists) continue;
      const auto me = file_identity(c->path);
      // An identity that could not be read matches nothing, so such a file is kept even if it is
      // the same file as another.
      const bool seen = me && std::any_of(kept_ids.begin(), kept_ids.end(), [&](const auto& k) { return k == me; });
      if (seen) continue;
      kept.push_back(std::move(file));
      kept_ids.push_back(me);
    }
    // group.front() is the newest link, and a group is never empty because each map entry starts
    // with one candidate. Its exists flag comes from a fresh stat.
    if (kept.empty()) kept.push_back(paired_file(group.front()->path));
    result.emplace(id, std::move(kept));
  }
  return result;
}

bool reapprovable(const PairedFile& file) {
  if (!file.exists) return false;
  const fs::path p{file.path};
  const std::string name = p.filename().native();
  const auto dot = name.rfind('.');
  // A dot at 0 means a name like ".txt", which has no extension, while "Scene.FOUNTAIN" passes.
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  if (!text::is_valid_utf8(extension)) return false;
  return text::equal_ignoring_ascii_case(extension, "fountain") || text::equal_ignoring_ascii_case(extension, "spmd") ||
         text::equal_ignoring_ascii_case(extension, "txt");
}

}  // namespace qf::sync
