/*
 * Carries an update from check to installation through the shared PendingUpdate. A check puts what
 * it found in the slot; an installation copies the slot, takes a kept package or downloads one,
 * installs it and asks for a restart. The mutex guards the slot and the kept package, while the
 * atomic flag admits one installation at a time. Failures leave as texts or error codes in a
 * Result.
 */
#include "updater/commands.hpp"

#include <algorithm>
#include <limits>
#include <system_error>

#include "common/log.hpp"

namespace corvane::updater {

// Overwrites the slot even with an empty value, so a check that finds nothing also clears an
// earlier find.
Result<void> store_pending_update(PendingUpdate& pending, std::optional<AvailableUpdate> update) {
  try {
    std::lock_guard lock(pending.mutex);
    pending.slot = std::move(update);
  } catch (const std::system_error&) {
    return fail(std::string(kPoisonedText));
  }
  return {};
}

// Hands out a copy, so the mutex is not held through a download and a later check cannot change
// the update being installed.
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

// Sizes are summed over the calls. With a total of 200, 3 bytes give 1 percent, and a fourth byte
// gives 2 and another event. An unknown or zero total skips the percentage and sends an event for
// each piece.
void ProgressReporter::on_chunk(std::uint64_t length, std::optional<std::uint64_t> total) {
  downloaded_ += length;
  if (total && *total > 0) {
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    // Caps the product where multiplying by 100 would wrap around.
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

Result<std::optional<UpdateInfo>> check_for_update(PendingUpdate& pending, const UpdaterBuilder& build,
                                                   bool package_managed) {
  // During an installation a check reports no update and leaves the slot alone.
  if (pending.installing.load()) return std::optional<UpdateInfo>{};
  auto updater = build();
  if (!updater) return fail(updater_error_code(updater.error()));
  auto found = updater->check();
  if (!found) return fail(updater_error_code(found.error()));
  std::optional<UpdateInfo> info;
  // Copied out before the next line moves the found update into the slot.
  if (*found) info = UpdateInfo{(*found)->version, (*found)->notes, package_managed};
  if (auto stored = store_pending_update(pending, std::move(*found)); !stored) return fail(stored.error());
  return info;
}

namespace {

bool recording_runs(const InstallDeps& deps) {
  return deps.recording_active.load() || (deps.recorder_has_active && deps.recorder_has_active());
}

// The kept package when it is the one of `update`; it leaves the slot.
std::optional<std::vector<std::uint8_t>> take_kept(PendingUpdate& pending, const AvailableUpdate& update) {
  // Both the URL and the signature must match. A package kept for another update is dropped here,
  // which also frees its bytes.
  std::lock_guard lock(pending.mutex);
  if (!pending.kept) return std::nullopt;
  auto kept = std::move(pending.kept);
  // A moved-from optional still counts as holding a value, so it has to be emptied explicitly.
  pending.kept.reset();
  if (kept->download_url != update.download_url || kept->signature != update.signature) return std::nullopt;
  return std::move(kept->bytes);
}

void keep(PendingUpdate& pending, const AvailableUpdate& update, std::vector<std::uint8_t> bytes) {
  std::lock_guard lock(pending.mutex);
  pending.kept = KeptPackage{update.download_url, update.signature, std::move(bytes)};
}

}  // namespace

Result<void> install_update(PendingUpdate& pending, const InstallDeps& deps) {
  if (deps.package_managed) return fail(std::string(kPackageManagedText));
  if (recording_runs(deps)) return fail(std::string(kRecordingText));
  // Test and set are one atomic step, so of two simultaneous calls only one goes on. From here
  // each return has to clear the flag, or later installations would be refused.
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
  const AvailableUpdate& update = **snapshot;

  ProgressReporter progress(deps.events);
  // Starts as a failure, so only an installation that really ran can count as success.
  Result<void, UpdaterError> installed = Err{make_error(ErrorKind::Framework, "the installation did not run")};
  try {
    Result<std::vector<std::uint8_t>, UpdaterError> package = Err{make_error(ErrorKind::Framework, "no package")};
    if (auto kept = take_kept(pending, update)) {
      package = std::move(*kept);
    } else {
      package = download_verified(
          update, [&](std::uint64_t n, std::optional<std::uint64_t> total) { progress.on_chunk(n, total); }, [] {});
    }
    // The download may have taken long enough for a recording to begin, hence the second look.
    if (package && recording_runs(deps)) {
      // Started during the download: nothing is replaced under it.
      keep(pending, update, std::move(*package));
      pending.installing.store(false);
      return fail(std::string(kRecordingText));
    }
    installed = package ? install_verified(update, *package) : Result<void, UpdaterError>(Err{package.error()});
  } catch (const std::exception& e) {
    // Turning the exception into a result lets control reach the line that clears the flag.
    installed = Err{make_error(ErrorKind::Framework, std::string("the installation failed: ") + e.what())};
  }
  // The slot is untouched, so after a failure the same update can be tried again without a new
  // check. A kept package that was taken is not put back, so that try downloads again.
  pending.installing.store(false);
  if (!installed) return fail(updater_error_code(installed.error()));
  if (deps.request_restart) deps.request_restart();
  return {};
}

}  // namespace corvane::updater
