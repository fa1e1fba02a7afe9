// Close requests on the display-free host: the page's close hook, the web
// view's try-close with its unload confirm, and the safety net.
#include <gtest/gtest.h>

#include "framework/app.hpp"
#include "framework/closing.hpp"
#include "framework/testing/calls.hpp"
#include "framework/testing/fake_host.hpp"

namespace corvane::fw {
namespace {
using json = nlohmann::ordered_json;
using namespace std::chrono_literals;
using testing::FakeHost;
using testing::FakeWindow;
using Unload = FakeWindow::Unload;

// Message dialogs that stay open until the test answers them.
struct HeldDialogs : Dialogs {
  // One dialog waiting for an answer; the window label is empty when it has no parent.
  struct Open {
    std::string window;
    MessageDialog dialog;
    std::function<void(std::optional<std::size_t>)> done;
  };
  // Only the dialogs still open, while the counter below also includes those already answered.
  std::vector<Open> shown_now;
  int shown = 0;
  // Keeps the callback instead of calling it, so the code under test stays in its waiting state
  // until answer() or respond_to_open().
  void message(Window* parent, const MessageDialog& d, std::function<void(std::optional<std::size_t>)> done) override {
    ++shown;
    shown_now.push_back({parent ? parent->label() : "", d, std::move(done)});
  }
  // File dialogs do not wait: they report at once that nothing was chosen.
  void open(Window*, const FileDialog&, std::function<void(std::vector<std::string>)> done) override { done({}); }
  void save(Window*, const FileDialog&, std::function<void(std::optional<std::string>)> done) override {
    done(std::nullopt);
  }
  // The list is taken over and emptied first, so a callback that opens another dialog adds to the
  // new list and does not disturb this loop. Returns how many were answered.
  std::size_t respond_to_open(std::size_t index) override {
    auto now = std::move(shown_now);
    shown_now.clear();
    for (auto& o : now) o.done(index);
    return now.size();
  }
  // Answers the oldest dialog with a button index, or with nullopt for one dismissed without a
  // choice. The entry leaves the list before its callback runs, because the callback may change
  // the list.
  void answer(std::optional<std::size_t> choice) {
    ASSERT_FALSE(shown_now.empty());
    auto o = std::move(shown_now.front());
    shown_now.erase(shown_now.begin());
    o.done(choice);
  }
};

class Closing : public ::testing::Test {
 protected:
  // Gives the test a new application, host and pair of windows; tests also call it midway to begin
  // again. A failed ASSERT in here leaves only this function, not the test that called it.
  void start(bool automation = false) {
    // The old application goes first, and the host pointer is not to be used until it is set again
    // below.
    app.reset();
    dialogs->shown_now.clear();
    dialogs->shown = 0;
    auto h = std::make_unique<FakeHost>();
    host = h.get();
    // The dialogs are shared with the fixture, so they outlast each host and have to be reset by
    // hand above.
    host->dialog_box = dialogs;
    // Time is set by hand and moved with later(), so the tests reach the five-second limit without
    // waiting.
    host->clock = std::chrono::steady_clock::time_point{} + 1h;
    Context c;
    c.info = {"Corvane", "2.1.0", "com.corvane.test"};
    c.host.automation = automation;
    auto built = Builder().build(std::move(c), std::move(h));
    ASSERT_TRUE(built.ok()) << built.error();
    app = std::move(*built);
    // With two windows, "main" remains when the notes window goes, and tests can check that it was
    // left alone.
    for (const char* label : {"main", "panel-s1-notes"}) {
      WindowSettings s;
      s.label = label;
      ASSERT_TRUE(app->create_window(s).ok());
    }
  }
  void SetUp() override { start(); }

  // Registers a close hook the way the page of that window would, through the command channel.
  void listen(const std::string& label) {
    auto a = testing::call_and_wait(*app, *host, "plugin:event|listen",
                                    {{"event", std::string(kCloseRequestedEvent)}, {"handler", 7}}, label);
    ASSERT_TRUE(a.ok());
  }
  // The close-requested events delivered to each window's page so far.
  std::vector<std::string> delivered() {
    // Events still queued would be missing from the scripts, so the host is drained first.
    host->drain();
    std::vector<std::string> out;
    for (const auto& s : host->scripts)
      if (s.script.find(kCloseRequestedEvent) != std::string::npos) out.push_back(s.label + " " + s.script);
    return out;
  }
  void close(const std::string& label) {
    ASSERT_TRUE(app->request_close(label).ok());
    host->drain();
  }
  // Null once the window is gone, which is how the tests see that a close went through. Looked up
  // anew each time, since a window can be replaced under the same label.
  FakeWindow* notes() { return host->fake("panel-s1-notes"); }
  // Moves the clock only. Anything that has become due takes effect at the next drain or request.
  void later(std::chrono::milliseconds d) { host->clock += d; }

