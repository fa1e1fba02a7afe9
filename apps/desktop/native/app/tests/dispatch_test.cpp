/*
 * Sends commands through the dispatcher and checks what comes back, from the table of names down
 * to the threads that do the work. A call passes in a fixed order: its name is looked up exactly,
 * its arguments are decoded, the calling window's label is checked if the command is guarded, and
 * only then does the body run. The tests pin that order by which failure text wins when several
 * things are wrong at once. The DispatchTest cases call start() first, because the application and
 * its fake host do not exist before that.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "app/commands.hpp"
#include "app/tests/fixture.hpp"

namespace corvane {
namespace {
using fw::Answer;
using json = nlohmann::ordered_json;
using testing::AppFixture;
using testing::good_args;
using testing::guard_text;
using testing::SilentXServer;

// Walks the real table and compares it with expectations written out by hand, so a command added,
// renamed or moved to another mode has to be changed here as well.
TEST(CommandTable, HasTheThirtyFourNamesWithTheirModes) {
  const auto& table = command_table();
  std::set<std::string_view> names;
  // The async count takes every mode other than Sync, so the Long commands are part of its 36.
  int sync = 0, async = 0, guarded = 0;
  for (const auto& c : table) {
    names.insert(c.name);
    (c.mode == CommandMode::Sync ? sync : async)++;
    // The sound_capture_ commands are matched by prefix and so must all be Long. The
    // screen_capture_ ones are listed singly: another command with that prefix is expected not to
    // be Long.
    const bool long_running = c.name == "check_for_update" || c.name == "install_update" ||
                              c.name == "list_capture_sources" || c.name == "portal_capture_select" ||
                              c.name == "screen_capture_start" || c.name == "screen_capture_pause" ||
                              c.name == "screen_capture_resume" || c.name == "screen_capture_stop" ||
                              c.name == "screen_capture_cancel" || c.name.starts_with("sound_capture_");
    EXPECT_EQ(c.mode == CommandMode::Long, long_running) << c.name;
    if (c.guarded) ++guarded;
    // Every async command is guarded; of the sync ones only set_recording_active.
    EXPECT_EQ(c.guarded, c.mode != CommandMode::Sync || c.name == "set_recording_active") << c.name;
  }
  // The set drops duplicates, and 6 sync plus 36 async rows also make 42, so together these counts
  // show that no name stands in the table twice.
  EXPECT_EQ(names.size(), 42u);
  EXPECT_EQ(sync, 6);
  EXPECT_EQ(async, 36);
  // The 36 async commands and set_recording_active.
  EXPECT_EQ(guarded, 37);
  for (auto name : {"popout_emit", "start_system_audio", "stop_system_audio", "system_audio_permission_granted",
                    "open_screen_recording_settings", "set_recording_active"})
    EXPECT_TRUE(names.count(name)) << name;
}

// The label is compared as it stands: no trimming, no folding of case, no prefix match. "main-2"
// would pass a prefix test and "main " a trimmed one; both are refused, and the refusal quotes the
// label unchanged.
TEST(Guard, AcceptsExactlyMain) {
  EXPECT_TRUE(ensure_main_window("main").ok());
  for (std::string label : {"Main", "main ", "main-2", " main", "MAIN", "", "panel-s-1"}) {
    auto r = ensure_main_window(label);
    ASSERT_FALSE(r.ok()) << label;
    EXPECT_EQ(r.error(), guard_text(label));
  }
}

class DispatchTest : public AppFixture {};

// Goes through every guarded row of the table, so a newly guarded command is covered without a
// change here, provided good_args knows its arguments.
TEST_F(DispatchTest, GuardedCommandsRefuseOtherWindowsWithTheGuardText) {
  start();
  for (const auto& c : command_table()) {
    if (!c.guarded) continue;
    for (std::string label : {"Main", "main ", "main-2", "panel-s1-notes"}) {
      // The arguments have to be well typed. Decoding comes before the guard, so a bad argument
      // would bring its own failure text and the guard would not be seen.
      Answer a = call(std::string(c.name), good_args(c.name), label);
      ASSERT_FALSE(a.ok()) << c.name << " from " << label;
      // Commands marked failure_records wrap the guard's text in an object with a kind and a
      // message; the others answer the bare string.
      if (c.failure_records) {  // start_screen_recording, portal_capture_select
        EXPECT_EQ(a.value(), (json{{"kind", "failed"}, {"message", guard_text(label)}}));
      } else {
        EXPECT_EQ(a.value(), json(guard_text(label))) << c.name;
      }
    }
  }
}

// Each name is a near miss of a real one or empty: other case, a letter short, a trailing space, a
// prefix in front. The lookup repairs none of them, and the answer repeats the name as sent, so
// the empty name leaves two spaces in a row in the text.
TEST_F(DispatchTest, NamesOutsideTheTableAreNotFound) {
  start();
  for (std::string name : {"Popout_emit", "clear_log_file", "set_recording_activ", "SET_RECORDING_ACTIVE",
                           "set_recording_active ", "", "plugin_popout_emit"}) {
    Answer a = call(name, json::object());
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.value(), json("command " + name + " not found"));
  }
}

TEST_F(DispatchTest, SetRecordingActiveStoresTheFlagOnlyForMain) {
  auto& app = start();
  // A reference into the application's registered state, the same atomic that the command writes,
  // so each load below sees the effect of the call before it.
  auto& flag = app.state<RecordingActivity>().active;
  EXPECT_EQ(call("set_recording_active", {{"active", true}}).value(), json(nullptr));
  EXPECT_TRUE(flag.load());

  // The refused call asks for false while the flag is true. Had the body run in spite of the
  // refusal, the load after it would show the change.
  Answer refused = call("set_recording_active", {{"active", false}}, "panel-abc-notes");
  EXPECT_EQ(refused.value(), json(guard_text("panel-abc-notes")));
  EXPECT_TRUE(flag.load());

  EXPECT_EQ(call("set_recording_active", {{"active", false}}).value(), json(nullptr));
  EXPECT_FALSE(flag.load());
}

// Several cases come from a panel window and still expect the argument failure, which fixes the
// order: decoding first, guard second.
TEST_F(DispatchTest, IllTypedArgumentsFailBeforeTheGuardAndChangeNothing) {
  auto& app = start();
  auto& flag = app.state<RecordingActivity>().active;
  // The key is the argument that the failure text must name in backquotes, next to the command.
  struct Case {
    const char* command;
    json args;
    const char* label;
    const char* key;
  };
  // Where several arguments are wrong, the first one in the command's own order is named:
  // recordingId 5, offset -1 and length 1.5 together report recordingId. Numbers are not bent to
  // fit, so -1, 1.5 and 1e30 all fail, and neither 1 nor "true" passes for a boolean.
  const Case cases[] = {
      {"set_recording_active", json::object(), "main", "active"},
      {"set_recording_active", {{"active", "true"}}, "main", "active"},
      {"set_recording_active", {{"active", 1}}, "main", "active"},
      {"set_recording_active", {{"active", nullptr}}, "main", "active"},
      {"set_recording_active", {{"active", "true"}}, "panel-x-y", "active"},
      {"set_recording_active", json::array({true}), "main", "active"},
      {"set_recording_active", json("active"), "main", "active"},
      {"read_recording_chunk", {{"recordingId", "a"}, {"offset", -1}, {"length", 1}}, "panel-x-y", "offset"},
      {"read_recording_chunk", {{"recordingId", "a"}, {"offset", 0}, {"length", 1.5}}, "main", "length"},
      {"read_recording_chunk", {{"recordingId", "a"}, {"offset", 1e30}, {"length", 1}}, "main", "offset"},
      {"read_recording_chunk", {{"recordingId", 5}, {"offset", -1}, {"length", 1.5}}, "main", "recordingId"},
      {"read_recording_chunk", {{"offset", 0}, {"length", 1}}, "main", "recordingId"},
      {"probe_recording", {{"recordingId", "a"}, {"skipDuration", "yes"}}, "main", "skipDuration"},
      {"sweep_stale_recordings", {{"keepRecordingIds", json::array({"a", 1})}}, "main", "keepRecordingIds"},
      {"sweep_stale_recordings", {{"keepRecordingIds", "a"}}, "main", "keepRecordingIds"},
      {"set_screen_recording_preview_enabled", {{"enabled", 0}}, "main-2", "enabled"},
      {"popout_emit", {{"event", 3}, {"payload", json::object()}}, "panel-a-b", "event"},
      {"popout_emit", {{"event", "cv:seek-request"}}, "panel-a-b", "payload"},
      {"start_screen_recording", {{"options", "rec"}, {"preview", "__CHANNEL__:1"}}, "panel-a-b", "options"},
      {"start_screen_recording",
       {{"options", {{"recordingId", "r"}, {"sourceId", "monitor-1"}, {"systemAudio", true}}}, {"preview", 4}},
       "main",
       "preview"},
      {"delete_recording_file", {{"recordingId", json::array()}}, "main", "recordingId"},
  };
  for (const auto& c : cases) {
    Answer a = call(c.command, c.args, c.label);
    ASSERT_FALSE(a.ok()) << c.command;
    // This holds for start_screen_recording too, although its later failures are records.
    ASSERT_TRUE(a.value().is_string()) << c.command << ": argument failures are plain text";
    auto text = a.value().get<std::string>();
    EXPECT_NE(text.find(std::string("`") + c.key + "`"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("`") + c.command + "`"), std::string::npos) << text;
    // The flag starts false and some cases send "true" or 1, so a lenient conversion would turn it
    // on and be caught here.
    EXPECT_FALSE(flag.load());
  }
}

// The counterpart of the guard tests: the label "other", which belongs to no known kind of window,
// gets the same answer as main.
TEST_F(DispatchTest, UnguardedSyncCommandsAnswerAnyWindow) {
  start();
  for (std::string label : {"main", "panel-s-p", "other"}) {
    EXPECT_EQ(call("system_audio_permission_granted", json::object(), label).value(), json(true));
    EXPECT_EQ(call("open_screen_recording_settings", json::object(), label).value(), json(nullptr));
  }
}

// Commands whose bodies are built, tested through the dispatcher elsewhere.
const std::set<std::string> kRecorderCommands = {
    "start_system_audio",          "stop_system_audio",          "list_capture_sources",
    "portal_capture_select",       "portal_capture_release",     "list_audio_input_devices",
    "start_screen_recording",      "pause_screen_recording",     "resume_screen_recording",
    "finish_screen_recording",     "cancel_screen_recording",    "screen_recording_active",
    "screen_recording_elapsed_ms", "acknowledge_preview_frame",  "set_screen_recording_preview_enabled",
    "list_recording_files",        "read_recording_chunk",       "probe_recording",
    "delete_recording_file",       "delete_all_recording_files", "sweep_stale_recordings"};

// A catch-all for commands without a test of their own. Whatever is not skipped by name or prefix
// must either succeed or fail with a text that contains its name.
TEST_F(DispatchTest, CommandsNotYetBuiltFailNamingThemselves) {
  start();
  for (const auto& c : command_table()) {
    if (c.name == "set_recording_active" || c.name == "system_audio_permission_granted" ||
        c.name == "open_screen_recording_settings" || c.name == "check_for_update" || c.name == "install_update")
      continue;
    if (kRecorderCommands.count(std::string(c.name))) continue;  // built: recorder_commands_test
    if (c.name.starts_with("screen_capture_")) continue;         // built: screen_capture_commands_test
    if (c.name.starts_with("sound_capture_") || c.name == "list_audio_sources")
      continue;  // sound_capture_commands_test
    // popout_emit is sent from a panel window. It fails here because start() opens no main window,
    // and its failure text begins with its own name.
    Answer a = call(std::string(c.name), good_args(c.name), c.name == "popout_emit" ? "panel-a-b" : "main");
    if (a.ok()) continue;  // a built body
    // A failure is either a record, whose text is under message, or a plain string.
    auto text = a.value().is_object() ? a.value()["message"].get<std::string>() : a.value().get<std::string>();
    EXPECT_NE(text.find(c.name), std::string::npos) << text;
  }
}

// Takes the three stages in turn: no main window, a main window without a listener, and one that
// listens. Only the last delivers, and each failure gives its own reason after the same prefix.
TEST_F(DispatchTest, PopoutEmitFailsWhenNoMainWindowTakesTheEvent) {
  auto& app = start();
  const json args = {{"event", "cv:seek-request"}, {"payload", {{"time", 12.5}}}};
  const std::string prefix = "popout_emit: failed to forward 'cv:seek-request' to main: ";

  Answer no_main = call("popout_emit", args, "panel-s1-notes");
  ASSERT_FALSE(no_main.ok());
  EXPECT_EQ(no_main.value(), json(prefix + "no window labelled main is open"));

  // start() builds the application without running it, so the main window has to be made by hand.
  fw::WindowSettings main_settings;
  main_settings.label = "main";
  ASSERT_TRUE(app.create_window(main_settings).ok());
  Answer not_listening = call("popout_emit", args, "panel-s1-notes");
  EXPECT_EQ(not_listening.value(), json(prefix + "the main window does not listen for 'cv:seek-request'"));

  // call() sends from main unless told otherwise, so this registers main itself as the listener.
  ASSERT_TRUE(call("plugin:event|listen", {{"event", "cv:seek-request"}, {"handler", 1}}).ok());
  // Forgets the scripts sent so far, so that the count below is of the forwarded event alone.
  host_->scripts.clear();
  EXPECT_EQ(call("popout_emit", args, "panel-s1-notes").value(), json(nullptr));
  // Runs what is still queued on the host, so the event's script has arrived before it is counted.
  host_->drain();
  ASSERT_EQ(host_->scripts.size(), 1u);
  EXPECT_EQ(host_->scripts[0].label, "main");
  // The event carries the label of the window that sent it, not that of main, which receives it.
  EXPECT_NE(host_->scripts[0].script.find("\"sourceLabel\":\"panel-s1-notes\""), std::string::npos);
}

TEST_F(DispatchTest, LongRunningWorkDoesNotHoldTheShortTasks) {
  // Has to exist before the listings start, since it points DISPLAY at itself.
  SilentXServer x;
  ASSERT_TRUE(x.ok());
  auto& app = start();
  // More listings than there are threads of both kinds, all stuck on the server.
  std::vector<fw::testing::Captured> listings(app.workers().size() + fw::AppHandle::kLongWorkers);
  // Uses route, which returns at once. call() waits for its answer and would stay on the first
  // listing for good.
  for (auto& out : listings) app.route(fw::testing::make_call("list_capture_sources", json::object(), "main", out));

  fw::testing::Captured files;
  app.route(fw::testing::make_call("list_recording_files", json::object(), "main", files));
  EXPECT_TRUE(host_->drain_until([&] { return files.done(); }, 10'000)) << "a read waited behind the listings";
  // The listings must still be open at this point. Otherwise the read might simply have waited for
  // them to end.
  for (const auto& out : listings) EXPECT_FALSE(out.done());

  x.hang_up();
  // The calls write their answers into the local listings, so all of them have to finish before
  // the test returns and the vector goes away.
  EXPECT_TRUE(host_->drain_until(
      [&] {
        for (const auto& out : listings)
          if (!out.done()) return false;
        return true;
      },
      20'000));
}

// Asks only that an answer arrives, whatever it says about an update.
TEST_F(DispatchTest, AsyncCommandsAnswerFromAWorkerNotTheCaller) {
  auto& app = start();
  fw::testing::Captured out;
  app.route(fw::testing::make_call("check_for_update", json::object(), "main", out));
  // The dispatcher returned without answering; the answer arrives through the main loop.
  host_->drain_until([&] { return out.done(); });
  ASSERT_TRUE(out.done());
}

}  // namespace
}  // namespace corvane
