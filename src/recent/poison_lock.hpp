#pragma once
#include <exception>
#include <mutex>
#include <utility>

namespace qf::recent {

// A value behind a mutex that becomes broken for good when an operation ends abnormally (by an
// exception) while holding it. The holder then decides what a broken value means.
template <class T>
class PoisonLock {
 public:
  PoisonLock() = default;
  explicit PoisonLock(T value) : value_(std::move(value)) {}
  PoisonLock(const PoisonLock&) = delete;
  PoisonLock& operator=(const PoisonLock&) = delete;

  // Runs fn(T&) under the lock and answers true; answers false without running it when the
  // lock is broken. An exception from fn breaks the lock and goes on to the caller.
  template <class Fn>
  bool with(Fn&& fn) {
    std::lock_guard guard(mutex_);
    if (broken_) return false;
    try {
      std::forward<Fn>(fn)(value_);
    } catch (...) {
      broken_ = true;
      throw;
    }
    return true;
  }

  template <class Fn>
  bool with(Fn&& fn) const {
    std::lock_guard guard(mutex_);
    if (broken_) return false;
    try {
      std::forward<Fn>(fn)(value_);
    } catch (...) {
      broken_ = true;
      throw;
    }
    return true;
  }

  bool broken() const {
    std::lock_guard guard(mutex_);
    return broken_;
  }

 private:
  mutable std::mutex mutex_;
  mutable bool broken_ = false;
  T value_{};
};

}  // namespace qf::recent
