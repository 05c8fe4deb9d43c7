#include "lib/exit.hpp"

#include <cstdio>

#include "account/account.hpp"
#include "sync/leave_all.hpp"

namespace qf {

void on_run_exit(StateRegistry& states) {
  auto* account = states.try_state<account::Account>();
  if (!account) {
    std::fputs("state() called before manage() for Account\n", stderr);
    return;
  }
  auto* sessions = states.try_state<sync::SessionRegistry>();
  if (!sessions) {
    std::fputs("state() called before manage() for SessionRegistry\n", stderr);
    return;
  }
  sync::leave_all(*account, *sessions, sync::app_version(), leave_sessions_bound);
  // Whatever still waits on the web service ends now rather than holding up the exit.
  account->end_requests();
}

}  // namespace qf
