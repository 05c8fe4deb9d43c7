/*
 * Implements the page's account commands on one Account, answering each outcome as a JSON record
 * or null, and each failure as the AccountError it came with. Starting a connection and signing
 * out first leave every editing session through sync::leave_all, bounded by leave_bound, before
 * the account state changes.
 */
#include "commands/account_commands.hpp"

#include "sync/leave_all.hpp"

namespace qf::commands {
namespace {

constexpr std::chrono::milliseconds leave_bound{1500};

nlohmann::ordered_json status_json(const std::optional<account::AccountStatus>& status) {
  if (!status) return nullptr;
  return nlohmann::ordered_json(*status);
}

}  // namespace

AccountAnswer account_status(account::Account& account) {
  auto status = account.status();
  if (!status) return std::unexpected(status.error());
  // A key not confirmed yet is checked in the background; the answer does not wait for it.
  if (auto key = account.stored_key(); key && *key && !(*key)->confirmed) account.confirm_in_background();
  return status_json(*status);
}

AccountAnswer account_connect_start(AppHandle& app, account::Account& account, sync::SessionRegistry& sessions) {
  sync::leave_all(account, sessions, sync::app_version(), leave_bound);
  auto code = account.start();
  if (!code) return std::unexpected(code.error());
  auto opened = account.open_pending(app.opener);
  // A failure to open the link is not an error here: opened is false both when opening failed and
  // when the opener reported it did not open, and the code is answered either way.
  code->opened = opened && *opened;
  return nlohmann::ordered_json(*code);
}

AccountAnswer account_connect_poll(account::Account& account) {
  auto outcome = account.poll();
  if (!outcome) return std::unexpected(outcome.error());
  return nlohmann::ordered_json(*outcome);
}

AccountAnswer account_connect_cancel(account::Account& account) {
  auto status = account.cancel();
  if (!status) return std::unexpected(status.error());
  return status_json(*status);
}

AccountAnswer account_open_link(AppHandle& app, account::Account& account) {
  auto opened = account.open_pending(app.opener);
  if (!opened) return std::unexpected(opened.error());
  return nullptr;
}

AccountAnswer account_sign_out(account::Account& account, sync::SessionRegistry& sessions) {
  sync::leave_all(account, sessions, sync::app_version(), leave_bound);
  auto signed_out = account.sign_out();
  if (!signed_out) return std::unexpected(signed_out.error());
  return nullptr;
}

}  // namespace qf::commands
