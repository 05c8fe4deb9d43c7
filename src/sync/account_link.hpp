#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "account/account.hpp"
#include "sync/service_account.hpp"
#include "sync/sessions.hpp"

// Draft sync's way to the account: its stored key, its forgetting of a refused key, and its transport.
// One per process, registered by the set-up hook beside the account it wraps.
namespace qf::sync {

class AccountLink final : public ServiceAccount {
 public:
  explicit AccountLink(std::shared_ptr<account::Account> account) : account_(std::move(account)) {}

  std::expected<std::optional<std::string>, account::AccountError> stored_key() override;
  void forget_refused(const std::string& key) override { account_->forget_refused(key); }
  const account::Transport& transport() override { return account_->transport(); }
  void end_requests() override { account_->end_requests(); }

 private:
  std::shared_ptr<account::Account> account_;
};

// Leaves every joined session through the account (before connecting, before signing out, at exit).
void leave_all(account::Account& account, SessionRegistry& registry, const std::string& version,
               std::chrono::milliseconds bound);

}  // namespace qf::sync
