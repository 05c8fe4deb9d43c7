#pragma once
#include <chrono>
#include <string>
#include <string_view>

#include "sync/drafts.hpp"
#include "sync/service_account.hpp"
#include "sync/sessions.hpp"

// Draft editing sessions on the web service: checking in (the lock and who else has the draft open),
// leaving, and leaving every joined session within a bound when this computer stops being the one that
// edits (exit, connecting, signing out).
namespace qf::sync {

// The SessionState, or null when the service offers no session for the draft (presence is off).
SyncResult check_in(ServiceAccount& account, SessionRegistry& registry, std::string_view version,
                    const std::string& id, bool wants_edit, bool take_over);
// Null once left; the registry forgets the id first, whatever happens next.
SyncResult leave(ServiceAccount& account, SessionRegistry& registry, std::string_view version, const std::string& id);

// Leaves every joined session, one after the other in id order, all within `bound`; the registry is
// empty afterwards. Returns at once when nothing was joined. Never fails: failures are logged. Past the
// bound the request in flight is abandoned (an account owned by a shared_ptr is kept alive until it ends).
void leave_all(ServiceAccount& account, SessionRegistry& registry, const std::string& version,
               std::chrono::milliseconds bound);

// The bound of every leave_all: at exit, before connecting and before signing out.
inline constexpr std::chrono::milliseconds leave_sessions_bound{1500};

}  // namespace qf::sync
