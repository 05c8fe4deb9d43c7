/*
 * Reads, updates and writes the recent list, stored as a JSON object whose "paths" array holds
 * strings.
 */
#include "recent/recent_files.hpp"

#include <nlohmann/json.hpp>

#include "files/read_script.hpp"
#include "text/utf8.hpp"
#include "files/write_atomic.hpp"
#include "recent/path_equality.hpp"
#include "text/json_parse.hpp"

namespace qf::recent {

RecentFiles RecentFiles::load(const std::filesystem::path& file) {
  auto text = files::read_text(file);
  if (!text) return {};
  const auto parsed = text::parse_json(*text);
  if (!parsed || !parsed->is_object()) return {};
  const nlohmann::json& doc = *parsed;
  const auto it = doc.find("paths");
  if (it == doc.end() || !it->is_array()) return {};
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : *it) {
    // A single entry that is not a string discards the whole list, not just that entry.
    if (!entry.is_string()) return {};
    paths.emplace_back(entry.get<std::string>());
  }
  return RecentFiles(std::move(paths));
}

void RecentFiles::touch(const std::filesystem::path& path) {
  const std::string key = lexical_key(path);
  // Touching "/x/y/" on [/a, /x//y] removes "/x//y" and gives [/x/y/, /a]. With ten entries, the
  // eleventh added is the oldest, and the cut drops it.
  std::erase_if(paths_, [&](const std::filesystem::path& p) { return lexical_key(p) == key; });
  paths_.insert(paths_.begin(), path);
  if (paths_.size() > recent_limit) paths_.resize(recent_limit);
}

std::expected<std::string, files::IoError> RecentFiles::serialise() const {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& p : paths_) {
    // Every path is checked before anything is written, so one non-UTF-8 name fails the whole save
    // and write_atomic is never reached.
    if (!text::is_valid_utf8(p.native()))
      return std::unexpected(files::IoError::program(files::ErrorKind::InvalidData, "path is not valid UTF-8"));
    list.push_back(p.native());
  }
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  doc["paths"] = std::move(list);
  return doc.dump(2);
}

std::expected<void, files::IoError> RecentFiles::save(const std::filesystem::path& file) const {
  auto bytes = serialise();
  if (!bytes) return std::unexpected(bytes.error());
  return files::write_atomic(file, *bytes);
}

}  // namespace qf::recent
