#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "text/json_parse.hpp"

// The link of one local file to one draft, and the content of the file that keeps every link.
namespace qf::sync {

// Six texts, set by the page and stored and answered exactly as given.
struct FileLink {
  std::string draft_id, draft_title, user_id, base_updated_at, synced_hash, linked_at;
  bool operator==(const FileLink&) const = default;
};

// {"draftId", "draftTitle", "userId", "baseUpdatedAt", "syncedHash", "linkedAt"} in that order.
void to_json(nlohmann::ordered_json& out, const FileLink& link);

// An object holding the six members as texts (others ignored); none when one is missing or not a
// text, or when `repeated` says the object names a member twice.
std::optional<FileLink> read_file_link(const nlohmann::json& value, bool repeated);

// What "sync-links.json" holds: the link of each file and the path the page knew it by, both by link key
// (ordered by the key's bytes).
struct LinkFile {
  std::map<std::string, FileLink> links;
  std::map<std::string, std::string> paths;
};

// The file's text: none when it is not a readable links file (see the format in link_file.cpp).
std::optional<LinkFile> parse_link_file(std::string_view text);

// The file's text as written: version 1, two-space indentation, members in order, no final line break.
std::string encode_link_file(const LinkFile& file);

}  // namespace qf::sync
