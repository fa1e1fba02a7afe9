#pragma once
// The options record of start_screen_recording, decoded strictly by the
// recorder's own decoder.
#include "screen_capture/recorder/types.hpp"

namespace corvane {

using recorder::decode_start_options;
using recorder::RecordingQuality;
using recorder::StartScreenRecordingOptions;

}  // namespace corvane
