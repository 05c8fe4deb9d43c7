#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>

// The registry of long-lived shared objects: one object per type, registered once by the set-up hook
// and then lent by reference to every command that names its type.
namespace qf {

// A command asked for a state object that set-up has not registered (cannot happen after set-up).
struct MissingState : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class StateRegistry {
 public:
  StateRegistry() = default;
  StateRegistry(const StateRegistry&) = delete;
  StateRegistry& operator=(const StateRegistry&) = delete;

  // Registers the object; false (and the object dropped) when one of that type is already registered.
  template <class T>
  bool manage(std::shared_ptr<T> object) {
    std::lock_guard guard(lock_);
    return objects_.try_emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(object))).second;
  }

  template <class T>
  T* try_state() const {
    std::lock_guard guard(lock_);
    auto it = objects_.find(std::type_index(typeid(T)));
    return it == objects_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // The registered object; throws MissingState naming the parameter that asked for it.
  template <class T>
  T& state(std::string_view parameter) const {
    if (T* object = try_state<T>()) return *object;
    throw MissingState("state not managed for field `" + std::string(parameter) + "`");
  }

 private:
  mutable std::mutex lock_;
  std::map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace qf
