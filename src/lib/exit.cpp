#include "lib/exit.hpp"

#include <cstdio>

#include "sync/account_link.hpp"
#include "sync/leave_all.hpp"

namespace qf {

void on_run_exit(StateRegistry& states) {
  auto* account = states.try_state<sync::AccountLink>();
  if (!account) {
    std::fputs("state() called before manage() for AccountLink\n", stderr);
    return;
  }
  auto* sessions = states.try_state<sync::SessionRegistry>();
  if (!sessions) {
    std::fputs("state() called before manage() for SessionRegistry\n", stderr);
    return;
  }
  sync::leave_all(*account, *sessions, sync::app_version(), leave_sessions_bound);
  // A leave abandoned past the bound, or any other request still waiting, ends now rather than with the
  // process.
  account->end_requests();
}

}  // namespace qf
