#pragma once
// The updater facility: reads the configuration's updater block when the
// application is built (an endpoint that is not https stops start-up) and
// builds the updater the update commands use.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "framework/app.hpp"
#include "updater/commands.hpp"
#include "updater/updater.hpp"

namespace corvane {

// Between install_update's answer and the restart, for the page to take it in.
inline constexpr std::chrono::milliseconds kRestartGrace{1000};

class UpdaterPlugin : public fw::Plugin {
 public:
  std::string name() const override { return "updater"; }
  Result<fw::PluginInit> initialize(fw::AppHandle& app, const nlohmann::json& config) override;

  // A fresh updater from the settings read at start.
  Result<updater::Updater, updater::UpdaterError> build(fw::AppHandle& app) const;

  const updater::UpdaterSettings& settings() const { return settings_; }
  const std::string& running_version() const { return version_; }

 private:
  updater::UpdaterSettings settings_;
  std::string version_;
  // The program's file as it was at start: after an update has replaced it,
  // the running image is no longer the file at this path.
  Result<std::filesystem::path, updater::UpdaterError> executable_ =
      Err{updater::make_error(updater::ErrorKind::Framework, "the updater was not started")};
};

// The updater the update commands use, built from the facility's settings.
updater::UpdaterBuilder update_builder(fw::AppHandle& app);
// install_update with the application's state; on success the answer is
// sent first and the restart follows it.
fw::Answer install_update_answer(fw::AppHandle& app);

}  // namespace corvane
