#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

// Threads that run command work off the GTK main thread.
//
// A WorkerPool starts threads on demand up to a limit, reuses idle ones and lets a thread end after it
// has idled for a while, so a burst of calls leaves no threads behind. With a limit of one it is a serial
// queue: tasks run one after another in the order they were posted.
//
// Threads never outlive their work by more than the idle time, and never keep the pool object alive:
// destroying the pool stops new work and lets busy threads finish on their own (a worker may be waiting
// for a dialog the writer never answers; nothing joins it).
namespace qf::platform {

class WorkerPool {
 public:
  WorkerPool(std::size_t max_threads, std::chrono::milliseconds idle_time);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues the task; false when the pool is stopped or thread creation failed with nothing to run it.
  bool post(std::move_only_function<void()> task);

  std::size_t threads() const;  // threads alive now (busy or idle)

  struct Shared;  // held by the threads too

 private:
  std::shared_ptr<Shared> shared_;
};

// The command runtime: one serial thread for the short commands, a pool for the others, and a small pool
// of their own for the commands that wait on a dialog: each dialog blocks only its own worker, and dialogs
// beyond that pool wait their turn instead of taking the workers every other command needs.
struct WorkerRuntime {
  WorkerPool serial{1, std::chrono::seconds(30)};
  WorkerPool workers{64, std::chrono::seconds(10)};
  WorkerPool dialogs{8, std::chrono::seconds(10)};
};

}  // namespace qf::platform
