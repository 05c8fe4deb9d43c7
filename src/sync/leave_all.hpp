#pragma once
#include <chrono>
#include <string>

#include "account/account.hpp"
#include "sync/sessions.hpp"

namespace qf::sync {

// The application version sent to the web service: the version of the configuration.
std::string app_version();

// Leaves every joined draft editing session within the bound; the registry is empty afterwards.
// Returns at once when nothing was joined. Never fails; logs its own failures.
// Least form: draft sync is not built yet, so no session can have been joined and no request is sent.
void leave_all(account::Account& account, SessionRegistry& registry, const std::string& version,
               std::chrono::milliseconds bound);

}  // namespace qf::sync
