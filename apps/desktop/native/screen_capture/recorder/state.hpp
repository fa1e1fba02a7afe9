#pragma once
// Shared state of a native screen recording. Built once at start-up and
// shared by every recorder and recording-file command for the life of the
// process.
//
// Lock order: claims, then writing, then the mutex inside finalizing.
// Nothing takes two of them in another order.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::recorder {

// A value reachable only through a lock, so a caller cannot touch it unlocked.
// std::mutex has no poisoning: a holder that unwinds releases it, and the next
// holder sees the value as it was left.
template <class T>
class Locked {
 public:
  class Guard {
   public:
    explicit Guard(Locked& owner) : lock_(owner.mutex_), value_(&owner.value_) {}
    Guard(Locked& owner, std::unique_lock<std::mutex> lock) : lock_(std::move(lock)), value_(&owner.value_) {}
    T& operator*() { return *value_; }
    T* operator->() { return value_; }

   private:
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  Locked() = default;
  explicit Locked(T initial) : value_(std::move(initial)) {}
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  Guard lock() { return Guard(*this); }
  // Never waits; empty when another thread holds the lock.
  std::optional<Guard> try_lock() {
    std::unique_lock<std::mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) return std::nullopt;
    return Guard(*this, std::move(lock));
  }

 private:
  std::mutex mutex_;
  T value_{};
};

// Recordings whose file is still being finalised, keyed by id. The value is
// reserved for the capture engine; nothing here writes or reads it.
struct FinalizingMap {
  Locked<std::map<std::string, std::uint64_t, std::less<>>> entries;
};

// A recording file a native recorder is writing: the part up to
// whole_bytes is finished and may be read.
struct WritingFile {
  std::filesystem::path path;
  std::uint64_t whole_bytes = 0;
};

using WritingFiles = std::map<std::string, WritingFile, std::less<>>;

struct ScreenRecorderState {
  std::shared_ptr<FinalizingMap> finalizing = std::make_shared<FinalizingMap>();
  // Held by a claim of a recording file and by the deletions, so that no
  // file is claimed between a deletion's check and its removal. Not held by
  // a recorder while it writes.
  std::mutex claims;
  // Files the native sound and screen recorders are writing, by id. Their
  // entries live from the start of a recording to its stop.
  Locked<WritingFiles> writing;
};

bool is_recording_finalizing(ScreenRecorderState& state, std::string_view id);

}  // namespace corvane::recorder
