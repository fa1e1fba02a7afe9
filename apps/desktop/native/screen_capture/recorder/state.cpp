/*
 * Looks an id up under the map's lock; the answer may be outdated once that lock is released.
 */
#include "screen_capture/recorder/state.hpp"

namespace corvane::recorder {

bool is_recording_finalizing(ScreenRecorderState& state, std::string_view id) {
  auto entries = state.finalizing->entries.lock();
  if (entries->empty()) return false;
  return entries->find(id) != entries->end();
}

}  // namespace corvane::recorder
