#pragma once
// What the exit handling and the account commands use to leave every joined editing session.
#include "sync/account_link.hpp"
#include "sync/editing_sessions.hpp"
#include "sync/versions.hpp"
