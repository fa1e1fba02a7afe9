/*
 * Maps recording ids to files in one folder and scans that folder to list, sweep or delete them.
 * Lookups by id validate the id before building a path and refuse links. A native recorder's file
 * is first claimed, then has its finished byte count updated, and is released at the end; in
 * between it stands in the state's writing map, from which busy_paths makes the snapshot that
 * tells the scans what to skip. Disk access goes through the FileSystem passed in, so failures
 * come back as values.
 */
#include "screen_capture/recorder/files/files.hpp"

#include <algorithm>
#include <cstdint>

#include "common/paths.hpp"

namespace corvane::recorder::files {

namespace fs = std::filesystem;

AppDataResolver default_app_data() {
  return []() -> Result<fs::path> {
    if (auto dir = paths::app_data_dir()) return *dir;
    return fail("neither XDG_DATA_HOME nor HOME is an absolute path");
  };
}

// Neither a dot nor a slash passes, so an id joined to the folder cannot lead out of it: "../x"
// fails at its first character. The length counts bytes, not characters.
bool is_valid_recording_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxRecordingIdBytes) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

Result<fs::path> recordings_dir(const AppDataResolver& app_data) {
  auto base = app_data();
  if (!base) return fail("Cannot resolve app data dir: " + base.error());
  return *base / "recordings";
}

// Compares the paths as written, without resolving links or touching the disk. A busy path
// therefore matches only when it was built from the same folder path as the scanned entry.
bool BusyPaths::contains(const fs::path& path) const {
  return std::any_of(paths.begin(), paths.end(), [&](const fs::path& p) { return p.compare(path) == 0; });
}

Result<std::vector<fs::path>> recording_paths(const Env& env, std::string_view id) {
  if (!is_valid_recording_id(id)) return fail("Invalid recording id: " + std::string(id));
  auto dir = recordings_dir(env.app_data);
  if (!dir) return fail(dir.error());
  std::vector<fs::path> out;
  // The order matters: recording_path takes front() as the ".webm" path and back() as the ".mov"
  // path.
  for (std::string_view ext : {kWebmExtension, kMovExtension}) {
    fs::path path = *dir / (std::string(id) + std::string(ext));
    // A missing file is the normal case here; only a link is refused.
    auto meta = env.fs.symlink_metadata(path);
    // One link refuses the whole id: with "a.webm" a link, "a" fails even if "a.mov" is a regular
    // file.
    if (meta && meta->kind == EntryKind::Symlink) return fail("Recording path is a symlink: " + std::string(id));
    out.push_back(std::move(path));
  }
  return out;
}

Result<fs::path> recording_path(const Env& env, std::string_view id) {
  auto paths = recording_paths(env, id);
  if (!paths) return fail(paths.error());
  // Falls back to the ".mov" path without checking that it exists, so callers meet a missing file
  // when they open or stat it.
  if (env.fs.symlink_metadata(paths->front())) return paths->front();
  return paths->back();
}

// The result is a copy, so claims and releases made after the lock is dropped do not show in it.
// Hold the claims lock around this call and the scan if no new claim may slip in between.
BusyPaths busy_paths(ScreenRecorderState& state) {
  BusyPaths out;
  auto writing = state.writing.lock();
  for (const auto& [id, file] : *writing) out.paths.push_back(file.path);
  return out;
}

Result<fs::path> claim_recording_file(const Env& env, std::string_view id, std::string_view extension) {
  auto paths = recording_paths(env, id);
  if (!paths) return fail(paths.error());
  // Covers everything from the busy check to the insertion, so two claims of one id cannot both
  // succeed. The writing lock is taken inside this one; keep that order to avoid a deadlock.
  std::lock_guard claims(env.state.claims);
  if (auto busy = ensure_recording_not_busy(env.state, id); !busy) return fail(busy.error());
  // Checks both extensions, so an existing "a.mov" also blocks a claim of "a.webm".
  for (const auto& path : *paths)
    if (env.fs.symlink_metadata(path)) return fail("A recording file already exists for id " + std::string(id));
  const fs::path path = paths->front().parent_path() / (std::string(id) + std::string(extension));
  if (auto made = env.fs.create_dir_all(path.parent_path()); !made)
    return fail("Cannot create recordings dir: " + made.error().text);
  auto writing = env.state.writing.lock();
  // The claim creates the folder but not the file. With zero finished bytes, read_recording_chunk
  // returns nothing from it until set_whole_bytes raises the count.
  writing->insert_or_assign(std::string(id), WritingFile{path, 0});
  return path;
}

void set_whole_bytes(ScreenRecorderState& state, std::string_view id, std::uint64_t whole_bytes) {
  auto writing = state.writing.lock();
  // An unclaimed id is ignored, so an update arriving after the release does not bring the entry
  // back.
  if (auto it = writing->find(id); it != writing->end()) it->second.whole_bytes = whole_bytes;
}

std::optional<std::uint64_t> writing_whole_bytes(ScreenRecorderState& state, std::string_view id) {
  auto writing = state.writing.lock();
  if (auto it = writing->find(id); it != writing->end()) return it->second.whole_bytes;
  return std::nullopt;
}

void release_recording_file(ScreenRecorderState& state, std::string_view id) {
  auto writing = state.writing.lock();
  if (auto it = writing->find(id); it != writing->end()) writing->erase(it);
}

Result<void> ensure_recording_not_busy(ScreenRecorderState& state, std::string_view id) {
  {
    auto writing = state.writing.lock();
    if (writing->find(id) != writing->end()) return fail("Recording is still being written or finalized");
  }
  if (is_recording_finalizing(state, id)) return fail("The recording is still finalizing");
  return {};
}

