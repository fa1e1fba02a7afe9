#pragma once
// Shared state registered by type: one value per type for the life of the
// application, handed to commands by type.
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "common/result.hpp"

namespace corvane::fw {

class StateRegistry {
 public:
  // Fails, naming the type, when a value of this type is already there.
  template <class T, class... A>
  Result<void> manage(A&&... a) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)));
    if (!inserted) return fail(std::string("state of type ") + typeid(T).name() + " is already managed");
    it->second = std::make_shared<T>(std::forward<A>(a)...);
    return {};
  }

  // Null when no value of this type is registered.
  template <class T>
  T* try_get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // The registered value; a missing one is a programming error that stops
  // the process with a report naming the type.
  template <class T>
  T& get() const {
    if (T* value = try_get<T>()) return *value;
    missing(typeid(T).name());
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return values_.size();
  }

 private:
  [[noreturn]] static void missing(const char* type);
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace corvane::fw
