#include "platform/main_thread.hpp"

#include <glib.h>

namespace qf::platform {

// Queues the task on GLib's default main context, as a timeout when delay is positive and as an
// idle source otherwise.
void post_to_main_thread(std::move_only_function<void()> task, std::chrono::milliseconds delay) {
  using Task = std::move_only_function<void()>;
  auto run = +[](gpointer data) -> gboolean {
    (*static_cast<Task*>(data))();
    return G_SOURCE_REMOVE;
  };
  // Destroy notify: frees the task after its one run, or unrun when the source is removed first.
  auto drop = +[](gpointer data) { delete static_cast<Task*>(data); };
  auto* pending = new Task(std::move(task));
  if (delay.count() > 0) {
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run, pending, drop);
  } else {
    g_idle_add_full(G_PRIORITY_DEFAULT, run, pending, drop);
  }
}

}  // namespace qf::platform
