#pragma once
#include <memory>
#include <mutex>

namespace corvane {

// The running loopback stream, or none.
struct SystemAudioState {
  std::mutex mutex;
  std::shared_ptr<void> stream;
};

}  // namespace corvane
