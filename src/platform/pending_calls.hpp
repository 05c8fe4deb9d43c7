#pragma once
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Calls taken but not yet answered, counted across the program's commands and the framework commands:
// past the limit a call is refused at once, so a flood cannot queue work without end.
namespace qf::platform {

class PendingCalls {
 public:
  explicit PendingCalls(std::size_t limit) : state_(std::make_shared<State>(limit)) {}

  // A slot, held until the handle and every copy of it are gone; null when the limit is reached.
  std::shared_ptr<void> take() {
    if (state_->count.fetch_add(1) >= state_->limit) {
      state_->count.fetch_sub(1);
      return nullptr;
    }
    return std::shared_ptr<void>(state_.get(), [state = state_](void*) { state->count.fetch_sub(1); });
  }
  std::size_t count() const noexcept { return state_->count.load(); }

 private:
  struct State {
    explicit State(std::size_t l) : limit(l) {}
    std::size_t limit;
    std::atomic<std::size_t> count{0};
  };
  std::shared_ptr<State> state_;
};

// The refusal of a call over the limit.
inline std::string too_many_calls(std::string_view command) {
  return "Too many commands are waiting; " + std::string(command) + " was not run.";
}

}  // namespace qf::platform
