#pragma once
// The pieces of shared state registered at start.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "common/events.hpp"

#include "screen_capture/recorder/files/files.hpp"
#include "screen_capture/recorder/state.hpp"
#include "screen_capture/sound_recorder/recorder.hpp"
#include "screen_capture/system_audio/system_audio.hpp"
#include "screen_capture/webm_recorder/recorder.hpp"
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

// The native WebM screen recorder, made on first use. Tests may put a fake
// pipeline factory in before that.
struct ScreenCaptureState {
  std::unique_ptr<webm::PipelineFactory> factory;
  std::optional<recorder::files::AppDataResolver> app_data;
  webm::ScreenCaptureRecorder& recorder(EventSink& events, ScreenRecorderState& state) {
    std::call_once(once_, [&] {
      if (!factory) factory = webm::make_gstreamer_factory();
      recorder::files::Env env{state, app_data.value_or(recorder::files::default_app_data()),
                               recorder::files::real_file_system()};
      recorder_ = std::make_unique<webm::ScreenCaptureRecorder>(*factory, events, webm::kStopWaitLimit, std::move(env));
    });
    return *recorder_;
  }
  // Null before first use.
  webm::ScreenCaptureRecorder* existing() { return recorder_.get(); }

 private:
  std::once_flag once_;
  std::unique_ptr<webm::ScreenCaptureRecorder> recorder_;
};

// The native sound recorder, made on first use. Tests may put a fake
// pipeline factory or another recordings folder in before that.
struct SoundCaptureState {
  std::unique_ptr<sound::SoundFactory> factory;
  std::optional<recorder::files::AppDataResolver> app_data;
  sound::SoundFactory& sources() {
    std::call_once(factory_once_, [&] {
      if (!factory) factory = sound::make_gstreamer_sound_factory();
    });
    return *factory;
  }
  sound::SoundCaptureRecorder& recorder(EventSink& events, ScreenRecorderState& state) {
    std::call_once(once_, [&] {
      recorder::files::Env env{state, app_data.value_or(recorder::files::default_app_data()),
                               recorder::files::real_file_system()};
      recorder_ = std::make_unique<sound::SoundCaptureRecorder>(sources(), events, std::move(env));
    });
    return *recorder_;
  }
  // Null before first use.
  sound::SoundCaptureRecorder* existing() { return recorder_.get(); }

 private:
  std::once_flag factory_once_, once_;
  std::unique_ptr<sound::SoundCaptureRecorder> recorder_;
};

}  // namespace corvane
