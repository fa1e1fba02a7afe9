#pragma once
// The local recordings folder: where it is, which ids name its files, and the
// three folder-wide scans (list, stale sweep, delete all). A recording file
// is "<id>.mov" or, from the native recorders, "<id>.webm". No state of its
// own; it logs nothing.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "screen_capture/recorder/files/fs.hpp"
#include "screen_capture/recorder/state.hpp"

namespace corvane::recorder::files {

inline constexpr std::size_t kMaxRecordingIdBytes = 80;
// A file this old or older (in whole seconds) is stale: seven days.
inline constexpr std::int64_t kStaleAfterSeconds = 604'800;

// The application data folder, or the resolver's error text.
using AppDataResolver = std::function<Result<std::filesystem::path>()>;
// $XDG_DATA_HOME/com.corvane.desktop (or under ~/.local/share).
AppDataResolver default_app_data();

// What the folder operations and their commands work with.
struct Env {
  ScreenRecorderState& state;
  AppDataResolver app_data;
  FileSystem& fs;
};

inline constexpr std::string_view kMovExtension = ".mov";
inline constexpr std::string_view kWebmExtension = ".webm";

// Paths a scan leaves alone: the files being written.
struct BusyPaths {
  std::vector<std::filesystem::path> paths;
  BusyPaths() = default;
  BusyPaths(std::nullopt_t) {}
  BusyPaths(const std::filesystem::path& path) : paths{path} {}
  BusyPaths(const std::optional<std::filesystem::path>& path) {
    if (path) paths.push_back(*path);
  }
  bool contains(const std::filesystem::path& path) const;
};

// 1..80 bytes, each an ASCII letter, digit or "-".
bool is_valid_recording_id(std::string_view id);
inline constexpr const char* kRecordingIdRule = "1 to 80 ASCII letters, digits or hyphens";

Result<std::filesystem::path> recordings_dir(const AppDataResolver& app_data);
// Checks the id before anything else, then refuses a path that is a link.
// The id's ".webm" file when there is one, else its ".mov" path.
Result<std::filesystem::path> recording_path(const Env& env, std::string_view id);
// Every path the id's file may have, each checked as above.
Result<std::vector<std::filesystem::path>> recording_paths(const Env& env, std::string_view id);
// Every file being written.
BusyPaths busy_paths(ScreenRecorderState& state);

// Makes the folder and reserves "<id><extension>" for a native recorder:
// refused when the id is invalid, a file of the id exists or is being
// written. Taken under the claims lock, so no deletion runs meanwhile.
Result<std::filesystem::path> claim_recording_file(const Env& env, std::string_view id, std::string_view extension);
// How much of a file being written is finished.
void set_whole_bytes(ScreenRecorderState& state, std::string_view id, std::uint64_t whole_bytes);
std::optional<std::uint64_t> writing_whole_bytes(ScreenRecorderState& state, std::string_view id);
// The file is finished (or gone): scans and deletions may touch it again.
void release_recording_file(ScreenRecorderState& state, std::string_view id);

// Refused while the id's file is being written or finalised. A caller that
// acts on the answer holds the claims lock around the check and the act.
Result<void> ensure_recording_not_busy(ScreenRecorderState& state, std::string_view id);

struct FileRecord {
  std::string id;
  std::uint64_t size = 0;
  std::uint64_t modified_ms = 0;
};

// Entries of a recording file: "<stem>.mov" or "<stem>.webm", with the
// extension in any case.
// Empty stem when the name is not one.
std::optional<std::string_view> recording_file_stem(std::string_view name);
std::uint64_t modified_millis(const FileTime& t);

std::vector<FileRecord> list_recording_entries(FileSystem& fs, const std::filesystem::path& folder,
                                               const BusyPaths& active);

std::uint32_t sweep_stale_files(FileSystem& fs, const std::filesystem::path& folder, const BusyPaths& active,
                                const std::vector<std::string>& keep,
                                std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The deferred ids, or "Could not read the recordings directory: {e}".
Result<std::vector<std::string>> delete_all_files(FileSystem& fs, const std::filesystem::path& folder,
                                                  const BusyPaths& active);

void defer_recording_id(std::vector<std::string>& deferred, const std::filesystem::path& path);

}  // namespace corvane::recorder::files
