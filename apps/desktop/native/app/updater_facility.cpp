#include "app/updater_facility.hpp"

#include <thread>

#include "common/log.hpp"
#include "common/paths.hpp"

#include "app/state.hpp"
#include "updater/build_hooks.hpp"
#include "updater/commands.hpp"

namespace corvane {

using updater::ErrorKind;
using updater::make_error;
using updater::UpdaterError;

Result<fw::PluginInit> UpdaterPlugin::initialize(fw::AppHandle& app, const nlohmann::json& config) {
  auto settings = updater::settings_from_json(config);
  if (!settings) return fail(settings.error());
  updater::hooks::adjust_settings(*settings);
  if (auto valid = updater::validate_endpoints(settings->endpoints); !valid)
    return fail("updater settings: " + valid.error().text);
  settings_ = std::move(*settings);
  version_ = updater::hooks::version_override().value_or(app.info().version);
  executable_ = updater::current_executable();
  updater::hooks::on_started(version_);
  return fw::PluginInit::Continue;
}

Result<updater::Updater, UpdaterError> UpdaterPlugin::build(fw::AppHandle& app) const {
  auto version = updater::parse_version(version_);
  if (!version) return Err{make_error(ErrorKind::Semver, "the running version: " + version.error())};
  auto platform = updater::current_platform();
  if (!platform) return Err{platform.error()};
  if (!executable_) return Err{executable_.error()};
  updater::AppIdentity identity{app.info().name, *version, app.context().args, [] {}};
  auto http = std::shared_ptr<updater::HttpClient>(updater::make_curl_client(settings_.http));
  auto installer = updater::make_executable_installer(*executable_, settings_.max_package_bytes);
  return updater::Updater::build(settings_, std::move(identity), *platform, std::move(http), std::move(installer));
}

updater::UpdaterBuilder update_builder(fw::AppHandle& app) {
  return [&app]() -> Result<updater::Updater, UpdaterError> {
    auto* plugin = dynamic_cast<UpdaterPlugin*>(app.plugin("updater"));
    if (!plugin) return Err{make_error(ErrorKind::Framework, "the updater facility is not registered")};
    return plugin->build(app);
  };
}

namespace {

// Whether a native recorder is writing a file; the lock is held only for the look.
bool native_recording_active(fw::AppHandle& app) { return !app.state<ScreenRecorderState>().writing.lock()->empty(); }

bool recording_runs(fw::AppHandle& app) {
  return app.state<RecordingActivity>().active.load() || native_recording_active(app);
}

// After the answer has reached the page: a moment for it to act on it, then
// the run loop ends on the main thread and the program starts again, unless
// a recording began meanwhile (the new build then starts next time).
void restart_after_answer(fw::AppHandle& app) {
  app.long_workers().spawn([&app] {
    std::this_thread::sleep_for(kRestartGrace);
    app.post([&app] {
      if (recording_runs(app)) {
        log::warn(updater::kLogTarget,
                  "the update is installed; a recording runs, so it takes effect at the next start");
        return;
      }
      app.request_restart();
      app.exit(0);
    });
  });
}

}  // namespace

fw::Answer install_update_answer(fw::AppHandle& app) {
  bool restart = false;
  updater::InstallDeps deps{
      app.state<RecordingActivity>().active, [&app] { return native_recording_active(app); }, app.events(),
      [&restart] { restart = true; },        paths::installed_prefix().has_value(),
  };
  auto installed = updater::install_update(app.state<PendingUpdate>(), deps);
  if (!installed) return fw::Answer::failure(installed.error());
  if (!restart) return fw::Answer::null();
  // Answer first: a restart posted before the answer would end the loop
  // with the page still waiting.
  return fw::Answer::null().then([&app] { restart_after_answer(app); });
}

}  // namespace corvane
