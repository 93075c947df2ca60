#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace velkin {

// One shared object per type, registered once at start-up, found by type from any thread.
class StateRegistry {
 public:
  // False (and nothing replaced) when the type is already registered.
  template <class T>
  bool manage(std::shared_ptr<T> value, std::string name = {}) {
    std::unique_lock lock(mutex_);
    auto [it, inserted] = objects_.emplace(std::type_index(typeid(T)), std::static_pointer_cast<void>(std::move(value)));
    (void)it;
    if (inserted) order_.push_back(name.empty() ? typeid(T).name() : std::move(name));
    return inserted;
  }

  template <class T>
  std::shared_ptr<T> get() const {
    std::shared_lock lock(mutex_);
    auto it = objects_.find(std::type_index(typeid(T)));
    if (it == objects_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

  template <class T>
  bool has() const {
    return get<T>() != nullptr;
  }

  // Names in registration order (tests check the start-up order).
  std::vector<std::string> registration_order() const {
    std::shared_lock lock(mutex_);
    return order_;
  }

 private:
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
  std::vector<std::string> order_;
};

}  // namespace velkin
