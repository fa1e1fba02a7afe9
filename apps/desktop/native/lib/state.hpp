#pragma once
// The four pieces of shared state registered at start.
#include <atomic>

#include "lib/pending/recorder.hpp"
#include "lib/pending/system_audio.hpp"
#include "lib/pending/updater.hpp"

namespace corvane {

// Whether a recording runs; set by the page of `main`, read before an
// update is installed.
struct RecordingActivity {
  std::atomic<bool> active{false};
};

}  // namespace corvane
