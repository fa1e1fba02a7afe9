/*
 * Runs an application around a window back end: it builds it from plugins and handlers, opens its
 * windows, answers commands from their pages and carries out the exit. A command enters at
 * ipc_request, which checks origin and key, parses the call and hands it to route; the handler
 * answers through a responder that brings the reply back to the main thread. Plugins initialize
 * before the host starts; the loop then opens the windows, runs setup and announces Ready. The
 * flags running_ and exiting_ decide whether an exit request still counts.
 */
#include "framework/app.hpp"

#include <sys/random.h>

#include <cstdio>
#include <exception>

#include "common/log.hpp"
#include "framework/args.hpp"
#include "framework/events.hpp"
#include "framework/page_script.hpp"
#include "framework/url.hpp"

namespace corvane::fw {
namespace {
constexpr const char* kTarget = "corvane::framework";
constexpr std::string_view kKeyHeader = "X-Corvane-Key";

// Gives 64 lowercase hex digits from 32 random bytes. getrandom may return fewer bytes than asked,
// so the loop continues from what it has; a failure aborts the process, so it never runs with a
// partly filled key.
std::string random_key() {
  unsigned char raw[32];
  std::size_t got = 0;
  while (got < sizeof raw) {
    ssize_t n = getrandom(raw + got, sizeof raw - got, 0);
    if (n <= 0) {
      std::fprintf(stderr, "no randomness for the invoke key\n");
      std::abort();
    }
    got += static_cast<std::size_t>(n);
  }
  static const char* digits = "0123456789abcdef";
  std::string key;
  for (unsigned char c : raw) {
    key.push_back(digits[c >> 4]);
    key.push_back(digits[c & 15]);
  }
  return key;
}

// Equal lengths are compared to the end, gathering differences in diff, so the time taken does not
// depend on where the first mismatch lies. Only a length difference returns early.
bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// A label is 1 to 128 bytes of ASCII letters, digits and - / : _ characters. Bytes of 0x80 and
// above fail, so accented letters are refused.
bool valid_label(std::string_view label) {
  if (label.empty() || label.size() > 128) return false;
  for (unsigned char c : label) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
              c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Common form of the channel's replies: readable by the application origin only, and not to be
// cached, since the same request may get another answer later.
HttpResponse channel_response(int status, std::string content_type, std::vector<std::uint8_t> body) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  r.set_header("Content-Type", std::move(content_type));
  r.set_header("Access-Control-Allow-Origin", std::string(kAppOrigin));
  r.set_header("Cache-Control", "no-store");
  return r;
}

std::vector<std::uint8_t> text_bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The status tells the page how a command ended: 200 for bytes or JSON, 400 for a failure, whose
// value is JSON too. The replace handler puts U+FFFD in place of invalid UTF-8, where dump would
// otherwise throw.
HttpResponse to_http(const Answer& answer) {
  switch (answer.kind()) {
    case Answer::Kind::Bytes:
      return channel_response(200, "application/octet-stream", answer.data());
    case Answer::Kind::Json:
      return channel_response(
          200, "application/json",
          text_bytes(answer.value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    case Answer::Kind::Failure:
      return channel_response(
          400, "application/json",
          text_bytes(answer.value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  }
  return channel_response(500, "text/plain", {});
}

// Target of emit_to: a label, or {kind, label} as the page's window objects send it.
std::optional<std::string> target_label(const nlohmann::ordered_json& target) {
  if (target.is_string()) return target.get<std::string>();
  if (target.is_object()) {
    auto it = target.find("label");
    if (it != target.end() && it->is_string()) return it->get<std::string>();
  }
  return std::nullopt;
}
}  // namespace

// ---- Builder ----

Builder::Builder() : state_(std::make_unique<StateRegistry>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

// Plugins accumulate and keep their order, which is also the order of initialization, page scripts
// and run events. invoke_handler and setup hold one function each, so a second call replaces the
// first.
Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}
Builder& Builder::invoke_handler(InvokeHandler handler) {
  invoke_ = std::move(handler);
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}
// Route consults these handlers only for names that begin with "plugin:", so the key needs that
// prefix to be reached.
Builder& Builder::command(std::string key, PlatformHandler handler) {
  commands_.emplace_back(std::move(key), std::move(handler));
  return *this;
}

// Order matters here. Plugins initialize before the worker pools exist and before the host has
// started, so initialize must not use workers() or long_workers(). Of several registration errors
// only the first is reported, and any failure destroys the half-built application.
Result<std::unique_ptr<AppHandle>> Builder::build(Context context, std::unique_ptr<Host> host) {
  if (!errors_.empty()) return fail(errors_.front());
  if (!host) return fail("no window system back end");
  std::unique_ptr<AppHandle> app(new AppHandle(std::move(context), std::move(host), *this));
  for (auto& plugin : app->plugins_) {
    auto name = plugin->name();
    auto it = app->context_.plugin_config.find(name);
    static const nlohmann::json kNone;
    auto init = plugin->initialize(*app, it == app->context_.plugin_config.end() ? kNone : it->second);
    if (!init.ok()) return fail("plugin " + name + " failed to initialize: " + init.error());
    // A successful result holding null, as distinct from a failure: the caller must test the
    // pointer as well as ok().
    if (*init == PluginInit::ExitProcess) return std::unique_ptr<AppHandle>();
  }
  app->workers_ = std::make_unique<WorkerPool>();
  app->long_workers_ = std::make_unique<WorkerPool>(AppHandle::kLongWorkers);
  auto started = app->host_->start(app->context_.host, *app);
  if (!started.ok()) return fail("cannot start the window system: " + started.error());
  return app;
}

// ---- AppHandle ----

AppHandle::AppHandle(Context context, std::unique_ptr<Host> host, Builder& builder)
    : context_(std::move(context)),
      host_(std::move(host)),
      state_(std::move(builder.state_)),
      plugins_(std::move(builder.plugins_)),
      invoke_(std::move(builder.invoke_)),
      setup_(std::move(builder.setup_)),
      invoke_key_(random_key()) {
  // Made in the body because hub_ is declared before invoke_key_: in the initializer list it would
  // be built first and read a key that does not exist yet.
  hub_ = std::make_unique<EventHub>(*host_, invoke_key_);
  // For a repeated key the last handler wins. The event commands added below therefore replace
  // builder commands of the same name, and a plugin's initialize, which runs later, can replace
  // those in turn.
  for (auto& [key, handler] : builder.commands_) commands_[key] = std::move(handler);

  // The event plugin is the framework's own.
  add_command("plugin:event|listen", [](AppHandle& app, Invoke call) {
    auto event = args::string(call.command, call.args, "event");
    if (!event.ok()) return call.responder.fail(event.error());
    if (!valid_event_name(*event)) return call.responder.fail("invalid event name: " + *event);
    auto id = args::unsigned64(call.command, call.args, "handler");
    if (!id.ok()) return call.responder.fail(id.error());
    // The listener is filed under the calling window's label, so a page can register only for
    // itself. The page chooses the id, gets it back as the answer and passes it as eventId to
    // unlisten.
    app.hub_->listen(call.window_label, *event, *id);
    call.responder.ok(*id);
  });
  add_command("plugin:event|unlisten", [](AppHandle& app, Invoke call) {
    auto event = args::string(call.command, call.args, "event");
    if (!event.ok()) return call.responder.fail(event.error());
    auto id = args::unsigned64(call.command, call.args, "eventId");
    if (!id.ok()) return call.responder.fail(id.error());
    app.hub_->unlisten(call.window_label, *event, *id);
    call.responder.ok(nullptr);
  });
  add_command("plugin:event|emit", [](AppHandle& app, Invoke call) {
    auto event = args::string(call.command, call.args, "event");
    if (!event.ok()) return call.responder.fail(event.error());
    if (!valid_event_name(*event)) return call.responder.fail("invalid event name: " + *event);
    auto it = call.args.find("payload");
    // A missing payload is sent as null. The conversion to nlohmann::json sorts object keys, so
    // listeners do not see the order the sender wrote them in.
    app.hub_->emit_all(*event, it == call.args.end() ? nlohmann::json() : nlohmann::json(*it));
    call.responder.ok(nullptr);
  });
  add_command("plugin:event|emit_to", [](AppHandle& app, Invoke call) {
    auto target = args::any(call.command, call.args, "target");
    if (!target.ok()) return call.responder.fail(target.error());
    auto label = target_label(*target);
    // The target was present but had no usable label, for example a number or an object without a
    // string label.
    if (!label) return call.responder.fail(invalid_argument(call.command, "target", "expected a window label"));
    auto event = args::string(call.command, call.args, "event");
    if (!event.ok()) return call.responder.fail(event.error());
    if (!valid_event_name(*event)) return call.responder.fail("invalid event name: " + *event);
    auto it = call.args.find("payload");
    app.hub_->emit_to(*label, *event, it == call.args.end() ? nlohmann::json() : nlohmann::json(*it));
    call.responder.ok(nullptr);
  });
}

// Defined here because the header only forward-declares EventHub, and destroying hub_ needs the
// complete type.
AppHandle::~AppHandle() = default;

EventSink& AppHandle::events() { return *hub_; }

bool AppHandle::listens(std::string_view label, std::string_view event) const {
  return hub_->listening(std::string(label), event);
}

void AppHandle::send_to_channel(std::string_view label, std::uint64_t channel, const nlohmann::json& message) {
  hub_->send_channel(label, channel, message);
}

void AppHandle::add_command(std::string key, PlatformHandler handler) {
  commands_[std::move(key)] = std::move(handler);
}

Plugin* AppHandle::plugin(std::string_view name) {
  for (auto& p : plugins_)
    if (p->name() == name) return p.get();
  return nullptr;
}

void AppHandle::post(std::function<void()> task) { host_->post(std::move(task)); }
bool AppHandle::on_main_thread() const { return host_->on_main_thread(); }

Window* AppHandle::window(std::string_view label) { return host_->find(label); }
std::vector<Window*> AppHandle::windows() { return host_->windows(); }

std::string AppHandle::start_url(const WindowSettings& settings) const {
  // "index.html" opens the origin's root; other pages are appended.
  std::string page = settings.url;
  // Both "about.html" and "/about.html" open the origin followed by "/about.html". A page of
  // slashes alone is stripped to nothing below and so opens the root as well.
  if (page == "index.html" || page.empty()) return std::string(kAppOrigin) + "/";
  while (!page.empty() && page.front() == '/') page.erase(page.begin());
  return std::string(kAppOrigin) + "/" + page;
}

std::string AppHandle::page_script_for(const std::string& label) const {
  std::string extra;
  for (const auto& p : plugins_) {
    auto script = p->page_script();
    if (!script.empty()) {
      extra += script;
      // The newline keeps a script that ends in a line comment from swallowing the start of the
      // next one.
      extra += '\n';
    }
  }
  return bridge_script(label, invoke_key_, extra);
}

Result<Window*> AppHandle::create_window(const WindowSettings& settings) {
  // The label is the address for events, close requests and permission checks, so it must be well
  // formed and unique before the host sees it.
  if (!valid_label(settings.label)) return fail("invalid window label: " + settings.label);
  if (host_->find(settings.label)) return fail("a window labelled " + settings.label + " already exists");
  auto page = settings.url;
  // A url with a scheme is refused, because start_url would otherwise append it to the application
  // origin as if it were a path.
  if (url::scheme_of(page)) return fail("windows show only pages of the application: " + page);
  return host_->create_window(settings, start_url(settings), page_script_for(settings.label));
}

// A plugin that throws is logged and the remaining plugins still get the event. The run handler
// comes last and is not guarded: what it throws goes to the caller.
void AppHandle::emit_run_event(const RunEvent& event) {
  for (auto& p : plugins_) {
    try {
      p->on_run_event(*this, event);
    } catch (const std::exception& e) {
      log::error(kTarget, "plugin " + p->name() + " failed on a run event: " + e.what());
    }
  }
  if (run_handler_) run_handler_(*this, event);
}

int AppHandle::run(RunEventHandler handler) {
  run_handler_ = std::move(handler);
  running_ = true;
  bool setup_failed = false;
  // The callback does the start-up work inside the host's run. It may refer to setup_failed, a
  // local, because this function stays in host_->run while the loop lasts.
  host_->run([this, &setup_failed] {
    for (const auto& settings : context_.windows) {
      if (!settings.create) continue;
      auto created = create_window(settings);
      // A window that cannot be created does not stop start-up; setup still runs and must not
      // assume that every configured window exists.
      if (!created.ok()) log::error(kTarget, "cannot create window " + settings.label + ": " + created.error());
    }
    if (setup_) {
      Result<void> result = fail("setup failed with an exception");
      try {
        result = setup_(*this);
      } catch (const std::exception& e) {
        result = fail(std::string("setup failed: ") + e.what());
      }
      if (!result.ok()) {
        std::fprintf(stderr, "the application's setup failed: %s\n", result.error().c_str());
        setup_failed = true;
        // Set before quit so that exit requests arriving while the loop winds down are ignored and
        // the code stays 1. After a failed setup neither Ready nor Exit is announced.
        exiting_ = true;
        exit_code_ = 1;
        host_->quit();
        return;
      }
    }
    emit_run_event({RunEvent::Kind::Ready, std::nullopt, {}, {}});
  });
  // Cleared before the Exit event, so a handler that asks for an exit at this point has no effect.
  running_ = false;
  if (!setup_failed) emit_run_event({RunEvent::Kind::Exit, exit_code_, {}, {}});
  // Without an accepted exit request there is no code, and the process ends with 0.
  return exit_code_.value_or(0);
}

void AppHandle::exit(int code) {
  if (host_->on_main_thread()) {
    request_exit(code);
  } else {
    // request_exit reads and writes plain flags and calls the plugins, so a call from another
    // thread is moved to the main thread.
    host_->post([this, code] { request_exit(code); });
  }
}

void AppHandle::request_exit(std::optional<int> code) {
  // The first accepted request wins: exit(3) followed by exit(0) ends with 3. Before run starts
  // the loop, a request is dropped.
  if (exiting_ || !running_) return;
  bool prevented = false;
  // prevent_exit writes to a local of this call, so it may be used only while the event is being
  // delivered, not kept for later.
  emit_run_event({RunEvent::Kind::ExitRequested, code, {}, [&prevented] { prevented = true; }});
  // A prevented request changes no flag, so the next one asks the handlers again.
  if (prevented) return;
  exiting_ = true;
  exit_code_ = code.value_or(0);
  host_->quit();
}

// ---- host events ----

HttpResponse AppHandle::app_request(const HttpRequest& request) {
  if (!context_.app_protocol) {
    HttpResponse r;
    r.status = 404;
    return r;
  }
  try {
    // An exception becomes a 500 reply with its text as the body, which keeps it from unwinding
    // into the host that made the call.
    return context_.app_protocol(request);
  } catch (const std::exception& e) {
    log::error(kTarget, std::string("serving ") + request.uri + " failed: " + e.what());
    HttpResponse r;
    r.status = 500;
    r.set_header("Content-Type", "text/plain");
    r.body = text_bytes(e.what());
    return r;
  }
}

void AppHandle::ipc_request(const std::string& label, const std::string& page_url, HttpRequest request,
                            std::function<void(HttpResponse)> reply) {
  // The custom key header makes browsers send a preflight first. It carries no key, so it must be
  // answered before the check below or the real POST would never follow.
  if (request.method == "OPTIONS") {
    auto r = channel_response(204, "text/plain", {});
    r.set_header("Access-Control-Allow-Methods", "POST");
    r.set_header("Access-Control-Allow-Headers", "Content-Type, X-Corvane-Key");
    return reply(std::move(r));
  }
  // Only pages of the application origin, holding this run's key, reach commands.
  const std::string* origin = request.header("Origin");
  const std::string* key = request.header(kKeyHeader);
  auto page_origin = url::origin_of(page_url);
  // Both the Origin header and the address of the window's own page must match. The order of the
  // tests matters too: each pointer is tested before it is dereferenced.
  if (request.method != "POST" || !origin || *origin != kAppOrigin || !page_origin || *page_origin != kAppOrigin ||
      !key || !same_secret(*key, invoke_key_)) {
    log::warn(kTarget, "refused a command request from a page outside the application (window " + label + ")");
    return reply(channel_response(403, "text/plain", {}));
  }
  auto parsed = parse_call(request);
  if (!parsed.ok()) return reply(to_http(Answer::failure(parsed.error())));
  std::string command = std::move(parsed->command);
  nlohmann::ordered_json arguments = std::move(parsed->arguments);
  std::vector<std::uint8_t> bytes = std::move(parsed->bytes);

  // Without automation the name gets no special treatment and goes on to route like any other.
  if (command == "__respond_to_dialogs" && context_.host.automation)
    return respond_to_dialogs(arguments, std::move(reply));

  if (command == "__event_bytes") {
    auto ticket = args::unsigned64(command, arguments, "ticket");
    if (!ticket.ok()) return reply(to_http(Answer::failure(ticket.error())));
    // The ticket is looked up under the asking window's label, and the payload goes out as raw
    // bytes rather than JSON.
    auto bytes = hub_->take_bytes(label, *ticket);
    if (!bytes) return reply(to_http(Answer::failure("no such event payload")));
    return reply(to_http(Answer::bytes(std::move(*bytes))));
  }

  Invoke call;
  call.command = command;
  call.args = std::move(arguments);
  call.window_label = label;
  call.webview_label = label;
  // The origin check above has passed, so route may treat the caller as local.
  call.local_origin = true;
  call.bytes = std::move(bytes);
  // The handler may answer from any thread, but reply runs only on the main one. The conversion to
  // HTTP happens before the switch, so a worker serializes its own large answer. The shared_ptr
  // lets the posted closure, which is not mutable, still move the response out.
  call.responder = Responder(command, [this, reply = std::move(reply)](Answer answer) mutable {
    auto response = std::make_shared<HttpResponse>(to_http(answer));
    auto after = answer.take_then();
    if (host_->on_main_thread()) {
      reply(std::move(*response));
      // The follow-up action waits until the reply has been handed over, so an action that ends
      // the page or application does not overtake its own answer.
      if (after) after();
    } else {
      host_->post([reply = std::move(reply), response, after = std::move(after)] {
        reply(std::move(*response));
        if (after) after();
      });
    }
  });
  route(std::move(call));
}

void AppHandle::route(Invoke call) {
  // Copied because call may be moved into a handler, while the catch block still needs the name
  // for its messages.
  const std::string name = call.command;
  try {
    if (call.command.rfind("plugin:", 0) == 0) {
      // The request holds views into call, so the check has to finish before call is moved.
      AccessRequest req{call.command, call.window_label, call.webview_label, call.local_origin};
      Result<void> allowed =
          context_.access_check
              ? context_.access_check(req)
              : (call.local_origin ? Result<void>() : Result<void>(fail(call.command + " not allowed")));
      // Permission comes before the lookup: a caller without access gets the refusal whether or
      // not the command exists.
      if (!allowed.ok()) return call.responder.fail(allowed.error());
      auto it = commands_.find(call.command);
      if (it == commands_.end()) return call.responder.fail(command_not_found(call.command));
      return it->second(*this, std::move(call));
    }
    // The application's handler takes call by reference and returns false without answering when
    // the name is not its own; the failure below then gives the one answer.
    if (invoke_ && invoke_(*this, call)) return;
    call.responder.fail(command_not_found(call.command));
  } catch (const std::exception& e) {
    log::error(kTarget, "command " + name + " failed: " + e.what());
    call.responder.fail("command " + name + " failed: " + e.what());
  }
}

// Tests under automation answer the native dialogs a page cannot reach
// while its own unload confirm holds it.
void AppHandle::respond_to_dialogs(const nlohmann::ordered_json& arguments, std::function<void(HttpResponse)> reply) {
  auto button = args::unsigned64("__respond_to_dialogs", arguments, "button");
  if (!button.ok()) return reply(to_http(Answer::failure(button.error())));
  auto dialogs = host_->dialogs();
  // A host without dialog support counts as zero dialogs answered, not as a failure.
  std::size_t answered = dialogs ? dialogs->respond_to_open(static_cast<std::size_t>(*button)) : 0;
  reply(to_http(Answer::json(answered)));
}

void AppHandle::page_load_started(const std::string& label) {
  // The old page's registrations are dropped before the run event goes out, so plugins reacting to
  // it deal with the new page only.
  hub_->forget_window(label);
  closing_.page_loaded(label);
  emit_run_event({RunEvent::Kind::PageLoadStarted, std::nullopt, label, {}});
}

void AppHandle::external_link(const std::string& label, const std::string& uri) {
  if (!external_link_) {
    log::warn(kTarget, "no opener for an outside link of window " + label + "; not opened");
    return;
  }
  try {
    // A failing opener is only logged; the page that led to the link is not told.
    external_link_(*this, label, uri);
  } catch (const std::exception& e) {
    log::error(kTarget, std::string("opening an outside link failed: ") + e.what());
  }
}

void AppHandle::window_destroyed(const std::string& label) {
  hub_->forget_window(label);
  closing_.forget(label);
  emit_run_event({RunEvent::Kind::WindowDestroyed, std::nullopt, label, {}});
  // The host must already have removed the window from its list, or the last one would never count
  // as gone. The request carries no code, which lets handlers tell it from exit(0) and keep the
  // application running without windows.
  if (running_ && host_->windows().empty()) request_exit(std::nullopt);
}

// This goes through the same request as exit(0), so handlers can prevent it as well.
void AppHandle::termination_requested() { request_exit(0); }

}  // namespace corvane::fw
