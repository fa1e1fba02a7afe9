#pragma once
// Shared state of a native screen recording. Built once at start-up and
// shared by every recorder and recording-file command for the life of the
// process.
//
// Lock order: session_running, then active_recording, then writing, then the
// mutex inside finalizing. Nothing takes two of them in another order.
#include <atomic>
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

struct ActiveRecording {
  std::string id;
  std::filesystem::path path;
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

struct ScreenRecorderState {
  std::shared_ptr<FinalizingMap> finalizing = std::make_shared<FinalizingMap>();
  // Preview frames sent and not yet acknowledged.
  std::shared_ptr<std::atomic<std::uint64_t>> preview_in_flight = std::make_shared<std::atomic<std::uint64_t>>(0);
  // The recording whose file is being written. Holds a value only inside a
  // start call, while that call holds session_running.
  Locked<std::optional<ActiveRecording>> active_recording;
  // Files the native sound and screen recorders are writing, by id. Their
  // entries live from the start of a recording to its stop.
  Locked<std::map<std::string, WritingFile, std::less<>>> writing;
  // The recorder's command lock; the flag is true while a capture session runs.
  Locked<bool> session_running{false};
  // Set once by the exit finaliser.
  std::atomic<bool> exit_finalize_started{false};
};

void set_active_recording(ScreenRecorderState& state, std::string_view id, const std::filesystem::path& path);
bool is_recording_finalizing(ScreenRecorderState& state, std::string_view id);

// Empties active_recording when it goes out of scope still armed, on every
// path out of a start call.
class ActiveRecordingGuard {
 public:
  explicit ActiveRecordingGuard(ScreenRecorderState& state) : state_(&state) {}
  ActiveRecordingGuard(const ActiveRecordingGuard&) = delete;
  ActiveRecordingGuard& operator=(const ActiveRecordingGuard&) = delete;
  ~ActiveRecordingGuard();
  // A recording that keeps running after its start call disarms the guard.
  void disarm() { armed_ = false; }

 private:
  ScreenRecorderState* state_;
  bool armed_ = true;
};

}  // namespace corvane::recorder
