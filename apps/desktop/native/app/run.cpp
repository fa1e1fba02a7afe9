/*
 * Assembles the application and ties recordings to the life of the windows. The configuration is
 * built on a separate thread, make_builder registers plugins, shared state and the command
 * dispatcher, and make_context turns configuration and command line into what the web host needs.
 * Once the application runs, setup_app prepares the window and the log, and on_run_event drops
 * captures and shared screens whose page goes away. The order of the plugins matters, and state
 * has to be registered before commands or events can reach it.
 */
#include "app/run.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>

#include "app/commands.hpp"
#include "app/state.hpp"
#include "common/log.hpp"
#include "common/paths.hpp"
#include "framework/deep_link.hpp"
#include "framework/single_instance.hpp"
#include "logs/log_file.hpp"
#include "platform/facilities.hpp"
#include "screen_capture/portal/screencast.hpp"

namespace corvane {
namespace {
constexpr std::size_t kConfigStack = std::size_t{8} * 1024 * 1024;

// Lives on the stack of the function that starts the thread. No lock is needed: the thread writes
// it, and the starter reads it only after the join.
struct ConfigJob {
  assets::AssetTable assets;
  std::optional<config::AppContext> context;
  bool panicked = false;
};

// An exception that left a thread's start function would end the whole process, so whatever is
// thrown becomes a flag that the starter turns into an error.
void* build_config(void* data) {
  auto* job = static_cast<ConfigJob*>(data);
  try {
    job->context = config::build_app_context(job->assets);
  } catch (...) {
    job->panicked = true;
  }
  return nullptr;
}
}  // namespace

Result<config::AppContext> build_context_on_thread(assets::AssetTable assets) {
  ConfigJob job{assets, std::nullopt, false};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kConfigStack);
  pthread_t thread;
  // pthread functions return their error code and do not set errno, so the message must be made
  // from `rc`.
  int rc = pthread_create(&thread, &attr, &build_config, &job);
  // The attributes are needed only for creating the thread; destroying them does not affect it
  // while it runs, and doing it here covers the failure path too.
  pthread_attr_destroy(&attr);
  if (rc != 0)
    return fail(std::string("cannot create the configuration thread with an 8 MiB stack: ") + std::strerror(rc));
  // Has to come before any read of `job` and before any return, as the thread writes into this
  // stack frame.
  pthread_join(thread, nullptr);
  if (job.panicked || !job.context) return fail("creating the application context panicked");
  return std::move(*job.context);
}

// Moves what earlier builds kept in the data folder (logs, web caches) to the
// XDG folders. It runs once this copy holds the single-instance lock and
// before any web view or log file opens them.
class OldFoldersPlugin : public fw::Plugin {
 public:
  std::string name() const override { return "old-folders"; }
  // Lets the start go on in any case: a folder that cannot be moved is reported on stderr and does
  // not keep the application from running.
  Result<fw::PluginInit> initialize(fw::AppHandle&, const nlohmann::json&) override {
    for (const auto& problem : paths::move_old_folders())
      std::fprintf(stderr, "cannot move a folder of an earlier run (%s); it stays where it is\n", problem.c_str());
    return fw::PluginInit::Continue;
  }
};

// Single instance comes first so that a second copy stops before it moves folders or opens stores.
// Each type that commands or run events fetch through app.state needs its manage line here.
fw::Builder make_builder(std::filesystem::path instance_dir) {
  fw::Builder builder;
  builder.plugin(std::make_unique<fw::SingleInstancePlugin>(&on_second_instance, std::move(instance_dir)));
  builder.plugin(std::make_unique<OldFoldersPlugin>());
  builder.plugin(std::make_unique<fw::DeepLinkPlugin>());
  for (auto& p : platform_plugins()) builder.plugin(std::move(p));
  add_platform_commands(builder);
  builder.manage<SystemAudioState>();
  builder.manage<ScreenRecorderState>();
  builder.manage<PendingUpdate>();
  builder.manage<RecordingActivity>();
  builder.manage<ScreenCaptureState>();
  builder.manage<SoundCaptureState>();
  builder.invoke_handler(&dispatch_command);
  builder.setup(&setup_app);
  return builder;
}

// Sorts each switch into taken or ignored. With only --mock-capture-devices in the test build,
// `asked` is false, so automation is false and the mock switch counts as ignored. With both
// switches in the shipped build, both are ignored.
HostSwitches read_host_switches(const std::vector<std::string>& args, Build build) {
  HostSwitches s;
  bool asked = false, mock = false;
  // The first argument is the program itself.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--automation") asked = true;
    if (args[i] == "--mock-capture-devices") mock = true;
  }
  s.automation = asked && build == Build::Test;
  s.automation_ignored = asked && build != Build::Test;
  // Reads s.automation, not `asked`, so it must follow the line that sets it; otherwise the
  // shipped build would take the mock devices.
  s.mock_capture_devices = mock && s.automation;
  s.mock_capture_devices_ignored = mock && !s.automation;
  return s;
}

