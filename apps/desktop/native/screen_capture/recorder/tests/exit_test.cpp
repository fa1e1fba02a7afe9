#include "screen_capture/recorder/exit.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "framework/testing/eventually.hpp"
#include "screen_capture/recorder/files/tests/support.hpp"

namespace corvane::recorder {
namespace {

using testing::LogCapture;

const std::string kExitWarning =
    "[ScreenRecorder] the recording did not finalize within 30 s of exit; the fragments already written stay "
    "playable";

TEST(ExitFinaliser, RunsOnceForBothExitEventsWithoutWarning) {
  ScreenRecorderState state;
  *state.session_running.lock() = true;  // as if a session had been left running
  int waits = 0;
  std::chrono::seconds limit{0};
  ExitWait wait = [&](std::future<void>& done, std::chrono::seconds l) {
    ++waits;
    limit = l;
    return bounded_exit_wait()(done, l);
  };
  LogCapture logs;
  on_run_event_exit(state, wait);  // exit requested
  on_run_event_exit(state, wait);  // exit
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(limit, std::chrono::seconds(30));
  EXPECT_TRUE(state.exit_finalize_started.load());
  EXPECT_FALSE(*state.session_running.lock());
  EXPECT_TRUE(logs.lines().empty());
}

TEST(ExitFinaliser, WarnsWhenTheFinaliserDoesNotSignalInTime) {
  // The finaliser thread is never joined; like the program's, this state
  // lives for the rest of the process.
  auto& state = *new ScreenRecorderState;
  // A recorder command in progress holds the command lock past the wait.
  std::optional<decltype(state.session_running)::Guard> busy(state.session_running.lock());
  **busy = true;
  ExitWait timed_out = [&](std::future<void>& done, std::chrono::seconds) {
    return done.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready;
  };
  LogCapture logs;
  on_run_event_exit(state, timed_out);
  auto lines = logs.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::Warn);
  EXPECT_EQ(lines[0].target, "app_lib::screen_capture::recorder");
  EXPECT_EQ(lines[0].message, kExitWarning);

  // Once the command ends, the finaliser still gets its turn.
  busy.reset();
  EXPECT_TRUE(corvane::testing::eventually([&] { return !*state.session_running.lock(); }));
}

TEST(ExitFinaliser, ABrokenSignalCountsAsNotFinished) {
  std::promise<void> never;
  auto done = never.get_future();
  { std::promise<void> dropped = std::move(never); }
  EXPECT_FALSE(bounded_exit_wait()(done, std::chrono::seconds(1)));
}

}  // namespace
}  // namespace corvane::recorder
