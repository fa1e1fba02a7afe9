/*
 * Covers how the application comes up and goes down: which switches each build obeys, what is
 * registered at start, how the main window looks, and what a second launch does. Tests that need a
 * live window put their checks in host_->on_running, which the fake host calls once app.run has
 * started the loop. Each of them closes main at the end of its checks, and that is what lets
 * app.run return.
 */
#include <gtest/gtest.h>

#include "app/commands.hpp"
#include "app/run.hpp"
#include "app/tests/fixture.hpp"
#include "framework/deep_link.hpp"

namespace corvane {
namespace {
using testing::AppFixture;

class RunTest : public AppFixture {};

TEST(HostSwitchesTest, AutomationOnlyInTheTestBuildAndMockDevicesOnlyWithIt) {
  // The mock devices count only together with automation. Asked for alone, the switch is reported
  // as ignored, in whichever order the switches stand.
  struct Case {
    std::vector<std::string> args;
    bool automation, mock, ignored;
  };
  // As the test build reads them.
  const std::vector<Case> cases = {
      {{"/bin/corvane"}, false, false, false},
      {{"/bin/corvane", "--automation"}, true, false, false},
      {{"/bin/corvane", "--mock-capture-devices"}, false, false, true},
      {{"/bin/corvane", "--mock-capture-devices", "--automation"}, true, true, false},
      {{"/bin/corvane", "--automation", "--mock-capture-devices"}, true, true, false},
      // The program's own name is not a switch.
      {{"--mock-capture-devices", "--automation"}, true, false, false},
      {{"/bin/corvane", "--mock-capture-devices=1", "--automation"}, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto test = read_host_switches(c.args, Build::Test);
    EXPECT_EQ(test.automation, c.automation);
    EXPECT_FALSE(test.automation_ignored);
    EXPECT_EQ(test.mock_capture_devices, c.mock);
    EXPECT_EQ(test.mock_capture_devices_ignored, c.ignored);
    // The program users run takes neither; it says so when asked.
    const auto shipped = read_host_switches(c.args, Build::Shipped);
    EXPECT_FALSE(shipped.automation);
    EXPECT_FALSE(shipped.mock_capture_devices);
    // Asking for automation is the same as getting it in the test build, so that column also says
    // when the shipped build must report it as ignored.
    EXPECT_EQ(shipped.automation_ignored, c.automation);
    // Either column means that the switch was given at all. With "--mock-capture-devices" alone it
    // is false || true, with both switches true || false, and the shipped build reports it ignored
    // both times.
    EXPECT_EQ(shipped.mock_capture_devices_ignored, c.mock || c.ignored);
  }
}

TEST(HostSwitchesTest, OnlyTheTestBuildsWebViewsAreDriven) {
  const auto context = config::build_app_context({});
  for (Build build : {Build::Shipped, Build::Test}) {
    // Both switches are given each time, so the build alone decides the result.
    const auto c = make_context(context, {"/bin/corvane", "--automation", "--mock-capture-devices"}, "/", build);
    EXPECT_EQ(c.host.automation, build == Build::Test);
    EXPECT_EQ(c.host.mock_capture_devices, build == Build::Test);
  }
}

TEST_F(RunTest, ConfigurationIsBuiltOnItsOwnThread) {
  assets::AssetTable table;
  // The 7 is there only to be found again in the finished context, which shows that this table was
  // handed through the thread.
  table.key = 7;
  auto context = build_context_on_thread(table);
  ASSERT_TRUE(context.ok());
  EXPECT_EQ(context->config.identity.identifier, "com.corvane.desktop");
  EXPECT_EQ(context->assets.key, 7u);
}

TEST_F(RunTest, StartsWithTheSixStatesAndAnUndecoratedMainWindow) {
  auto& app = start();
  // Together with the six lookups below, the count shows that nothing else is registered. A new
  // piece of state has to raise it.
  EXPECT_EQ(app.state_registry().size(), 6u);
  EXPECT_NE(app.try_state<ScreenCaptureState>(), nullptr);
  EXPECT_NE(app.try_state<SoundCaptureState>(), nullptr);
  EXPECT_NE(app.try_state<SystemAudioState>(), nullptr);
  EXPECT_NE(app.try_state<ScreenRecorderState>(), nullptr);
  EXPECT_NE(app.try_state<PendingUpdate>(), nullptr);
  EXPECT_NE(app.try_state<RecordingActivity>(), nullptr);
  // The window is looked at from inside the loop, since start() alone does not open it.
  host_->on_running = [&](fw::testing::FakeHost& host) {
    auto* main = host.fake("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(host.windows().size(), 1u);
    EXPECT_EQ(main->settings().width, 1280);
    EXPECT_EQ(main->settings().height, 800);
    EXPECT_EQ(main->title(), "Corvane");
    EXPECT_TRUE(main->settings().decorations);  // created decorated ...
    EXPECT_FALSE(main->is_decorated());         // ... and the setup hook removed them
    EXPECT_EQ(main->page_url(), "cvapp://localhost/");
    // Closing the only window ends the loop; without this, run would not come back.
    main->close();
  };
  EXPECT_EQ(app.run(&on_run_event), 0);
}

TEST_F(RunTest, BothExitEventsReachTheRunHandler) {
  auto& app = start();
  std::vector<fw::RunEvent::Kind> seen;
  host_->on_running = [&](fw::testing::FakeHost& host) { host.fake("main")->close(); };
  // Wraps the real handler rather than replacing it, so the application still reacts to each event
  // while the kinds are noted.
  int code = app.run([&](fw::AppHandle& a, const fw::RunEvent& e) {
    seen.push_back(e.kind);
    on_run_event(a, e);
  });
  EXPECT_EQ(code, 0);
  using K = fw::RunEvent::Kind;
  // Other kinds of event may come in between, so only the two exit kinds are kept and their order
  // compared.
  std::vector<K> exits;
  for (auto k : seen)
    if (k == K::ExitRequested || k == K::Exit) exits.push_back(k);
  EXPECT_EQ(exits, (std::vector<K>{K::ExitRequested, K::Exit}));
}

TEST_F(RunTest, SecondLaunchChangesTheCurrentLinkAndFocusesMain) {
  auto& app = start({"corvane"});
  // The cast is unchecked and relies on the plugin of this name being a DeepLinkPlugin. A null
  // pointer stays null through it, so the assertion below still works.
  auto* deep_link = static_cast<fw::DeepLinkPlugin*>(app.plugin("deep-link"));
  ASSERT_NE(deep_link, nullptr);
  host_->on_running = [&](fw::testing::FakeHost& host) {
    auto* main = host.fake("main");
    EXPECT_FALSE(deep_link->current());
    // The first argument is the program itself; the link has to be the only one after it.
    on_second_instance(app, {"/usr/bin/corvane", "corvane://session/abc"}, "/tmp");
    EXPECT_EQ(deep_link->current(), "corvane://session/abc");
    EXPECT_EQ(main->focus_requests, 1);

    // No argument, or two: nothing announced, focus still asked for.
    on_second_instance(app, {"/usr/bin/corvane"}, "/tmp");
    on_second_instance(app, {"/usr/bin/corvane", "corvane://session/x", "corvane://session/y"}, "/tmp");
    EXPECT_EQ(deep_link->current(), "corvane://session/abc");
    // One request from the first launch and one from each of the two without a usable link.
    EXPECT_EQ(main->focus_requests, 3);

    // A minimised main window stays minimised.
    main->minimize();
    // The link still changes although the window is left minimised and unfocused.
    on_second_instance(app, {"/usr/bin/corvane", "corvane://session/def"}, "/tmp");
    EXPECT_TRUE(main->is_minimized());
    EXPECT_FALSE(main->is_focused());
    EXPECT_EQ(deep_link->current(), "corvane://session/def");
    main->close();
  };
  app.run(&on_run_event);
}

TEST_F(RunTest, TheStartingLinkIsTheCurrentLink) {
  auto& app = start({"corvane", "corvane://auth/magic?token=t"});
  // Asked without running the loop: the link from the command line is already known once the
  // application is built, and it is answered as a list.
  auto answer = call("plugin:deep-link|get_current", nlohmann::ordered_json::object());
  EXPECT_EQ(answer.value(), nlohmann::ordered_json::array({"corvane://auth/magic?token=t"}));
  (void)app;
}

}  // namespace
}  // namespace corvane
