#include "screen_capture/recorder/state.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

namespace corvane::recorder {
namespace {

TEST(RecorderState, StartsAtRest) {
  ScreenRecorderState state;
  EXPECT_FALSE(state.active_recording.lock()->has_value());
  EXPECT_FALSE(*state.session_running.lock());
  EXPECT_FALSE(state.exit_finalize_started.load());
  EXPECT_EQ(state.preview_in_flight->load(), 0u);
  for (const char* id : {"", "a", "rec-1"}) EXPECT_FALSE(is_recording_finalizing(state, id)) << id;
}

TEST(RecorderState, FinalizingMatchesWholeIdsOnly) {
  ScreenRecorderState state;
  state.finalizing->entries.lock()->emplace("rec-1", 0);
  EXPECT_TRUE(is_recording_finalizing(state, "rec-1"));
  EXPECT_FALSE(is_recording_finalizing(state, "rec-"));
  EXPECT_FALSE(is_recording_finalizing(state, "REC-1"));
}

TEST(RecorderState, AHolderThatFailsLeavesTheSlotReadable) {
  ScreenRecorderState state;
  try {
    auto slot = state.active_recording.lock();
    *slot = ActiveRecording{"r", "/x/r.mov"};
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  auto slot = state.active_recording.lock();
  ASSERT_TRUE(slot->has_value());
  EXPECT_EQ((*slot)->id, "r");
}

TEST(ActiveRecordingGuardTest, EmptiesTheSlotUnlessDisarmed) {
  ScreenRecorderState state;
  {
    set_active_recording(state, "a", "/x/a.mov");
    set_active_recording(state, "b", "/x/b.mov");  // replaces
    EXPECT_EQ((*state.active_recording.lock())->id, "b");
    ActiveRecordingGuard guard(state);
  }
  EXPECT_FALSE(state.active_recording.lock()->has_value());
  try {
    set_active_recording(state, "c", "/x/c.mov");
    ActiveRecordingGuard guard(state);
    throw std::runtime_error("unwinding");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(state.active_recording.lock()->has_value());
  {
    set_active_recording(state, "d", "/x/d.mov");
    ActiveRecordingGuard guard(state);
    guard.disarm();
  }
  EXPECT_TRUE(state.active_recording.lock()->has_value());
}

}  // namespace
}  // namespace corvane::recorder
