// Native events through the real web view to a page's listeners: every
// listener gets every event of its name, in the order emitted, with its
// payload as sent (quotes, script end tags, line separators, characters
// outside the basic plane, text that is not UTF-8, a large payload), beside
// byte events and another window. Needs an X display (the test run's Xvfb).
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "framework/app.hpp"
#include "framework/testing/temp_dir.hpp"
#include "framework/tests/main_thread_run.hpp"

namespace corvane::fw {
namespace {
using namespace std::chrono_literals;
using nlohmann::json;

// Two listeners of "cv:a", one of "cv:b" and one of the byte event; at
// "cv:done" the page sends back what each heard, once the bytes came too.
constexpr const char* kPage = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Event bridge check</title></head><body>
<script>
  const heard = [];
  let bytes = null;
  let done = false;
  const report = () => {
    if (done && bytes) window.__CORVANE__.invoke('report', { heard, bytes, label: window.__CORVANE__.label });
  };
  (async () => {
    const c = window.__CORVANE__;
    await c.listen('cv:a', (p, e) => heard.push({ who: 'a1', e, p }));
    await c.listen('cv:a', (p, e) => heard.push({ who: 'a2', e, p }));
    await c.listen('cv:b', (p, e) => heard.push({ who: 'b', e, p }));
    await c.listen('cv:bytes', (buffer) => { bytes = Array.from(new Uint8Array(buffer)); report(); });
    await c.listen('cv:done', () => { done = true; report(); });
    await c.invoke('ready', {});
  })();
</script></body></html>)";

struct Log {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> ready;  // labels of the pages that listen
  std::vector<json> reports;

  template <class F>
  bool wait(F check) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kPatience, check);
  }
};

class EventBridge : public ::testing::Test, protected MainThreadRun {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  }

  // Runs the application with the page in two windows, `steps` on a second thread.
  void run(std::function<void()> steps) {
    testing::TempDir dir;
    Context c;
    c.info = {"Corvane", "2.1.0", "com.corvane.event-bridge-check"};
    c.host.app_name = "Corvane";
    c.host.data_dir = dir.path() / "data";
    c.host.cache_dir = dir.path() / "cache";
    WindowSettings s;
    s.url = "index.html";
    s.width = 320;
    s.height = 200;
    for (const char* label : {"main", "other"}) {
      s.label = label;
      s.title = std::string("Corvane event bridge ") + label;
      c.windows.push_back(s);
    }
    c.app_protocol = [](const HttpRequest&) {
      HttpResponse r;
      r.set_header("Content-Type", "text/html; charset=utf-8");
      r.body.assign(kPage, kPage + std::char_traits<char>::length(kPage));
      return r;
    };
    Builder b;
    b.invoke_handler([this](AppHandle&, Invoke& call) {
      {
        std::lock_guard lock(log_.mutex);
        if (call.command == "ready") log_.ready.push_back(call.window_label);
        if (call.command == "report") log_.reports.push_back(json::parse(call.args.dump()));
      }
      log_.changed.notify_all();
      call.responder.ok(nullptr);
      return true;
    });
    auto built = b.build(std::move(c), make_gtk_host());
    ASSERT_TRUE(built.ok()) << built.error();
    run_app(std::move(*built), std::move(steps));
  }

  Log log_;
};

TEST_F(EventBridge, EveryListenerHearsEveryEventInOrderWithItsPayloadAsSent) {
  // Payloads the script text of an event once had to escape, and many alike
  // (a recorder's levels) between them.
  std::vector<json> sent = {
      json{{"rms", 0.25}, {"peak", 1}, {"handle", 7}},
      json("quote \" backslash \\ end </script><!-- and ${x} `tick`"),
      json("line\u2028separator\u2029and\nnewline"),
      json("é € 😀 中文"),
      json(nullptr),
      json::array({1, json::array({2, 3}), json::object({{"k", false}})}),
      json(9007199254740991LL),
      json(std::string(200'000, 'x')),
  };
  for (int i = 0; i < 200; ++i) sent.push_back(json{{"rms", i / 200.0}, {"i", i}});
  const std::string not_utf8 = "\xff\xfe ok";

  run([&] {
    ASSERT_TRUE(log_.wait([&] { return log_.ready.size() == 2; })) << "both pages listen";
    EventSink& events = app_->events();
    events.emit_all("cv:b", json{{"first", true}});
    for (std::size_t i = 0; i < sent.size(); ++i) {
      events.emit_all("cv:a", sent[i]);
      if (i == 3) events.emit_all_bytes("cv:bytes", {0, 1, 2, 255});
      if (i == 5) events.emit_to("main", "cv:b", json(not_utf8));
    }
    events.emit_all("cv:done", nullptr);
    ASSERT_TRUE(log_.wait([&] { return log_.reports.size() == 2; })) << "both pages reported";
  });

  ASSERT_EQ(log_.reports.size(), 2u);
  for (const json& report : log_.reports) {
    const std::string label = report.at("label");
    SCOPED_TRACE(label);
    EXPECT_EQ(report.at("bytes"), json::array({0, 1, 2, 255}));
    std::vector<json> a1, a2, order;
    for (const json& h : report.at("heard")) {
      if (h.at("who") == "a1") a1.push_back(h.at("p"));
      if (h.at("who") == "a2") a2.push_back(h.at("p"));
      if (h.at("who") != "a2") order.push_back(h.at("p"));
    }
    EXPECT_EQ(a1, sent) << "the first listener of cv:a";
    EXPECT_EQ(a2, sent) << "the second listener of cv:a";
    // cv:b's events where they were emitted among cv:a's; the one sent to
    // "main" alone reaches only it, its bad bytes replaced.
    std::vector<json> expected = {json{{"first", true}}};
    for (std::size_t i = 0; i < sent.size(); ++i) {
      expected.push_back(sent[i]);
      if (i == 5 && label == "main") expected.push_back(json("\ufffd\ufffd ok"));
    }
    EXPECT_EQ(order, expected);
  }
}

}  // namespace
}  // namespace corvane::fw
