#pragma once
// The application object: builder, plugins, shared state, windows, the
// command channel, events and the run loop. Nothing here includes GTK.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/events.hpp"
#include "common/result.hpp"
#include "framework/closing.hpp"
#include "framework/host.hpp"
#include "framework/http.hpp"
#include "framework/invoke.hpp"
#include "framework/state.hpp"
#include "framework/window.hpp"
#include "framework/worker_pool.hpp"

namespace corvane::fw {

class AppHandle;
class EventHub;

struct RunEvent {
  // PageLoadStarted: a window's page (re)loads, after a crash too.
  enum class Kind { Ready, ExitRequested, Exit, WindowDestroyed, PageLoadStarted };
  Kind kind;
  std::optional<int> exit_code;  // ExitRequested: the code asked for, if any
  std::string window_label;      // WindowDestroyed, PageLoadStarted
  // ExitRequested only: keeps the application running.
  std::function<void()> prevent_exit;
};

enum class PluginInit { Continue, ExitProcess };

// A platform facility ("plugin"). Its commands are reached as
// "plugin:<name>|<command>" and registered with AppHandle::add_command.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  // Called while the application is built, in registration order, with the
  // plugin's settings block (null when there is none). ExitProcess ends the
  // process with code 0 before any window exists.
  virtual Result<PluginInit> initialize(AppHandle& app, const nlohmann::json& config) { return PluginInit::Continue; }
  // Script for every application page, run after the bridge at document start.
  virtual std::string page_script() const { return {}; }
  virtual void on_run_event(AppHandle& app, const RunEvent& event) {}
};

// A platform command ("plugin:x|y"): answers through invoke.responder, now
// or later from any thread.
using PlatformHandler = std::function<void(AppHandle& app, Invoke invoke)>;
// The application's own commands: returns false when the name is not its.
using InvokeHandler = std::function<bool(AppHandle& app, Invoke& invoke)>;
using SetupHook = std::function<Result<void>(AppHandle& app)>;
using RunEventHandler = std::function<void(AppHandle& app, const RunEvent& event)>;
using ProtocolHandler = std::function<HttpResponse(const HttpRequest& request)>;
// Opens (or declines) an outside address that a window's page led to.
using ExternalLinkHandler = std::function<void(AppHandle& app, const std::string& label, const std::string& uri)>;

// Who calls a platform command; answered by the permission check.
struct AccessRequest {
  std::string_view command;  // "plugin:x|y"
  std::string_view window_label;
  std::string_view webview_label;
  bool local_origin;
};
// Success lets the call run; a failure's text is the refusal answered.
using AccessCheck = std::function<Result<void>(const AccessRequest& request)>;

struct AppInfo {
  std::string name;
  std::string version;
  std::string identifier;
};

// Everything the builder needs from the configuration.
struct Context {
  AppInfo info;
  std::vector<WindowSettings> windows;
  std::map<std::string, nlohmann::json> plugin_config;  // by plugin name
  ProtocolHandler app_protocol;
  AccessCheck access_check;  // empty: local pages may call every command
  HostOptions host;
  std::vector<std::string> args;  // this process's arguments, program first
  std::string cwd;
};

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  // Registers shared state; a type registered twice stops start-up.
  template <class T, class... A>
  Builder& manage(A&&... a) {
    auto r = state_->manage<T>(std::forward<A>(a)...);
    if (!r.ok()) errors_.push_back(r.error());
    return *this;
  }
  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupHook hook);
  // A platform command outside any plugin.
  Builder& command(std::string key, PlatformHandler handler);

  // Initialises the plugins in order. A plugin may end the process here
  // (single instance): the answer is then a null application, and the
  // caller ends the process with code 0.
  Result<std::unique_ptr<AppHandle>> build(Context context, std::unique_ptr<Host> host);

  Builder();
  Builder(Builder&&) noexcept;
  Builder& operator=(Builder&&) noexcept;
  ~Builder();

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::unique_ptr<StateRegistry> state_;
  InvokeHandler invoke_;
  SetupHook setup_;
  std::vector<std::pair<std::string, PlatformHandler>> commands_;
  std::vector<std::string> errors_;
  friend class AppHandle;
};

class AppHandle : private HostEvents {
 public:
  ~AppHandle() override;

  // Runs the event loop. Returns the process exit code after the exit event.
  int run(RunEventHandler handler);

