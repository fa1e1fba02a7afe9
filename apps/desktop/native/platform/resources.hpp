#pragma once
// Handles the pages hold by number ("rid"): store handles, shared by every
// window, and files being written, which belong to the window that opened
// them and are committed when it closes them.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace corvane::platform {

class Resource {
 public:
  virtual ~Resource() = default;
  // What "close" does: a file is committed; a store stays open for the run.
  virtual Result<void> close() = 0;
  virtual bool removed_on_close() const { return true; }
};

class Resources {
 public:
  // `owner` is the window label, or empty for a handle every window may use.
  std::uint64_t add(std::string owner, std::shared_ptr<Resource> resource);
  // Null when the rid is unknown or belongs to another window.
  std::shared_ptr<Resource> get(std::string_view caller, std::uint64_t rid) const;
  template <class T>
  std::shared_ptr<T> get_as(std::string_view caller, std::uint64_t rid) const {
    return std::dynamic_pointer_cast<T>(get(caller, rid));
  }
  Result<void> close(std::string_view caller, std::uint64_t rid);
  // The window is gone: its handles are dropped without closing.
  void drop_window(std::string_view label);

 private:
  struct Entry {
    std::string owner;
    std::shared_ptr<Resource> resource;
  };
  mutable std::mutex mutex_;
  std::map<std::uint64_t, Entry> entries_;
  std::uint64_t next_ = 1;
};

}  // namespace corvane::platform
