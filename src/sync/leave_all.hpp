#pragma once
// What the exit handling and the account commands use to leave every joined editing session.
#include "sync/editing_sessions.hpp"
#include "sync/versions.hpp"
