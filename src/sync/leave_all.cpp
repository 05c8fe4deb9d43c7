#include "sync/leave_all.hpp"

#include "config/app_identity.hpp"
#include "log/log.hpp"

namespace qf::sync {

std::string app_version() { return std::string(config::version); }

void leave_all(account::Account&, SessionRegistry& registry, const std::string&, std::chrono::milliseconds) {
  auto ids = registry.take_all();
  if (ids.empty()) return;
  // Joining sessions comes with draft sync; until then nothing can have been joined.
  for (const auto& id : ids)
    log::warn(log::sync_target, "session leave: draft sync is not built yet (" + id + ")");
}

}  // namespace qf::sync
