#pragma once
// The four pieces of shared state registered at start.
#include <atomic>

#include "screen_capture/recorder/state.hpp"
#include "screen_capture/system_audio/system_audio.hpp"
#include "updater/commands.hpp"

namespace corvane {

using recorder::ScreenRecorderState;
using system_audio::SystemAudioState;
using updater::PendingUpdate;

// Whether a recording runs; set by the page of `main`, read before an
// update is installed.
struct RecordingActivity {
  std::atomic<bool> active{false};
};

}  // namespace corvane
