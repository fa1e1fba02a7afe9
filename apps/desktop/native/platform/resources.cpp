/*
 * Hands out numbers for shared objects and checks the caller's window label whenever a number is
 * used. One mutex guards the table, and ids count upwards, so a closed id is not handed out again.
 */
#include "platform/resources.hpp"

namespace corvane::platform {

std::uint64_t Resources::add(std::string owner, std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  std::uint64_t rid = next_++;
  entries_.emplace(rid, Entry{std::move(owner), std::move(resource)});
  return rid;
}

std::shared_ptr<Resource> Resources::get(std::string_view caller, std::uint64_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(rid);
  if (it == entries_.end()) return nullptr;
  // A handle of another window looks the same to the caller as an unknown one.
  if (!it->second.owner.empty() && it->second.owner != caller) return nullptr;
  return it->second.resource;
}

Result<void> Resources::close(std::string_view caller, std::uint64_t rid) {
  std::shared_ptr<Resource> r;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(rid);
    if (it == entries_.end() || (!it->second.owner.empty() && it->second.owner != caller))
      return fail("no resource with id " + std::to_string(rid));
    r = it->second.resource;
    // Removed before close() runs, so a second close of the same id fails even if the first one
    // reported an error. The local pointer keeps the object alive.
    if (r->removed_on_close()) entries_.erase(it);
  }
  // Runs outside the lock, so a slow close does not hold up other handles.
  return r->close();
}

void Resources::drop_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.owner == label) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace corvane::platform
