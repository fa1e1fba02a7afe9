#pragma once
// Pause and resume of a live stream on its own clock: buffers stamped inside
// a pause are dropped, later ones are moved back by the paused time, so the
// recorded timeline has no gaps and its length is the time recorded.
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace corvane::sound {

class PauseGate {
 public:
  // `at`: the stream's running time when the user paused or resumed.
  void pause(std::uint64_t at) {
    std::lock_guard lock(mutex_);
    if (open_) return;
    // A clock that stepped back must not make the pauses overlap.
    open_ = gaps_.empty() ? at : std::max(at, gaps_.back().to);
  }
  void resume(std::uint64_t at) {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    if (at > *open_) gaps_.push_back({*open_, at});
    open_.reset();
  }
  bool paused() const {
    std::lock_guard lock(mutex_);
    return open_.has_value();
  }
  // How much of the stream up to `now` was recorded.
  std::uint64_t recorded(std::uint64_t now) const {
    std::lock_guard lock(mutex_);
    std::uint64_t paused = 0;
    for (const auto& g : gaps_)
      if (g.from < now) paused += std::min(now, g.to) - g.from;
    if (open_ && now > *open_) paused += now - *open_;
    return now - std::min(now, paused);
  }
  // The buffer's place on the recorded timeline; none when it falls in a pause.
  std::optional<std::uint64_t> map(std::uint64_t pts) const {
    std::lock_guard lock(mutex_);
    if (open_ && pts >= *open_) return std::nullopt;
    std::uint64_t shift = 0;
    for (const auto& g : gaps_) {
      if (pts < g.from) break;
      if (pts < g.to) return std::nullopt;
      shift += g.to - g.from;
    }
    return pts - shift;
  }

 private:
  struct Gap {
    std::uint64_t from, to;
  };
  mutable std::mutex mutex_;
  std::vector<Gap> gaps_;  // in order, apart
  std::optional<std::uint64_t> open_;
};

}  // namespace corvane::sound
