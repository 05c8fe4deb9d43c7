#pragma once
#include <chrono>
#include <functional>

// The one way work reaches the GTK main thread: every answer, window change and dialog that another
// thread (or a signal handler still on the stack) hands to it goes through here.
namespace qf::platform {

// Runs `task` on the main thread after the current event, or once `delay` has passed. Thread-safe; the
// task is dropped unrun when the main loop never gets to it.
void post_to_main_thread(std::move_only_function<void()> task,
                         std::chrono::milliseconds delay = std::chrono::milliseconds::zero());

}  // namespace qf::platform
