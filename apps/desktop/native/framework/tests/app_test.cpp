/*
 * Drives an application built on a FakeHost the way a page would, through its request channel, and
 * checks what comes back along with the events, state, windows and exit around it. The fixture
 * moves the host into the build and keeps a raw pointer to it, so build() has to run before
 * send(). A request goes from request() through send() to the host's ipc_request event, and the
 * host is drained until the answer callback has run. Most commands come from echo_builder(), whose
 * handler covers immediate, binary and late answers.
 */
#include <gtest/gtest.h>

#include "framework/app.hpp"
#include "framework/testing/calls.hpp"
#include "framework/testing/fake_host.hpp"

namespace corvane::fw {
namespace {
using json = nlohmann::ordered_json;
using testing::FakeHost;

// State registered twice by StateIsOnePerType. That test looks for the text "Counter" in the build
// error, so renaming this type breaks it.
struct Counter {
  int value = 0;
};

class AppTest : public ::testing::Test {
 protected:
  // Replaces whatever info the caller put in the context. A failed build is recorded and yields
  // nullptr, which the tests do not check before they use the application.
  std::unique_ptr<AppHandle> build(Builder builder, Context context = {}) {
    auto host = std::make_unique<FakeHost>();
    // Read before the move below, which leaves the unique_ptr empty.
    host_ = host.get();
    context.info = {"Corvane", "2.1.0", "com.corvane.test"};
    auto built = builder.build(std::move(context), std::move(host));
    // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error());
    return built.ok() ? std::move(*built) : nullptr;
  }

  // A request as the page's bridge sends it.
  HttpRequest request(AppHandle& app, const std::string& command, const std::string& body) {
    HttpRequest r;
    // The command enters the URI unescaped, so callers encode it themselves: plugin:test|run is
    // passed as plugin%3Atest%7Crun.
    r.uri = "ipc://localhost/" + command;
    r.method = "POST";
    // Tests change these entries by position: 0 is the origin, 1 the key, 2 the content type. Keep
    // the order.
    r.headers = {
        {"Origin", "cvapp://localhost"}, {"X-Corvane-Key", app.invoke_key()}, {"Content-Type", "application/json"}};
    r.body.assign(body.begin(), body.end());
    return r;
  }

  // The label and page are what the host reports about the sender and are separate from the
  // headers in the request, so a test can make the two disagree.
  HttpResponse send(HttpRequest r, const std::string& label = "main", const std::string& page = "cvapp://localhost/") {
    std::optional<HttpResponse> out;
    host_->events().ipc_request(label, page, std::move(r), [&](HttpResponse resp) { out = std::move(resp); });
    // An answer may arrive after ipc_request returns, as with "later", so the host's work runs
    // until the callback has filled the result.
    host_->drain_until([&] { return out.has_value(); });
    // 599 with an empty body stands for no answer. No test expects it, so a silent request fails
    // its comparison instead of throwing.
    return out.value_or(HttpResponse{599, {}, {}});
  }

