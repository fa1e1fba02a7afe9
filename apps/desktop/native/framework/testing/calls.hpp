#pragma once
// Helpers for tests that call commands without a page.
#include <memory>
#include <optional>
#include <string>

#include "framework/app.hpp"
#include "framework/testing/fake_host.hpp"

namespace corvane::fw::testing {

struct Captured {
  std::shared_ptr<std::optional<Answer>> answer = std::make_shared<std::optional<Answer>>();
  bool done() const { return answer->has_value(); }
  const Answer& get() const { return **answer; }
};

inline Invoke make_call(std::string command, nlohmann::ordered_json args, std::string label, Captured& out) {
  Invoke call;
  call.command = command;
  call.args = std::move(args);
  call.window_label = label;
  call.webview_label = std::move(label);
  call.local_origin = true;
  auto slot = out.answer;
  // Like the page's channel: what follows an answer runs once it is given.
  call.responder = Responder(std::move(command), [slot](Answer a) {
    auto after = a.take_then();
    *slot = std::move(a);
    if (after) after();
  });
  return call;
}

// Routes a call like the page's channel does and waits (bounded) for its answer.
inline Answer call_and_wait(AppHandle& app, FakeHost& host, std::string command, nlohmann::ordered_json args,
                            std::string label) {
  Captured out;
  app.route(make_call(std::move(command), std::move(args), std::move(label), out));
  host.drain_until([&] { return out.done(); });
  if (!out.done()) return Answer::failure("no answer");
  return out.get();
}

}  // namespace corvane::fw::testing
