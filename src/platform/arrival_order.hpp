#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "platform/command_call.hpp"

// Keeps calls in the order the page sent them although their bodies are read on several threads: each
// request takes a ticket when it arrives, and a call is handed on only once every call with an earlier
// ticket has been handed on or has ended without one (its body could not be read). A small call sent
// after a large one therefore never overtakes it. One thread only (the main thread).
namespace qf::platform {

class ArrivalOrder {
 public:
  using Route = std::function<void(Call)>;
  explicit ArrivalOrder(Route route) : route_(std::move(route)) {}
  ArrivalOrder(const ArrivalOrder&) = delete;
  ArrivalOrder& operator=(const ArrivalOrder&) = delete;

  // The next ticket, in arrival order.
  std::uint64_t take() noexcept { return next_ticket_++; }

  // The call of a ticket is ready (nothing: it was answered already and has no effect to order). Hands
  // on, in ticket order, every call that is now due.
  void ready(std::uint64_t ticket, std::optional<Call> call) {
    waiting_.emplace(ticket, std::move(call));
    for (auto it = waiting_.find(next_due_); it != waiting_.end(); it = waiting_.find(next_due_)) {
      auto due = std::move(it->second);
      waiting_.erase(it);
      ++next_due_;
      if (due) route_(std::move(*due));
    }
  }

  // Calls whose body is read but that wait for an earlier one.
  std::size_t held() const noexcept { return waiting_.size(); }

 private:
  Route route_;
  std::uint64_t next_ticket_ = 0;
  std::uint64_t next_due_ = 0;
  std::map<std::uint64_t, std::optional<Call>> waiting_;
};

}  // namespace qf::platform
