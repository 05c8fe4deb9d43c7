#include "sync/file_link.hpp"

#include <array>
#include <cstdint>
#include <limits>

// "sync-links.json": {"version": 1, "links": {key: FileLink, …}, "paths": {key: path text, …}}.
// Reading is lenient where writing is strict: members in any order, each may be missing ("version" reads
// as 0, a map as empty), unknown members ignored. A member named twice at the top level or inside a link,
// a link lacking a member or holding a non-text, a version that is not a 32-bit unsigned number, or
// anything but blanks after the object makes the file unreadable. Inside the two maps a repeated key
// keeps its last value.
namespace qf::sync {
namespace {

using json = nlohmann::json;

constexpr std::array<std::string_view, 6> kMembers = {"draftId",       "draftTitle", "userId",
                                                       "baseUpdatedAt", "syncedHash", "linkedAt"};

std::array<std::string*, 6> fields(FileLink& link) {
  return {&link.draft_id, &link.draft_title, &link.user_id, &link.base_updated_at, &link.synced_hash, &link.linked_at};
}

bool readable_version(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max();
  if (value.is_number_integer()) {
    const auto n = value.get<std::int64_t>();
    return n >= 0 && n <= std::int64_t{std::numeric_limits<std::uint32_t>::max()};
  }
  return false;
}

}  // namespace

void to_json(nlohmann::ordered_json& out, const FileLink& link) {
  out = nlohmann::ordered_json::object();
  FileLink copy = link;
  const auto values = fields(copy);
  for (std::size_t i = 0; i < kMembers.size(); ++i) out[std::string(kMembers[i])] = std::move(*values[i]);
}

std::optional<FileLink> read_file_link(const json& value, bool repeated) {
  if (!value.is_object() || repeated) return std::nullopt;
  FileLink link;
  const auto values = fields(link);
  for (std::size_t i = 0; i < kMembers.size(); ++i) {
    const auto it = value.find(kMembers[i]);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    *values[i] = it->get<std::string>();
  }
  return link;
}

std::optional<LinkFile> parse_link_file(std::string_view text) {
  text::RepeatedMembers repeated;
  const auto parsed = text::parse_json(text, repeated);
  if (!parsed || !parsed->is_object() || repeated.contains("")) return std::nullopt;
  const json& doc = *parsed;
  LinkFile file;
  if (const auto v = doc.find("version"); v != doc.end() && !readable_version(*v)) return std::nullopt;
  if (const auto links = doc.find("links"); links != doc.end()) {
    if (!links->is_object()) return std::nullopt;
    for (const auto& [key, value] : links->items()) {
      auto link = read_file_link(value, repeated.contains(text::member_pointer("/links", key)));
      if (!link) return std::nullopt;
      file.links.insert_or_assign(key, std::move(*link));
    }
  }
  if (const auto paths = doc.find("paths"); paths != doc.end()) {
    if (!paths->is_object()) return std::nullopt;
    for (const auto& [key, value] : paths->items()) {
      if (!value.is_string()) return std::nullopt;
      file.paths.insert_or_assign(key, value.get<std::string>());
    }
  }
  return file;
}

std::string encode_link_file(const LinkFile& file) {
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  doc["version"] = 1;
  doc["links"] = nlohmann::ordered_json::object();
  for (const auto& [key, link] : file.links) doc["links"][key] = link;
  doc["paths"] = nlohmann::ordered_json::object();
  for (const auto& [key, path] : file.paths) doc["paths"][key] = path;
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace qf::sync
