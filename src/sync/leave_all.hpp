#pragma once
#include <chrono>
#include <string>

#include "account/account.hpp"
#include "sync/sessions.hpp"

namespace qf::sync {

// The application version sent to the web service: always "0.2.6".
std::string app_version();

// Leaves every joined draft editing session within the bound; the registry is empty afterwards.
// Returns at once when nothing was joined. Never fails; logs its own failures.
void leave_all(account::Account& account, SessionRegistry& registry, const std::string& version,
               std::chrono::milliseconds bound);

}  // namespace qf::sync
