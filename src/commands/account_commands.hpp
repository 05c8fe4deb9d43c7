#pragma once
#include <expected>

#include <nlohmann/json.hpp>

#include "account/account.hpp"
#include "commands/app_handle.hpp"
#include "sync/sessions.hpp"

// The six account commands of the page. Each answers its JSON record (null for none) or rejects with
// an AccountError record.
namespace qf::commands {

using AccountAnswer = std::expected<nlohmann::ordered_json, account::AccountError>;

AccountAnswer account_status(account::Account& account);
AccountAnswer account_connect_start(AppHandle& app, account::Account& account, sync::SessionRegistry& sessions);
AccountAnswer account_connect_poll(account::Account& account);
AccountAnswer account_connect_cancel(account::Account& account);
AccountAnswer account_open_link(AppHandle& app, account::Account& account);
AccountAnswer account_sign_out(account::Account& account, sync::SessionRegistry& sessions);

}  // namespace qf::commands
