#pragma once
#include <mutex>
#include <set>
#include <string>
#include <vector>

// The draft ids whose editing session this process has joined (a check-in answered with a session),
// until the page leaves it or every session is left at once (exit, connecting, signing out).
namespace qf::sync {

class SessionRegistry {
 public:
  void joined(const std::string& id) {
    std::lock_guard guard(lock_);
    ids_.insert(id);
  }
  void left(const std::string& id) {
    std::lock_guard guard(lock_);
    ids_.erase(id);
  }
  // Empties the set and returns its ids in ascending order.
  std::vector<std::string> take_all() {
    std::lock_guard guard(lock_);
    std::vector<std::string> all(ids_.begin(), ids_.end());
    ids_.clear();
    return all;
  }

 private:
  std::mutex lock_;
  std::set<std::string> ids_;
};

}  // namespace qf::sync
