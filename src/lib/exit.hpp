#pragma once
#include <chrono>

#include "commands/state.hpp"

// What runs when the run loop reports its exit: every joined draft editing session is left, within
// 1.5 s, before the process ends.
namespace qf {

inline constexpr std::chrono::milliseconds leave_sessions_bound{1500};

void on_run_exit(StateRegistry& states);

}  // namespace qf
