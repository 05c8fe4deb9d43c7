/*
 * Keeps this computer's account key and the list of keys owed a revocation in the desktop
 * keychain, as compact JSON under one service identifier and three user names. stored_key_json and
 * parse_stored_key turn a StoredKey into its keychain text and back, and load and save pass
 * through them; probe writes and then deletes a throwaway entry. A keychain error is passed up as
 * its text, while a missing entry reads as no key or as an empty list.
 */
#include "account/vault.hpp"

#include <nlohmann/json.hpp>

#include "config/app_identity.hpp"
#include "platform/keychain.hpp"
#include "text/json_parse.hpp"

namespace qf::account {
namespace {

constexpr const char* computer_key = "quillframe-computer-key";
constexpr const char* pending_revoke = "quillframe-pending-revoke";
constexpr const char* keychain_check = "quillframe-keychain-check";

std::string compact(const nlohmann::ordered_json& json) {
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

// An absent email is written as JSON null, which parse_stored_key reads back as none, so all three
// of "api_key", "user" and "confirmed" are always written.
std::string stored_key_json(const StoredKey& key) {
  nlohmann::ordered_json user{{"id", key.user.id}};
  if (key.user.email) user["email"] = *key.user.email;
  else user["email"] = nullptr;
  nlohmann::ordered_json json;
  json["api_key"] = key.api_key;
  json["user"] = std::move(user);
  json["confirmed"] = key.confirmed;
  return compact(json);
}

std::optional<StoredKey> parse_stored_key(std::string_view text) {
  auto parsed = text::parse_json(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto& json = *parsed;
  auto api_key = json.find("api_key");
  auto user = json.find("user");
  if (api_key == json.end() || !api_key->is_string() || user == json.end() || !user->is_object()) return std::nullopt;
  auto id = user->find("id");
  if (id == user->end() || !id->is_string()) return std::nullopt;
  StoredKey key{api_key->get<std::string>(), {id->get<std::string>(), std::nullopt}, false};
  if (auto email = user->find("email"); email != user->end() && !email->is_null()) {
    if (!email->is_string()) return std::nullopt;
    key.user.email = email->get<std::string>();
  }
  if (auto confirmed = json.find("confirmed"); confirmed != json.end()) {
    if (!confirmed->is_boolean()) return std::nullopt;
    key.confirmed = confirmed->get<bool>();
  }
  return key;
}

namespace {
platform::keychain::Entry entry_for(const char* user) {
  return {std::string(config::identifier), user};
}
}  // namespace

VaultResult<std::optional<StoredKey>> KeychainVault::load() {
  auto text = platform::keychain::read(entry_for(computer_key));
  if (!text) return std::unexpected(text.error());
  // An absent entry is no key rather than an error; an entry that is present but does not parse
  // also answers none through parse_stored_key, so callers cannot tell the two apart.
  if (!*text) return std::optional<StoredKey>();
  return parse_stored_key(**text);
}

VaultResult<void> KeychainVault::save(const StoredKey& key) {
  return platform::keychain::write(entry_for(computer_key), stored_key_json(key));
}

VaultResult<void> KeychainVault::clear() { return platform::keychain::remove(entry_for(computer_key)); }

VaultResult<void> KeychainVault::probe() {
  const auto entry = entry_for(keychain_check);
  // A failed write stops here and answers the write's error without trying the remove; after a
  // successful write, the remove's result is the answer.
  if (auto written = platform::keychain::write(entry, "check"); !written) return written;
  return platform::keychain::remove(entry);
}

VaultResult<std::vector<std::string>> KeychainVault::load_owed() {
  auto text = platform::keychain::read(entry_for(pending_revoke));
  if (!text) return std::unexpected(text.error());
  std::vector<std::string> keys;
  if (!*text) return keys;
  auto parsed = text::parse_json(**text);
  // Unreadable text or a value that is not an array reads as an empty list, and one non-string
  // item below discards the whole list rather than keeping the strings before it.
  if (!parsed || !parsed->is_array()) return keys;
  for (const auto& item : *parsed) {
    if (!item.is_string()) return std::vector<std::string>();
    keys.push_back(item.get<std::string>());
  }
  return keys;
}

VaultResult<void> KeychainVault::save_owed(const std::vector<std::string>& keys) {
  const auto entry = entry_for(pending_revoke);
  // An empty list removes the entry instead of writing "[]", so a later load_owed finds no entry
  // and answers an empty list.
  if (keys.empty()) return platform::keychain::remove(entry);
  return platform::keychain::write(entry, compact(nlohmann::ordered_json(keys)));
}

}  // namespace qf::account