  const AppInfo& info() const { return context_.info; }
  const Context& context() const { return context_; }
  StateRegistry& state_registry() { return *state_; }
  template <class T>
  T& state() {
    return state_->get<T>();
  }
  template <class T>
  T* try_state() {
    return state_->try_get<T>();
  }

  // Windows (main thread only).
  Window* window(std::string_view label);
  std::vector<Window*> windows();
  // Opens a window showing a page of the application origin.
  Result<Window*> create_window(const WindowSettings& settings);
  // A close request, as the window's close button makes it: a page that
  // listens to kCloseRequestedEvent gets the event and closes the window
  // itself; any other page runs its unload handlers first (main thread).
  Result<void> request_close(std::string_view label);
  // The close hook of `label`'s page kept its window open.
  void close_kept_open(std::string_view label);

  // Events to pages (any thread).
  EventSink& events();
  // Whether the page of window `label` listens for `event` (main thread).
  bool listens(std::string_view label, std::string_view event) const;
  // A value for the page's channel object "__CHANNEL__:<id>" of one window.
  void send_to_channel(std::string_view label, std::uint64_t channel, const nlohmann::json& message);

  // Platform commands; adding a key twice replaces the earlier handler.
  void add_command(std::string key, PlatformHandler handler);
  // Who handles followed links to outside addresses (the opener facility);
  // with none, they are not opened.
  void set_external_link_handler(ExternalLinkHandler handler) { external_link_ = std::move(handler); }
  Plugin* plugin(std::string_view name);

  // Short tasks (reads, small writes) and, apart, long-running work (update
  // downloads, capture listings, recorder pipeline control), so long work
  // never holds the threads short tasks wait for.
  WorkerPool& workers() { return *workers_; }
  WorkerPool& long_workers() { return *long_workers_; }
  static constexpr unsigned kLongWorkers = 4;
  // Runs on the main thread soon (any thread may call).
  void post(std::function<void()> task);
  bool on_main_thread() const;

  // Asks the application to end: exit-requested, then (unless prevented) exit.
  void exit(int code);
  // Starts the program again after the exit event.
  void request_restart() { restart_ = true; }
  bool restart_requested() const { return restart_; }

  // The command channel, exposed for tests of the whole road.
  void route(Invoke invoke);
  const std::string& invoke_key() const { return invoke_key_; }
  std::string page_script_for(const std::string& label) const;
  Host& host() { return *host_; }

 private:
  friend class Builder;
  AppHandle(Context context, std::unique_ptr<Host> host, Builder& builder);

  HttpResponse app_request(const HttpRequest& request) override;
  void ipc_request(const std::string& label, const std::string& page_url, HttpRequest request,
                   std::function<void(HttpResponse)> reply) override;
  void page_load_started(const std::string& label) override;
  void external_link(const std::string& label, const std::string& uri) override;
  void window_destroyed(const std::string& label) override;
  void close_requested(const std::string& label) override;
  bool web_process_gone(const std::string& label) override;
  bool unload_confirm(const std::string& label, std::function<void(bool leave)> leave) override;
  void termination_requested() override;
  void respond_to_dialogs(const nlohmann::ordered_json& arguments, const std::function<void(HttpResponse)>& reply);
  void ask_page(const std::string& label);
  Result<void> follow(const std::string& label, CloseStep step);
  void after_close_step(const std::string& label, CloseStep step);
  // The native "Leave this page?" confirm; `leave` gets the user's choice.
  void confirm_leaving(const std::string& label, std::function<void(bool leave)> leave);

  void emit_run_event(const RunEvent& event);
  void request_exit(std::optional<int> code);
  std::string start_url(const WindowSettings& settings) const;

  Context context_;
  std::unique_ptr<Host> host_;
  // Before the state: shared state may emit from its own threads (the audio
  // capture does) until it is destroyed, so the hub must outlive it.
  std::unique_ptr<EventHub> hub_;
  std::unique_ptr<StateRegistry> state_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::map<std::string, PlatformHandler, std::less<>> commands_;
  InvokeHandler invoke_;
  SetupHook setup_;
  RunEventHandler run_handler_;
  ExternalLinkHandler external_link_;
  std::unique_ptr<WorkerPool> workers_;
  std::unique_ptr<WorkerPool> long_workers_;
  CloseRequests closing_;
  std::string invoke_key_;
  std::optional<int> exit_code_;
  bool exiting_ = false;
  bool running_ = false;
  bool restart_ = false;
  // Expires with the application; late answers of the back end check it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvane::fw
