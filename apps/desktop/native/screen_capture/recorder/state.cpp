#include "screen_capture/recorder/state.hpp"

namespace corvane::recorder {

void set_active_recording(ScreenRecorderState& state, std::string_view id, const std::filesystem::path& path) {
  auto slot = state.active_recording.lock();
  *slot = ActiveRecording{std::string(id), path};
}

bool is_recording_finalizing(ScreenRecorderState& state, std::string_view id) {
  auto entries = state.finalizing->entries.lock();
  if (entries->empty()) return false;
  return entries->find(id) != entries->end();
}

ActiveRecordingGuard::~ActiveRecordingGuard() {
  if (!armed_) return;
  auto slot = state_->active_recording.lock();
  slot->reset();
}

}  // namespace corvane::recorder
