/*
 * Reads, stores and clears one secret through libsecret's synchronous password calls, each keyed
 * by an Entry's service and username attributes through one shared schema. GErrors become one-line
 * texts through take_error.
 */
#include "platform/keychain.hpp"

#include <libsecret/secret.h>

namespace qf::platform::keychain {
namespace {

// Entries are matched by their two attributes alone, whatever schema name wrote them.
const SecretSchema* schema() {
  // Built once. Because of SECRET_SCHEMA_DONT_MATCH_NAME, lookups match on the two attributes
  // alone.
  static const SecretSchema s = {
      "com.quillframe.writer.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"username", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// Takes ownership of the GError and frees it; newlines become spaces so the text stays one line.
std::string take_error(GError* error) {
  std::string text = error && error->message ? error->message : "the keychain failed without saying why";
  if (error) g_error_free(error);
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

}  // namespace

std::expected<std::optional<std::string>, std::string> read(const Entry& entry) {
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", entry.service.c_str(),
                                              "username", entry.user.c_str(), nullptr);
  if (error) return std::unexpected(take_error(error));
  // No error and no secret means no such entry: success with an empty optional.
  if (!secret) return std::optional<std::string>();
  std::optional<std::string> value{std::string(secret)};
  // The value has already been copied, so libsecret's own buffer can be released with its own free
  // call.
  secret_password_free(secret);
  return value;
}

std::expected<void, std::string> write(const Entry& entry, std::string_view secret) {
  GError* error = nullptr;
  // The label keyrings show for the item: user "a" and service "b" give "a@b".
  const std::string label = entry.user + "@" + entry.service;
  const std::string text(secret);
  gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(),
                                               nullptr, &error, "service", entry.service.c_str(), "username",
                                               entry.user.c_str(), nullptr);
  // A null error with a false result still fails; take_error then supplies its generic text.
  if (error || !stored) return std::unexpected(take_error(error));
  return {};
}

std::expected<void, std::string> remove(const Entry& entry) {
  GError* error = nullptr;
  secret_password_clear_sync(schema(), nullptr, &error, "service", entry.service.c_str(), "username",
                             entry.user.c_str(), nullptr);
  // Only an error fails, so clearing an entry that does not exist succeeds.
  if (error) return std::unexpected(take_error(error));
  return {};
}

}  // namespace qf::platform::keychain
