/*
 * Adapts the updater library to the application framework. initialize stores checked settings, the
 * version and the executable path in the plugin, and build later turns them into an Updater. The
 * command bodies hold no Updater themselves: check_for_update passes a builder that looks the
 * plugin up when it is run, and install_update works from the same PendingUpdate state that the
 * check was given. Errors travel back as results and become failed answers.
 */
#include "lib/updater_facility.hpp"

#include "lib/bodies.hpp"
#include "lib/state.hpp"
#include "updater/build_hooks.hpp"
#include "updater/commands.hpp"

namespace corvane {

using updater::ErrorKind;
using updater::make_error;
using updater::UpdaterError;

Result<fw::PluginInit> UpdaterPlugin::initialize(fw::AppHandle& app, const nlohmann::json& config) {
  auto settings = updater::settings_from_json(config);
  if (!settings) return fail(settings.error());
  // The hook changes the settings before validation, so the endpoints checked are the ones that
  // are stored.
  updater::hooks::adjust_settings(*settings);
  if (auto valid = updater::validate_endpoints(settings->endpoints); !valid)
    return fail("updater settings: " + valid.error().text);
  settings_ = std::move(*settings);
  version_ = updater::hooks::version_override().value_or(app.info().version);
  // The result is kept even when it is an error, so start-up goes on and build reports it.
  executable_ = updater::current_executable();
  updater::hooks::on_started(version_);
  return fw::PluginInit::Continue;
}

// Checks the version, platform and executable in that order and returns the first error before
// making an HTTP client or installer.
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

namespace bodies {
namespace {

// The returned function holds a reference, so the application must outlive it.
updater::UpdaterBuilder builder_for(AppHandle& app) {
  return [&app]() -> Result<updater::Updater, UpdaterError> {
    // An absent plugin and one of another type both give null here.
    auto* plugin = dynamic_cast<UpdaterPlugin*>(app.plugin("updater"));
    if (!plugin) return Err{make_error(ErrorKind::Framework, "the updater facility is not registered")};
    return plugin->build(app);
  };
}

// Whether the recorder holds a native recording; the lock is held only for
// the look.
bool native_recording_active(AppHandle& app) {
  return app.state<ScreenRecorderState>().active_recording.lock()->has_value();
}

}  // namespace

Answer check_for_update(AppHandle& app) {
  auto found = updater::check_for_update(app.state<PendingUpdate>(), builder_for(app));
  if (!found) return Answer::failure(found.error());
  if (!*found) return Answer::null();
  nlohmann::ordered_json info;
  info["version"] = (*found)->version;
  // The notes key is present either way, with JSON null when the update has none.
  info["notes"] = (*found)->notes ? nlohmann::ordered_json(*(*found)->notes) : nlohmann::ordered_json();
  return Answer::json(std::move(info));
}

Answer install_update(AppHandle& app) {
  updater::InstallDeps deps{
      app.state<RecordingActivity>().active,
      [&app] { return native_recording_active(app); },
      app.events(),
      // The run loop ends on the main thread and the program starts again.
      [&app] {
        app.post([&app] {
          app.request_restart();
          app.exit(0);
        });
      },
  };
  auto installed = updater::install_update(app.state<PendingUpdate>(), deps);
  return installed ? Answer::null() : Answer::failure(installed.error());
}

}  // namespace bodies
}  // namespace corvane
