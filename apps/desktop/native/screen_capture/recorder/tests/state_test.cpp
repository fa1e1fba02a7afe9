/*
 * Exercises the shared recorder state: a fresh one has no files being written and no id
 * finalizing, and ids are compared whole and case-sensitively.
 */
#include "screen_capture/recorder/state.hpp"

#include <stdexcept>

#include <gtest/gtest.h>

namespace corvane::recorder {
namespace {

TEST(RecorderState, StartsAtRest) {
  ScreenRecorderState state;
  EXPECT_TRUE(state.writing.lock()->empty());
  for (const char* id : {"", "a", "rec-1"}) EXPECT_FALSE(is_recording_finalizing(state, id)) << id;
}

TEST(RecorderState, FinalizingMatchesWholeIdsOnly) {
  ScreenRecorderState state;
  state.finalizing->entries.lock()->emplace("rec-1", 0);
  EXPECT_TRUE(is_recording_finalizing(state, "rec-1"));
  EXPECT_FALSE(is_recording_finalizing(state, "rec-"));
  EXPECT_FALSE(is_recording_finalizing(state, "REC-1"));
}

TEST(RecorderState, AHolderThatFailsLeavesTheValueReadable) {
  ScreenRecorderState state;
  try {
    auto writing = state.writing.lock();
    writing->emplace("r", WritingFile{"/x/r.webm", 7});
    throw std::runtime_error("holder failed");
  } catch (const std::runtime_error&) {
  }
  // Unwinding destroyed the first guard, so this second lock succeeds. Nothing is rolled back: the
  // entry put in before the throw is still there.
  auto writing = state.writing.lock();
  ASSERT_EQ(writing->count("r"), 1u);
  EXPECT_EQ(writing->at("r").whole_bytes, 7u);
}

}  // namespace
}  // namespace corvane::recorder
