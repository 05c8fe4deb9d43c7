#include "sync/account_link.hpp"

#include "sync/editing_sessions.hpp"

namespace qf::sync {

std::expected<std::optional<std::string>, account::AccountError> AccountLink::stored_key() {
  auto key = account_->stored_key();
  if (!key) return std::unexpected(std::move(key.error()));
  if (!*key) return std::optional<std::string>{};
  return std::optional<std::string>((*key)->api_key);
}

void leave_all(account::Account& account, SessionRegistry& registry, const std::string& version,
               std::chrono::milliseconds bound) {
  // Owned by the caller's shared_ptr when there is one, so that an abandoned leave keeps it alive.
  std::shared_ptr<account::Account> owned = account.weak_from_this().lock();
  if (!owned) owned = std::shared_ptr<account::Account>(&account, [](account::Account*) {});
  auto link = std::make_shared<AccountLink>(std::move(owned));
  leave_all(static_cast<ServiceAccount&>(*link), registry, version, bound);
}

}  // namespace qf::sync
