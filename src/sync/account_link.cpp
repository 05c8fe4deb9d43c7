#include "sync/account_link.hpp"

#include "log/log.hpp"
#include "platform/keychain.hpp"
#include "text/json_parse.hpp"

namespace qf::sync {
namespace {

const platform::keychain::Entry kComputerKey{"com.quillframe.writer", "quillframe-computer-key"};

}  // namespace

AccountLink::AccountLink(std::shared_ptr<account::HttpTransport> transport) : transport_(std::move(transport)) {}

std::optional<std::string> api_key_of(std::string_view stored) {
  const auto parsed = text::parse_json(stored);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const auto key = parsed->find("api_key");
  const auto user = parsed->find("user");
  if (key == parsed->end() || !key->is_string() || user == parsed->end() || !user->is_object()) return std::nullopt;
  if (const auto id = user->find("id"); id == user->end() || !id->is_string()) return std::nullopt;
  return key->get<std::string>();
}

// The key is read from the keychain entry the account keeps it in, each time: the account's own cache
// (and the connect and sign-out commands that change it) take over here once they exist.
std::expected<std::optional<std::string>, account::AccountError> AccountLink::stored_key() {
  std::lock_guard guard(lock_);
  auto stored = platform::keychain::read(kComputerKey);
  if (!stored) return std::unexpected(account::AccountError::of(account::ErrorKind::keychain, stored.error()));
  if (!*stored) return std::optional<std::string>{};
  return api_key_of(**stored);
}

void AccountLink::forget_refused(const std::string& key) {
  std::lock_guard guard(lock_);
  auto stored = platform::keychain::read(kComputerKey);
  if (!stored || !*stored || api_key_of(**stored) != key) return;
  if (!platform::keychain::remove(kComputerKey))
    log::warn(log::account_target, "could not remove a key QuillFrame no longer accepts");
}

}  // namespace qf::sync
