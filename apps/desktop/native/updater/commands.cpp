#include "updater/commands.hpp"

#include <algorithm>
#include <limits>
#include <system_error>

#include "common/log.hpp"

namespace corvane::updater {

Result<void> store_pending_update(PendingUpdate& pending, std::optional<AvailableUpdate> update) {
  try {
    std::lock_guard lock(pending.mutex);
    pending.slot = std::move(update);
  } catch (const std::system_error&) {
    return fail(std::string(kPoisonedText));
  }
  return {};
}

Result<std::optional<AvailableUpdate>> pending_update_snapshot(PendingUpdate& pending) {
  try {
    std::lock_guard lock(pending.mutex);
    return pending.slot;
  } catch (const std::system_error&) {
    return fail(std::string(kPoisonedText));
  }
}

std::string updater_error_code(const UpdaterError& error) {
  std::string code(code_of(error.kind));
  if (log::enabled(log::Level::Warn)) log::warn(kLogTarget, "Updater failed (" + code + "): " + error.text);
  return code;
}

void ProgressReporter::on_chunk(std::uint64_t length, std::optional<std::uint64_t> total) {
  downloaded_ += length;
  if (total && *total > 0) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t scaled = downloaded_ > kMax / 100 ? kMax : downloaded_ * 100;
    std::uint64_t percent = scaled / *total;
    if (last_percent_ && *last_percent_ == percent) return;
    last_percent_ = percent;
  }
  nlohmann::json payload = {{"downloaded", downloaded_}, {"total", total ? nlohmann::json(*total) : nlohmann::json()}};
  try {
    events_.emit_to("main", kProgressEvent, payload);
  } catch (...) {
    // A progress event that cannot be sent changes nothing.
  }
}

Result<std::optional<UpdateInfo>> check_for_update(PendingUpdate& pending, const UpdaterBuilder& build) {
  if (pending.installing.load()) return std::optional<UpdateInfo>{};
  auto updater = build();
  if (!updater) return fail(updater_error_code(updater.error()));
  auto found = updater->check();
  if (!found) return fail(updater_error_code(found.error()));
  std::optional<UpdateInfo> info;
  if (*found) info = UpdateInfo{(*found)->version, (*found)->notes};
  if (auto stored = store_pending_update(pending, std::move(*found)); !stored) return fail(stored.error());
  return info;
}

Result<void> install_update(PendingUpdate& pending, const InstallDeps& deps) {
  if (deps.recording_active.load()) return fail(std::string(kRecordingText));
  if (deps.recorder_has_active && deps.recorder_has_active()) return fail(std::string(kRecordingText));
  if (pending.installing.exchange(true)) return fail(std::string(kInstallingText));

  auto snapshot = pending_update_snapshot(pending);
  if (!snapshot) {
    pending.installing.store(false);
    return fail(snapshot.error());
  }
  if (!*snapshot) {
    pending.installing.store(false);
    return fail(std::string(kNothingText));
  }

  ProgressReporter progress(deps.events);
  Result<void, UpdaterError> installed = Err{make_error(ErrorKind::Framework, "the installation did not run")};
  try {
    installed = download_and_install(
        **snapshot, [&](std::uint64_t n, std::optional<std::uint64_t> total) { progress.on_chunk(n, total); }, [] {});
  } catch (const std::exception& e) {
    installed = Err{make_error(ErrorKind::Framework, std::string("the installation failed: ") + e.what())};
  }
  pending.installing.store(false);
  if (!installed) return fail(updater_error_code(installed.error()));
  if (deps.request_restart) deps.request_restart();
  return {};
}

}  // namespace corvane::updater