fw::Context make_context(const config::AppContext& ctx, std::vector<std::string> args, std::string cwd, Build build) {
  fw::Context c;
  const auto& cfg = ctx.config;
  c.info = {cfg.identity.product_name, cfg.identity.version, cfg.identity.identifier};
  c.windows = cfg.windows;
  for (const auto& [name, block] : cfg.plugins) c.plugin_config[name] = nlohmann::json(block);
  c.app_protocol = make_app_protocol(ctx);
  c.access_check = platform::access_check(ctx.command_authority);
  // `run` refuses to start without it; never a shared folder instead.
  c.host.app_name = cfg.identity.product_name;
  c.host.version = cfg.identity.version;
  if (auto data = paths::web_data_dir()) c.host.data_dir = *data;
  if (auto cache = paths::web_cache_dir()) c.host.cache_dir = *cache;
#ifndef NDEBUG
  // Depends on how the code is compiled, not on `build`: a test build with NDEBUG defined does not
  // set it.
  c.host.devtools = true;
#endif
  // Must read the arguments before they are moved into the context at the end.
  const HostSwitches switches = read_host_switches(args, build);
  c.host.automation = switches.automation;
  c.host.mock_capture_devices = switches.mock_capture_devices;
  for (auto [ignored, text] : {std::pair{switches.automation_ignored, kAutomationIgnoredText},
                               std::pair{switches.mock_capture_devices_ignored, kMockCaptureIgnoredText}}) {
    if (!ignored) continue;
    log::warn("app_lib::run", text);
    // A string_view need not end in a null character, so its length is passed along.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
  c.host.program_name = "corvane";
  c.host.window_class = cfg.identity.product_name;
  c.host.icon_name = cfg.identity.identifier;
  // An installed copy finds its icon beside it (<prefix>/bin, <prefix>/share/icons),
  // also when unpacked outside the system's folders.
  if (auto prefix = paths::installed_prefix()) c.host.icon_dirs.push_back(*prefix / "share" / "icons");
  c.host.icon_png = ctx.default_window_icon.png;
  c.args = std::move(args);
  c.cwd = std::move(cwd);
  return c;
}

Result<void> setup_app(fw::AppHandle& app) {
  // A missing main window or a refused change of decorations does not fail the setup; only the log
  // can.
  if (fw::Window* main = app.window("main")) (void)main->set_decorations(false);
  return setup_log_facility(app);
}

Result<void> setup_log_facility(fw::AppHandle&) {
  const auto dir = paths::log_dir();
  if (!dir) return fail("Cannot resolve the log directory: neither XDG_STATE_HOME nor HOME is an absolute path");
  return logs::install_log_file(*dir);
}

void on_run_event(fw::AppHandle& app, const fw::RunEvent& event) {
  // A screen capture never outlives its page: reload, crash, close, exit.
  if (auto* capture = app.state<ScreenCaptureState>().existing()) {
    using K = fw::RunEvent::Kind;
    // Ownership goes by window label, so a reload of one window leaves the captures of the others
    // running.
    if (event.kind == K::PageLoadStarted || event.kind == K::WindowDestroyed) capture->drop_owner(event.window_label);
    // Both exit events lead here, so drop_all can be called twice in one exit and has to bear
    // that.
    if (event.kind == K::ExitRequested || event.kind == K::Exit) capture->drop_all();
  }
  // Nor does a screen the desktop shared for the main page and no recording took.
  {
    using K = fw::RunEvent::Kind;
    // Only `main` can obtain a portal choice, as that command is guarded, so a reload or close of
    // another window must not end the shares.
    if (((event.kind == K::PageLoadStarted || event.kind == K::WindowDestroyed) && event.window_label == "main") ||
        event.kind == K::ExitRequested || event.kind == K::Exit)
      portal::sessions().release_all();
  }
  // A sound recording whose page goes is closed whole, for the recovery.
  if (auto* sound = app.state<SoundCaptureState>().existing()) {
    using K = fw::RunEvent::Kind;
    if (event.kind == K::PageLoadStarted || event.kind == K::WindowDestroyed) sound->drop_owner(event.window_label);
    if (event.kind == K::ExitRequested || event.kind == K::Exit) sound->drop_all();
  }
}

void on_second_instance(fw::AppHandle& app, const std::vector<std::string>& args, const std::string& /*cwd*/) {
  // The cast is unchecked: whatever is registered as "deep-link" must be a DeepLinkPlugin. Links
  // are handled before the window is brought forward.
  if (auto* deep_link = static_cast<fw::DeepLinkPlugin*>(app.plugin("deep-link"))) deep_link->handle_args(app, args);
  if (fw::Window* main = app.window("main")) (void)main->set_focus();
}

}  // namespace corvane