std::optional<std::string_view> recording_file_stem(std::string_view name) {
  // A leading dot starts a hidden name, not an extension (".mov" has none).
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  // The extension keeps its dot: "x.y.mov" splits into "x.y" and ".mov".
  std::string_view ext = name.substr(dot);
  // Lowercases only the name's side, so the wanted extension must itself be lowercase.
  auto same = [ext](std::string_view wanted) {
    return ext.size() == wanted.size() && std::equal(ext.begin(), ext.end(), wanted.begin(), [](char a, char b) {
             return ((a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
  };
  if (!same(kMovExtension) && !same(kWebmExtension)) return std::nullopt;
  return name.substr(0, dot);
}

std::uint64_t modified_millis(const FileTime& t) {
  if (t.sec < 0) return 0;
  // The product can exceed 64 bits for very late dates, so it is computed in 128 and capped
  // afterwards. Nanoseconds are cut to whole milliseconds: 123,456,789 ns adds 123.
  const unsigned __int128 ms =
      static_cast<unsigned __int128>(t.sec) * 1000 + static_cast<std::uint64_t>(t.nsec) / 1'000'000;
  return ms > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(ms);
}

namespace {

bool is_active(const DirEntry& entry, const BusyPaths& active) { return active.contains(entry.path); }

}  // namespace

std::vector<FileRecord> list_recording_entries(FileSystem& fs, const fs::path& folder, const BusyPaths& active) {
  std::vector<FileRecord> out;
  auto entries = fs.list(folder);
  // A missing or unreadable folder looks the same as an empty one to the caller.
  if (!entries) return out;
  for (const auto& entry : *entries) {
    if (is_active(entry, active)) continue;
    auto stem = recording_file_stem(entry.name);
    // Requiring a valid id means a listed id is accepted by the lookups; "x.y.mov" is left out
    // because they would reject "x.y".
    if (!stem || !is_valid_recording_id(*stem)) continue;
    auto meta = fs.symlink_metadata(entry.path);
    if (!meta || meta->kind != EntryKind::Regular) continue;
    out.push_back(FileRecord{std::string(*stem), meta->size, modified_millis(meta->modified)});
  }
  return out;
}

std::uint32_t sweep_stale_files(FileSystem& fs, const fs::path& folder, const BusyPaths& active,
                                const std::vector<std::string>& keep, std::chrono::system_clock::time_point now) {
  auto entries = fs.list(folder);
  if (!entries) return 0;
  using namespace std::chrono;
  const __int128 now_ns = duration_cast<nanoseconds>(now.time_since_epoch()).count();
  std::uint32_t removed = 0;
  for (const auto& entry : *entries) {
    if (is_active(entry, active)) continue;
    auto stem = recording_file_stem(entry.name);
    if (!stem) continue;
    // Kept ids are compared exactly; the stem need not be a valid id.
    if (std::find(keep.begin(), keep.end(), *stem) != keep.end()) continue;
    auto meta = fs.symlink_metadata(entry.path);
    if (!meta || meta->kind == EntryKind::Directory) continue;
    // A link named like a recording goes as a link; its target stays.
    // 128 bits: a file dated centuries away must not overflow the age.
    const __int128 mtime_ns = static_cast<__int128>(meta->modified.sec) * 1'000'000'000 + meta->modified.nsec;
    // A file dated in the future is kept, whatever the distance.
    if (mtime_ns > now_ns) continue;
    // Division drops the fraction, so a file one nanosecond short of 604,800 s counts as 604,799 s
    // and stays.
    const __int128 age_seconds = (now_ns - mtime_ns) / 1'000'000'000;
    if (age_seconds < kStaleAfterSeconds) continue;
    // A failed removal is not counted and ends nothing; the file remains for a later sweep.
    if (fs.remove_file(entry.path)) ++removed;
  }
  return removed;
}

void defer_recording_id(std::vector<std::string>& deferred, const fs::path& path) {
  std::string stem = path.stem().string();
  // path::stem keeps a hidden name whole; only a valid id is reported.
  if (!is_valid_recording_id(stem)) return;
  // The same id can arrive twice, from the scan and from the list of busy paths, or from its two
  // extensions.
  if (std::find(deferred.begin(), deferred.end(), stem) != deferred.end()) return;
  deferred.push_back(std::move(stem));
}

Result<std::vector<std::string>> delete_all_files(FileSystem& fs, const fs::path& folder, const BusyPaths& active) {
  std::vector<std::string> deferred;
  auto entries = fs.list(folder);
  if (!entries) {
    // No folder means nothing to delete, which is success. Other listing failures are reported,
    // since recordings may still be there.
    if (entries.error().not_found()) return deferred;
    return fail("Could not read the recordings directory: " + entries.error().text);
  }
  for (const auto& entry : *entries) {
    if (!recording_file_stem(entry.name)) continue;
    if (is_active(entry, active)) {
      defer_recording_id(deferred, entry.path);
      continue;
    }
    auto meta = fs.symlink_metadata(entry.path);
    // When the metadata cannot be read, removal is still tried, and its result decides whether the
    // id is deferred.
    if (meta && meta->kind == EntryKind::Directory) continue;
    if (!fs.remove_file(entry.path)) defer_recording_id(deferred, entry.path);
  }
  // Reports the active recording even before its file exists.
  for (const auto& path : active.paths) defer_recording_id(deferred, path);
  return deferred;
}

}  // namespace corvane::recorder::files
