#include <gtest/gtest.h>

#include "screen_capture/sound_recorder/pause_gate.hpp"

namespace corvane::sound {
namespace {

TEST(PauseGate, DropsWhatWasStampedInAPauseAndClosesTheGap) {
  PauseGate gate;
  EXPECT_EQ(gate.map(5), 5u);
  gate.pause(100);
  EXPECT_EQ(gate.map(99), 99u);  // heard before the pause, came late
  EXPECT_FALSE(gate.map(100));
  EXPECT_FALSE(gate.map(10'000));
  gate.resume(300);
  EXPECT_FALSE(gate.map(299));
  EXPECT_EQ(gate.map(300), 100u);
  gate.pause(400);
  gate.pause(450);  // a second pause changes nothing
  gate.resume(1000);
  gate.resume(1100);  // nor a second resume
  EXPECT_EQ(gate.map(350), 150u);
  EXPECT_FALSE(gate.map(999));
  EXPECT_EQ(gate.map(1000), 200u);  // 200 + 600 of pauses
  EXPECT_EQ(gate.map(1500), 700u);
}

TEST(PauseGate, AClockThatSteppedBackDoesNotOverlapPauses) {
  PauseGate gate;
  gate.pause(100);
  gate.resume(200);
  gate.pause(150);  // earlier than the last resume
  gate.resume(250);
  EXPECT_EQ(gate.map(199 - 100), 99u);
  EXPECT_FALSE(gate.map(220));
  EXPECT_EQ(gate.map(250), 100u);
}

}  // namespace
}  // namespace corvane::sound
