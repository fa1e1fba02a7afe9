#pragma once
// The update commands' bodies and the update state they share. The dispatcher
// runs the main-window guard before calling them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/events.hpp"
#include "common/result.hpp"
#include "updater/updater.hpp"

namespace corvane::updater {

inline constexpr std::string_view kLogTarget = "app_lib::updater";
inline constexpr std::string_view kProgressEvent = "cv:update-progress";

inline constexpr std::string_view kPoisonedText = "The update state was left poisoned by an earlier panic.";
inline constexpr std::string_view kRecordingText = "A recording is in progress. Finish it before updating.";
inline constexpr std::string_view kInstallingText = "An update is already installing.";
inline constexpr std::string_view kNothingText = "No update to install. Check for one first.";
// An installed package's files belong to the package manager, which updates them.
inline constexpr std::string_view kPackageManagedText =
    "This copy was installed as a package. Update it with the system's package manager.";

// A verified package whose installation a recording put off, kept for the
// next try so the download is not repeated.
struct KeptPackage {
  std::string download_url;
  std::string signature;
  std::vector<std::uint8_t> bytes;
};

// The update found by the last completed check, and whether one installs.
struct PendingUpdate {
  std::mutex mutex;
  std::optional<AvailableUpdate> slot;
  std::optional<KeptPackage> kept;  // under `mutex`
  std::atomic<bool> installing{false};
};

// A std::mutex cannot be poisoned; a lock that fails to be taken answers the
// same text.
Result<void> store_pending_update(PendingUpdate& pending, std::optional<AvailableUpdate> update);
Result<std::optional<AvailableUpdate>> pending_update_snapshot(PendingUpdate& pending);

// Logs "Updater failed ({code}): {err}" at Warn and returns the code.
std::string updater_error_code(const UpdaterError& error);

struct UpdateInfo {
  std::string version;
  std::optional<std::string> notes;
  // An installed package: the update is only told of, never installed here.
  bool package_managed = false;
};

// Sends "cv:update-progress" to `main`: once per whole percent when the
// length is known, once per piece when it is not.
class ProgressReporter {
 public:
  explicit ProgressReporter(EventSink& events) : events_(events) {}
  void on_chunk(std::uint64_t length, std::optional<std::uint64_t> total);

 private:
  EventSink& events_;
  std::uint64_t downloaded_ = 0;
  std::optional<std::uint64_t> last_percent_;
};

using UpdaterBuilder = std::function<Result<Updater, UpdaterError>()>;

// check_for_update after the guard: null (none) or the update found.
Result<std::optional<UpdateInfo>> check_for_update(PendingUpdate& pending, const UpdaterBuilder& build,
                                                   bool package_managed = false);

struct InstallDeps {
  const std::atomic<bool>& recording_active;  // set by the page
  std::function<bool()> recorder_has_active;  // the native recorder's slot
  EventSink& events;
  std::function<void()> request_restart;
  bool package_managed = false;  // an installed package: nothing here is replaced
};

// install_update after the guard; on success the restart has been requested.
// A recording is looked for before the download and again right before the
// package is put in place: one that started meanwhile refuses the
// installation, and the verified package is kept for the next call.
Result<void> install_update(PendingUpdate& pending, const InstallDeps& deps);

}  // namespace corvane::updater
