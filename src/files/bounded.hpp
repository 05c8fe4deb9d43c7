#pragma once
#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <utility>

namespace qf::files {

// Runs the work on a new thread that is never joined and waits at most `limit` for its result.
// Answers nothing when the time runs out, when the work ends without a result (it threw), or
// when no thread can be started. A result that comes too late is dropped by the worker.
// The work must own everything it touches (capture by value): it may outlive the caller.
template <class Work>
auto bounded(Work work, std::chrono::milliseconds limit) -> std::optional<decltype(work())> {
  using Result = decltype(work());
  std::promise<Result> promise;
  std::future<Result> result = promise.get_future();
  try {
    // The promise lives only in the worker: should the work throw, the promise is dropped and
    // the wait below ends at once instead of running out the clock.
    std::thread([promise = std::move(promise), work = std::move(work)]() mutable {
      try {
        promise.set_value(work());
      } catch (...) {
      }
    }).detach();
  } catch (...) {
    return std::nullopt;
  }
  if (result.wait_for(limit) != std::future_status::ready) return std::nullopt;
  try {
    return result.get();
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace qf::files