  std::shared_ptr<HeldDialogs> dialogs = std::make_shared<HeldDialogs>();
  FakeHost* host = nullptr;
  std::unique_ptr<AppHandle> app;
};

TEST_F(Closing, AListeningPageGetsTheEventAndKeepsItsWindow) {
  listen("panel-s1-notes");
  listen("main");  // main listens too, but the request is not its
  close("panel-s1-notes");
  auto got = delivered();
  ASSERT_EQ(got.size(), 1u);
  // rfind with position 0 tests for a prefix: the entry must begin with the label of the window
  // that got the event.
  EXPECT_EQ(got[0].rfind("panel-s1-notes ", 0), 0u) << got[0];
  EXPECT_NE(got[0].find(R"({"label":"panel-s1-notes"})"), std::string::npos) << got[0];
  ASSERT_NE(notes(), nullptr);
  EXPECT_EQ(notes()->try_closes, 0);
  // The page's own close hook ends it.
  ASSERT_TRUE(notes()->destroy().ok());
  EXPECT_EQ(notes(), nullptr);
  ASSERT_NE(host->fake("main"), nullptr);
}

TEST_F(Closing, TheTitleBarButtonIsACloseRequestToo) {
  listen("panel-s1-notes");
  // Goes through the window itself instead of request_close(), and has to end in the same event
  // with the window kept.
  ASSERT_TRUE(notes()->close().ok());  // as the window manager's close
  EXPECT_EQ(delivered().size(), 1u);
  ASSERT_NE(notes(), nullptr);
}

TEST_F(Closing, WithoutAListenerTheUnloadHandlersDecide) {
  struct C {
    const char* name;
    Unload unload;
    // 0 is "Leave", 1 is "Stay" and nullopt a dismissed dialog, which counts as staying. An empty
    // list means no dialog may appear.
    std::vector<std::optional<std::size_t>> answers;  // of the confirm, in turn
    bool gone;
    // Only the last case sets this to false: a page the user never touched closes without a
    // confirm even though its unload handler objects.
    bool touched = true;
  } cases[] = {
      {"no unload handler", Unload::Close, {}, true},
      {"cancelled unload, the user stays", Unload::Cancel, {1}, false},
      {"cancelled unload, the confirm dismissed", Unload::Cancel, {std::nullopt}, false},
      {"cancelled unload, the user leaves", Unload::Cancel, {0}, true},
      {"cancelled unload of a page the user never touched", Unload::Cancel, {}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    notes()->unload = c.unload;
    notes()->user_touched = c.touched;
    close("panel-s1-notes");
    EXPECT_EQ(delivered().size(), 0u);
    for (auto answer : c.answers) {
      ASSERT_EQ(dialogs->shown_now.size(), 1u);
      EXPECT_EQ(dialogs->shown_now[0].window, "panel-s1-notes");
      EXPECT_EQ(dialogs->shown_now[0].dialog.title, "Leave this page?");
      EXPECT_EQ(dialogs->shown_now[0].dialog.buttons, (std::vector<std::string>{"Leave", "Stay"}));
      ASSERT_NE(notes(), nullptr) << "the window waits for the confirm";
      dialogs->answer(answer);
    }
    host->drain();
    EXPECT_EQ(dialogs->shown_now.size(), 0u);
    EXPECT_EQ(notes() == nullptr, c.gone);
    if (notes()) {
      // Staying must not lead to a second question or to a try-close by the web view.
      EXPECT_EQ(notes()->asks, 1);
      EXPECT_EQ(notes()->try_closes, 0) << "the page was asked, not the web view";
    }
    dialogs->shown_now.clear();
  }
}

TEST_F(Closing, AKeptPageIsAskedAgainAtTheNextRequest) {
  // The page objects to its unload, so each fresh request leads to one question and one confirm.
  notes()->unload = Unload::Cancel;
  close("panel-s1-notes");
  // While the confirm is open, more requests stack nothing, however late.
  later(10s);
  close("panel-s1-notes");
  EXPECT_EQ(dialogs->shown, 1);
  EXPECT_EQ(notes()->asks, 1);
  dialogs->answer(1);  // stay
  // The answer "Stay" ended the first request, so this one starts anew and raises both counters to
  // 2.
  later(1s);
  close("panel-s1-notes");
  EXPECT_EQ(notes()->asks, 2);
  EXPECT_EQ(dialogs->shown, 2);
  dialogs->answer(0);
  EXPECT_EQ(notes(), nullptr);
  EXPECT_EQ(host->held.size(), 0u);
}

TEST_F(Closing, AnUnansweredRequestGivesWayToASecondOneFiveSecondsLater) {
  struct C {
    const char* name;
    bool listens;
  } cases[] = {{"a close hook that never destroys", true}, {"a page that never runs its unload", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    if (c.listens) listen("panel-s1-notes");
    // The page takes the question and never answers. With a close hook the question is not put at
    // all, because the event takes its place, hence the differing counts below.
    notes()->unload = Unload::Hang;
    close("panel-s1-notes");
    // One millisecond short of five seconds. The next step adds that millisecond, so the pair of
    // closes pins the limit to exactly 5000 ms after the first request; the repeat in between does
    // not restart it.
    later(4999ms);
    close("panel-s1-notes");
    ASSERT_NE(notes(), nullptr) << "a quick repeat waits";
    EXPECT_EQ(delivered().size(), c.listens ? 1u : 0u) << "and sends no second event";
    EXPECT_EQ(notes()->asks, c.listens ? 0 : 1) << "and asks no second question";
    EXPECT_EQ(notes()->try_closes, 0);
    later(1ms);
    close("panel-s1-notes");
    EXPECT_EQ(notes(), nullptr);
    ASSERT_NE(host->fake("main"), nullptr);
  }
}

// The web view's own try-close gives a page only a moment, so the page is
// asked first; one that cannot answer falls back to the try-close: at once
// when the question cannot be put, after 5 s when it goes unanswered.
TEST_F(Closing, APageThatCannotAnswerGetsTheWebViewsTryClose) {
  // Scripts fail to run, so the question cannot be put and the try-close follows without a wait.
  notes()->scripts_fail = true;
  notes()->unload = Unload::Cancel;
  close("panel-s1-notes");
  EXPECT_EQ(notes()->try_closes, 1);
  ASSERT_EQ(dialogs->shown_now.size(), 1u) << "the web view's unload confirm";
  dialogs->answer(0);
  EXPECT_EQ(notes(), nullptr);

  start();
  notes()->unload = Unload::Hang;
  close("panel-s1-notes");
  // The clock stops just before the limit, where a drain must do nothing; one millisecond more and
  // the next drain runs the try-close.
  later(CloseRequests::kPatience - 1ms);
  host->drain();
  EXPECT_EQ(notes()->try_closes, 0) << "the page still has time";
  later(1ms);
  host->drain();
  EXPECT_EQ(notes()->try_closes, 1) << "the bound has passed";
  // The answer that comes after all is no longer asked for.
  ASSERT_EQ(host->held.size(), 1u);
  // "true" would normally bring up the confirm, but this question has already timed out, so no
  // dialog appears.
  host->held[0].done("true");
  host->drain();
  EXPECT_EQ(dialogs->shown, 0);
  ASSERT_NE(notes(), nullptr);
  close("panel-s1-notes");
  EXPECT_EQ(notes(), nullptr) << "a repeat now closes the window";
}

TEST_F(Closing, AnAnswerCountsOnlyForItsOwnQuestion) {
  // Both ways of replacing a page are tried, because either one leaves a question open that
  // belongs to the old page.
  for (bool reopened : {true, false}) {
    SCOPED_TRACE(reopened ? "the window was closed and opened again" : "the page was loaded again");
    start();
    notes()->unload = Unload::Hang;
    close("panel-s1-notes");
    if (reopened) {
      ASSERT_TRUE(notes()->destroy().ok());
      WindowSettings s;
      s.label = "panel-s1-notes";
      ASSERT_TRUE(app->create_window(s).ok());
    } else {
      host->events().page_load_started("panel-s1-notes");
    }
    // A window opened again is a new object with its own setting, so it has to be told to hang as
    // well.
    notes()->unload = Unload::Hang;
    close("panel-s1-notes");
    ASSERT_EQ(host->held.size(), 2u);
    // held[0] belongs to the first question and held[1] to the second. "true" means the page wants
    // to stay and "false" that it may close, so only the second answer may remove the window.
    host->held[0].done("true");  // the earlier page kept itself
    host->drain();
    EXPECT_EQ(dialogs->shown, 0);
    ASSERT_NE(notes(), nullptr);
    host->held[1].done("false");
    host->drain();
    EXPECT_EQ(notes(), nullptr);
    host->held.clear();
  }
}

TEST_F(Closing, AWindowWithoutItsWebProcessIsDestroyed) {
  auto& events = host->events();
  // Nothing pending: the page reloads and the window stays.
  EXPECT_TRUE(events.web_process_gone("panel-s1-notes"));
  // The hook is registered after the process has gone, and must still not receive the event, since
  // nothing could react to it.
  listen("panel-s1-notes");
  close("panel-s1-notes");
  EXPECT_EQ(notes(), nullptr) << "no process to answer the event";
  EXPECT_EQ(delivered().size(), 0u);

  // A request in flight when the process ends: the window goes instead of reloading.
  start();
  notes()->unload = Unload::Hang;
  close("panel-s1-notes");
  EXPECT_FALSE(host->events().web_process_gone("panel-s1-notes"));
  host->drain();
  EXPECT_EQ(notes(), nullptr);

  // The reloaded page is a page again: its close hook is asked.
  start();
  EXPECT_TRUE(host->events().web_process_gone("panel-s1-notes"));
  // The start of a load marks the page as live again; without it the next close would destroy the
  // window directly.
  host->events().page_load_started("panel-s1-notes");
  listen("panel-s1-notes");
  close("panel-s1-notes");
  EXPECT_EQ(delivered().size(), 1u);
  ASSERT_NE(notes(), nullptr);
}

TEST_F(Closing, AReloadForgetsTheCloseHookAndTheWaitingRequest) {
  listen("panel-s1-notes");
  close("panel-s1-notes");
  // A new load drops both the hook and the pending request. The page that follows has neither a
  // hook nor an objection to its unload, so the window closes without a second event, which the
  // count of 1 confirms.
  host->events().page_load_started("panel-s1-notes");
  later(6s);
  close("panel-s1-notes");  // a fresh request for the new page, not the safety net
  EXPECT_EQ(notes(), nullptr);
  EXPECT_EQ(delivered().size(), 1u);
}

TEST_F(Closing, UnderAutomationOnlyTheConfirmsOfCloseRequestsAreNative) {
  start(true);
  bool left = false;
  // A navigation's confirm is the automation session's.
  EXPECT_FALSE(host->events().unload_confirm("panel-s1-notes", [&](bool leave) { left = leave; }));
  EXPECT_EQ(dialogs->shown, 0);
  notes()->unload = Unload::Cancel;
  close("panel-s1-notes");
  EXPECT_EQ(dialogs->shown, 1);
  ASSERT_NE(notes(), nullptr);
  EXPECT_FALSE(left);

  start(false);
  // Without automation the same call is taken, and choosing "Leave" passes true to the callback.
  EXPECT_TRUE(host->events().unload_confirm("panel-s1-notes", [&](bool leave) { left = leave; }));
  dialogs->answer(0);
  EXPECT_TRUE(left);
}

// The test hook answers the open dialogs through the command channel, and
// only a program started for automation has it.
TEST_F(Closing, TheDialogHookNeedsAutomation) {
  // Sends the hook's command as the main window's page would, with the origin and key that the
  // channel requires.
  auto respond = [&](const std::string& body) {
    HttpRequest r;
    r.uri = "ipc://localhost/__respond_to_dialogs";
    r.method = "POST";
    r.headers = {{"Origin", "cvapp://localhost"}, {"X-Corvane-Key", app->invoke_key()}};
    r.body.assign(body.begin(), body.end());
    std::optional<HttpResponse> out;
    host->events().ipc_request("main", "cvapp://localhost/", std::move(r), [&](HttpResponse x) { out = std::move(x); });
    host->drain_until([&] { return out.has_value(); });
    return out.value_or(HttpResponse{599, {}, {}});
  };
  for (bool automation : {false, true}) {
    SCOPED_TRACE(automation ? "automation" : "no automation");
    start(automation);
    notes()->unload = Unload::Cancel;
    close("panel-s1-notes");
    ASSERT_EQ(dialogs->shown_now.size(), 1u);
    auto answer = respond(R"({"button":0})");
    if (automation) {
      EXPECT_EQ(answer.status, 200);
      // The body is the number of dialogs answered, as respond_to_open() returned it.
      EXPECT_EQ(answer.body_text(), "1");
      EXPECT_EQ(notes(), nullptr);
      // The button has to be a number; the same digit as a string is refused.
      EXPECT_EQ(respond(R"({"button":"0"})").status, 400);
    } else {
      EXPECT_EQ(answer.status, 400);
      // Without automation the hook looks like a command that does not exist, and the dialog stays
      // open.
      EXPECT_NE(answer.body_text().find("not found"), std::string::npos) << answer.body_text();
      ASSERT_NE(notes(), nullptr);
      dialogs->shown_now.clear();
    }
  }
}

// Walks the state machine without a host, with times passed in by hand. Each label has its own
// state, so the steps of a, b, c and d can be interleaved.
TEST(CloseRequests, StepsInOrder) {
  CloseRequests r;
  auto t = CloseRequests::Clock::time_point{} + 1h;
  EXPECT_EQ(r.request("a", true, t), CloseStep::Deliver);
  // A delivered event puts no question, and 0 says so; a real question has another number.
  EXPECT_EQ(r.question("a"), 0u);
  EXPECT_EQ(r.request("b", false, t), CloseStep::Ask);
  const auto asked = r.question("b");
  EXPECT_NE(asked, 0u);
  EXPECT_FALSE(r.closing("b")) << "no try-close yet";
  EXPECT_FALSE(r.closing("a"));
  EXPECT_EQ(r.request("a", true, t + 1s), CloseStep::Wait);
  // The limit counts from the first request at t, not from the repeat at t + 1s, and reaching it
  // exactly is enough.
  EXPECT_EQ(r.request("a", true, t + CloseRequests::kPatience), CloseStep::Destroy);
  // A hook whose user chose to stay is asked again, however much later.
  EXPECT_EQ(r.request("d", true, t), CloseStep::Deliver);
  // Ends the waiting request, so the one ten minutes later is delivered afresh instead of
  // destroying the window.
  r.kept_open("d");
  EXPECT_EQ(r.request("d", true, t + 10min), CloseStep::Deliver);
  EXPECT_EQ(r.request("d", true, t + 10min + CloseRequests::kPatience), CloseStep::Destroy) << "not kept again";
  r.kept_open("b");
  EXPECT_EQ(r.request("b", false, t + 1s), CloseStep::Wait) << "a question is not the hook's to answer";
  // An answer with another number changes nothing: the real one still counts on the next line.
  EXPECT_EQ(r.answered("b", asked + 1, true), CloseStep::Wait) << "another question";
  EXPECT_EQ(r.answered("b", asked, true), CloseStep::Confirm);
  EXPECT_EQ(r.answered("b", asked, false), CloseStep::Wait) << "answered once";
  EXPECT_EQ(r.timed_out("b", asked), CloseStep::Wait);
  // From here until confirm_answered() requests wait without limit: one minute is far beyond the
  // patience, yet the result is Wait.
  r.confirm_shown("b");
  EXPECT_TRUE(r.closing("b"));
  EXPECT_EQ(r.request("b", false, t + 1min), CloseStep::Wait);
  r.confirm_answered("b");
  EXPECT_FALSE(r.closing("b"));
  EXPECT_EQ(r.request("b", false, t + 2min), CloseStep::Ask);
  EXPECT_NE(r.question("b"), asked) << "a new question";
  // This time the question runs out unanswered, which leads to the try-close and marks the window
  // as closing.
  EXPECT_EQ(r.timed_out("b", r.question("b")), CloseStep::TryClose);
  EXPECT_TRUE(r.closing("b")) << "the try-close's confirm is ours";
  r.forget("b");
  EXPECT_FALSE(r.closing("b"));
  EXPECT_EQ(r.request("c", false, t), CloseStep::Ask);
  // An answer of false means the page does not object, so no confirm is needed.
  EXPECT_EQ(r.answered("c", r.question("c"), false), CloseStep::Destroy);
}

}  // namespace
}  // namespace corvane::fw
