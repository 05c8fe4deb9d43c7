#include "platform/worker_runtime.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "log/log.hpp"

namespace qf::platform {

struct WorkerPool::Shared {
  std::size_t max_threads;
  std::chrono::milliseconds idle_time;
  mutable std::mutex lock;
  std::condition_variable wake;
  std::deque<std::move_only_function<void()>> tasks;
  std::size_t threads = 0;
  std::size_t idle = 0;
  bool stopping = false;
};

namespace {
void worker_loop(std::shared_ptr<WorkerPool::Shared> s) {
  std::unique_lock guard(s->lock);
  for (;;) {
    if (s->tasks.empty()) {
      ++s->idle;
      bool woke = s->wake.wait_for(guard, s->idle_time, [&] { return s->stopping || !s->tasks.empty(); });
      --s->idle;
      if (!woke || (s->stopping && s->tasks.empty())) break;
    }
    if (s->stopping) break;
    auto task = std::move(s->tasks.front());
    s->tasks.pop_front();
    guard.unlock();
    try {
      task();
    } catch (...) {
      // Tasks answer their own failures; anything escaping is a bug, never a reason to lose the thread.
      log::error(log::lib_target, "a background task ended with an unexpected fault");
    }
    task = nullptr;  // release what the task held before waiting again
    guard.lock();
  }
  --s->threads;
}
}  // namespace

WorkerPool::WorkerPool(std::size_t max_threads, std::chrono::milliseconds idle_time)
    : shared_(std::make_shared<Shared>()) {
  shared_->max_threads = max_threads == 0 ? 1 : max_threads;
  shared_->idle_time = idle_time;
}

WorkerPool::~WorkerPool() {
  std::deque<std::move_only_function<void()>> dropped;
  {
    std::lock_guard guard(shared_->lock);
    shared_->stopping = true;
    dropped.swap(shared_->tasks);
  }
  shared_->wake.notify_all();
  // `dropped` is destroyed here, outside the lock: each unanswered call answers its own error.
}

bool WorkerPool::post(std::move_only_function<void()> task) {
  std::unique_lock guard(shared_->lock);
  if (shared_->stopping) return false;
  shared_->tasks.push_back(std::move(task));
  if (shared_->idle >= shared_->tasks.size() || shared_->threads >= shared_->max_threads) {
    guard.unlock();
    shared_->wake.notify_one();
    return true;
  }
  ++shared_->threads;
  guard.unlock();
  try {
    std::thread(worker_loop, shared_).detach();
  } catch (const std::system_error&) {
    guard.lock();
    --shared_->threads;
    if (shared_->threads == 0) {
      // Nothing would ever run it: take it back so the caller can answer.
      shared_->tasks.pop_back();
      return false;
    }
  }
  return true;
}

std::size_t WorkerPool::threads() const {
  std::lock_guard guard(shared_->lock);
  return shared_->threads;
}

}  // namespace qf::platform