  FakeHost* host_ = nullptr;
};

// The handler returns true once it has taken a command, even if the answer comes later, and false
// to leave the command unclaimed.
Builder echo_builder() {
  Builder b;
  b.invoke_handler([](AppHandle&, Invoke& call) {
    if (call.command == "echo") {
      call.responder.ok(call.args);
      return true;
    }
    if (call.command == "bytes") {
      call.responder.respond(Answer::bytes({0, 1, 2, 255}));
      return true;
    }
    // Answers with the label the framework put in the call, not with anything from the arguments.
    if (call.command == "who") {
      call.responder.ok(call.window_label);
      return true;
    }
    if (call.command == "sizes") {
      json out = call.args;
      // ordered_json appends new keys, so "bytes" follows the fields of the arguments and the
      // expected texts can be compared exactly.
      out["bytes"] = json(call.bytes);
      call.responder.ok(out);
      return true;
    }
    if (call.command == "later") {
      // The handler returns before the thread answers, so the responder moves into shared
      // ownership that lasts until the thread is done with it.
      auto responder = std::make_shared<Responder>(std::move(call.responder));
      std::thread([responder] { responder->ok("done"); }).detach();
      return true;
    }
    // An unclaimed command ends as status 400 with "command nope not found".
    return false;
  });
  return b;
}

TEST_F(AppTest, AnswersAreTypedByContentType) {
  auto app = build(echo_builder());
  // "b" stands before "a" on purpose: a JSON type that sorts its keys would return them the other
  // way round.
  auto json_answer = send(request(*app, "echo", R"({"b":1,"a":[true]})"));
  EXPECT_EQ(json_answer.status, 200);
  EXPECT_EQ(*json_answer.header("Content-Type"), "application/json");
  EXPECT_EQ(json_answer.body_text(), R"({"b":1,"a":[true]})");  // field order kept

  auto bytes = send(request(*app, "bytes", ""));
  EXPECT_EQ(*bytes.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(bytes.body, (std::vector<std::uint8_t>{0, 1, 2, 255}));

  auto missing = send(request(*app, "nope", "{}"));
  EXPECT_EQ(missing.status, 400);
  EXPECT_EQ(missing.body_text(), R"("command nope not found")");

  auto later = send(request(*app, "later", "{}"));
  EXPECT_EQ(later.body_text(), R"("done")");

  auto garbage = send(request(*app, "echo", "{nope"));
  EXPECT_EQ(garbage.status, 400);
}

TEST_F(AppTest, ABodyWithBytesHandsArgumentsAndBytesToTheCommand) {
  auto app = build(echo_builder());
  // Builds a body as four length bytes, lowest first, then the argument text, then the raw bytes.
  // body(9, {"seq":4}, {0,255,7}) starts with 9,0,0,0, since the text has nine characters. The
  // declared length is separate from the text so that a case can state a wrong one.
  auto body = [](std::uint32_t declared, const std::string& args, std::vector<std::uint8_t> bytes) {
    std::vector<std::uint8_t> b = {std::uint8_t(declared), std::uint8_t(declared >> 8), std::uint8_t(declared >> 16),
                                   std::uint8_t(declared >> 24)};
    b.insert(b.end(), args.begin(), args.end());
    b.insert(b.end(), bytes.begin(), bytes.end());
    return b;
  };
  struct Case {
    std::vector<std::uint8_t> body;
    int status;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {body(9, R"({"seq":4})", {0, 255, 7}), 200, R"({"seq":4,"bytes":[0,255,7]})"},
      {body(2, "{}", {}), 200, R"({"bytes":[]})"},
      // A length past the body, a short body, arguments that are not JSON.
      {body(200, "{}", {1}), 400, R"("invalid args for command `sizes`: the body is malformed")"},
      {{1, 0}, 400, R"("invalid args for command `sizes`: the body is malformed")"},
      {body(3, "{x}", {1}), 400, R"("invalid args for command `sizes`: the body is not JSON")"},
  };
  for (const auto& c : cases) {
    auto r = request(*app, "sizes", "");
    // This content type selects the layout with the length in front; index 2 is the entry
    // request() filled with application/json.
    r.headers[2].second = "application/x-corvane-args-bytes";
    r.body = c.body;
    auto answer = send(std::move(r));
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.body_text(), c.answer);
  }
  // A plain JSON call carries no bytes.
  EXPECT_EQ(send(request(*app, "sizes", R"({"a":1})")).body_text(), R"({"a":1,"bytes":[]})");
}

TEST_F(AppTest, TheCallerIsTheWebViewThatSentTheRequest) {
  auto app = build(echo_builder());
  // Both the arguments and an extra header claim "main", while the host reports "panel-s-p". The
  // host's label has to win.
  auto r = request(*app, "who", R"({"window_label":"main","label":"main"})");
  r.headers.emplace_back("X-Window-Label", "main");
  EXPECT_EQ(send(std::move(r), "panel-s-p").body_text(), R"("panel-s-p")");
}

TEST_F(AppTest, PagesOutsideTheOriginOrWithoutTheKeyGetNothing) {
  auto app = build(echo_builder());
  auto wrong_key = request(*app, "echo", "{}");
  // The replacement has the length of the real key, so a check of the length alone would not pass
  // this test.
  wrong_key.headers[1].second = std::string(app->invoke_key().size(), '0');
  EXPECT_EQ(send(wrong_key).status, 403);

  auto no_key = request(*app, "echo", "{}");
  no_key.headers.erase(no_key.headers.begin() + 1);
  EXPECT_EQ(send(no_key).status, 403);

  auto other_origin = request(*app, "echo", "{}");
  other_origin.headers[0].second = "https://evil.example";
  EXPECT_EQ(send(other_origin).status, 403);

  // A page that left the origin, even with the right headers.
  EXPECT_EQ(send(request(*app, "echo", "{}"), "main", "https://evil.example/").status, 403);
  // This page begins with the whole text of the real origin, so comparing prefixes would wrongly
  // accept it.
  EXPECT_EQ(send(request(*app, "echo", "{}"), "main", "cvapp://localhost.evil/").status, 403);

  auto get = request(*app, "echo", "{}");
  get.method = "GET";
  EXPECT_EQ(send(get).status, 403);
}

TEST_F(AppTest, PlatformCommandsPassTheAccessCheckFirst) {
  Builder b;
  // Counts runs of the command body, which shows that a refused call never reached it.
  int ran = 0;
  b.command("plugin:test|run", [&ran](AppHandle&, Invoke call) {
    ++ran;
    call.responder.ok(nullptr);
  });
  Context c;
  c.access_check = [](const AccessRequest& r) -> Result<void> {
    if (r.window_label == "main") return {};
    return fail(std::string(r.command) + " not allowed for window " + std::string(r.window_label));
  };
  auto app = build(std::move(b), std::move(c));
  EXPECT_EQ(send(request(*app, "plugin%3Atest%7Crun", "{}")).status, 200);
  // The text of the check's failure comes back as a JSON string with status 400, and the count
  // stays at 1.
  auto refused = send(request(*app, "plugin%3Atest%7Crun", "{}"), "panel-a-b");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body_text(), R"("plugin:test|run not allowed for window panel-a-b")");
  EXPECT_EQ(ran, 1);
  // The main window passes the check, so the lookup of the command is what fails here.
  auto unknown = send(request(*app, "plugin%3Atest%7Cother", "{}"));
  EXPECT_EQ(unknown.body_text(), R"("command plugin:test|other not found")");
}

TEST_F(AppTest, ListenEmitAndByteEventsThroughTheChannel) {
  auto app = build(echo_builder());
  WindowSettings s;
  s.label = "main";
  ASSERT_TRUE(app->create_window(s).ok());
  // The answer to listen is the handler number the page sent.
  EXPECT_EQ(send(request(*app, "plugin%3Aevent%7Clisten", R"({"event":"ping","handler":3})")).body_text(), "3");
  EXPECT_EQ(send(request(*app, "plugin%3Aevent%7Cemit", R"({"event":"ping","payload":{"n":1}})")).status, 200);
  // Events reach a page as scripts, which are looked up only after the host's queued work has run.
  host_->drain();
  ASSERT_FALSE(host_->scripts.empty());
  EXPECT_NE(host_->scripts.back().script.find(R"("ping",{"n":1})"), std::string::npos);

  EXPECT_EQ(send(request(*app, "plugin%3Aevent%7Clisten", R"({"event":"bad name","handler":4})")).status, 400);

  app->events().emit_all_bytes("ping", {9, 8, 7});
  host_->drain();
  auto& notice = host_->scripts.back().script;
  // Bytes are not in the script itself. It ends with a ticket as its last argument, so the text
  // after the last comma is the number and a closing bracket; dropping the bracket leaves the
  // number to fetch with.
  auto ticket = notice.substr(notice.rfind(',') + 1);
  ticket.pop_back();  // ')'
  auto fetched = send(request(*app, "__event_bytes", R"({"ticket":)" + ticket + "}"));
  EXPECT_EQ(fetched.body, (std::vector<std::uint8_t>{9, 8, 7}));
}

TEST_F(AppTest, StateIsOnePerType) {
  Builder b;
  b.manage<Counter>();
  b.manage<Counter>();
  // The fixture's build() expects success, so this test builds by hand. The second manage() call
  // shows up only as a failed build.
  auto host = std::make_unique<FakeHost>();
  auto built = b.build({}, std::move(host));
  ASSERT_FALSE(built.ok());
  EXPECT_NE(built.error().find("Counter"), std::string::npos);
}

TEST_F(AppTest, WindowsShowOnlyApplicationPagesUnderFreshLabels) {
  auto app = build(echo_builder());
  WindowSettings s;
  s.label = "panel-s1-notes";
  s.url = "/popout/s1/notes";
  auto w = app->create_window(s);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ((*w)->page_url(), "cvapp://localhost/popout/s1/notes");
  EXPECT_NE(host_->page_scripts["panel-s1-notes"].find("\"panel-s1-notes\""), std::string::npos);
  EXPECT_FALSE(app->create_window(s).ok());  // label taken
  s.label = "other";
  s.url = "https://example.com/";
  EXPECT_FALSE(app->create_window(s).ok());
  // The address is valid again, so only the space in the label can be the reason for the refusal.
  s.url = "index.html";
  s.label = "bad label";
  EXPECT_FALSE(app->create_window(s).ok());
}

TEST_F(AppTest, ClosingTheLastWindowRequestsExitWhichAHandlerMayPrevent) {
  auto app = build(echo_builder());
  WindowSettings s;
  s.label = "main";
  std::vector<RunEvent::Kind> seen;
  bool prevent_once = true;
  // Runs inside app->run(). Closing the only window asks for an exit, which the handler below
  // prevents once; exit(3) then asks again and goes through. That is why ExitRequested appears
  // twice in the expected events and the final code is 3.
  host_->on_running = [&](FakeHost& host) {
    ASSERT_TRUE(app->create_window(s).ok());
    host.fake("main")->close();  // prevented
    host.drain();                // the page's answer to the close
    EXPECT_TRUE(host.windows().empty());
    app->exit(3);  // not prevented
  };
  int code = app->run([&](AppHandle&, const RunEvent& e) {
    seen.push_back(e.kind);
    if (e.kind == RunEvent::Kind::ExitRequested && prevent_once) {
      prevent_once = false;
      e.prevent_exit();
    }
  });
  using K = RunEvent::Kind;
  EXPECT_EQ(seen, (std::vector<K>{K::Ready, K::WindowDestroyed, K::ExitRequested, K::ExitRequested, K::Exit}));
  EXPECT_EQ(code, 3);
}

}  // namespace
}  // namespace corvane::fw
