#include "screen_capture/recorder/commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <fmt/format.h>

#include "common/log.hpp"
#include "screen_capture/webm_file/webm_file.hpp"

namespace corvane::recorder {

namespace fs = std::filesystem;

namespace {

// Closes the descriptor on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string os_error(int code) { return files::fs_error(code).text; }

}  // namespace

// ---- recording files ----

Result<Json> list_recording_files(const Env& env) {
  auto active = files::busy_paths(env.state);
  auto dir = files::recordings_dir(env.app_data);
  if (!dir) return fail(dir.error());
  Json out = Json::array();
  for (const auto& rec : files::list_recording_entries(env.fs, *dir, active)) {
    Json item = Json::object();
    item["recordingId"] = rec.id;
    item["fileSizeBytes"] = rec.size;
    item["modifiedMs"] = rec.modified_ms;
    out.push_back(std::move(item));
  }
  return out;
}

Result<std::vector<std::uint8_t>> read_recording_chunk(const Env& env, std::string_view id, std::uint64_t offset,
                                                       std::uint64_t length) {
  // A file a native recorder is writing may be read up to its finished part.
  std::optional<std::uint64_t> whole = files::writing_whole_bytes(env.state, id);
  if (!whole) {
    if (auto busy = files::ensure_recording_not_busy(env.state, id); !busy) return fail(busy.error());
  }
  auto path = files::recording_path(env, id);
  if (!path) return fail(path.error());

  // Without following a link, so a link swapped in after the check above is
  // refused; without blocking, so a FIFO cannot hang the worker.
  Fd fd(::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return fail("Cannot open recording file: " + os_error(errno));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail("Cannot stat recording file: " + os_error(errno));
  // A 64-bit offset past what off_t holds is refused by the seek itself.
  if (::lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
    return fail("Cannot seek recording file: " + os_error(errno));
  }
  std::uint64_t size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
  if (whole) size = std::min(size, *whole);
  const std::uint64_t remaining = offset >= size ? 0 : size - offset;
  const std::uint64_t count = std::min({length, remaining, kMaxChunkBytes});

  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(count));
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    ssize_t n = ::read(fd.get(), buffer.data() + filled, buffer.size() - filled);
    if (n < 0) return fail("Cannot read recording file: " + os_error(errno));
    if (n == 0) break;  // the file was shortened meanwhile
    filled += static_cast<std::size_t>(n);
  }
  buffer.resize(filled);
  return buffer;
}

Result<Json> probe_recording(const Env& env, std::string_view id, bool skip_duration) {
  if (auto busy = files::ensure_recording_not_busy(env.state, id); !busy) return fail(busy.error());
  auto path = files::recording_path(env, id);
  if (!path) return fail(path.error());
  auto meta = env.fs.metadata(*path);
  if (!meta) {
    if (meta.error().not_found()) return fail("RECORDING_NOT_FOUND");
    return fail("Cannot read recording file: " + meta.error().text);
  }
  Json out = Json::object();
  // Only the native recorders' WebM files state their duration here.
  std::optional<double> duration;
  if (!skip_duration && path->extension() == files::kWebmExtension) duration = webm_file::read_duration_ms(*path);
  if (skip_duration)
    out["durationMs"] = 0;
  else if (duration && std::isfinite(*duration) && *duration >= 0)
    out["durationMs"] = static_cast<std::uint64_t>(std::llround(*duration));
  else
    out["durationMs"] = nullptr;
  out["fileSizeBytes"] = meta->size;
  return out;
}

Result<Json> delete_recording_file(const Env& env, std::string_view id) {
  auto paths = files::recording_paths(env, id);
  if (!paths) return fail(paths.error());
  // Held until the file is gone, so a start cannot claim it meanwhile.
  std::lock_guard claims(env.state.claims);
  if (auto busy = files::ensure_recording_not_busy(env.state, id); !busy) return fail(busy.error());
  for (const auto& path : *paths) {
    if (!env.fs.metadata(path)) continue;
    if (auto removed = env.fs.remove_file(path); !removed) {
      return fail("Cannot delete recording file: " + removed.error().text);
    }
  }
  return Json(nullptr);
}

Result<Json> delete_all_recording_files(const Env& env) {
  auto dir = files::recordings_dir(env.app_data);
  if (!dir) return fail(dir.error());
  std::vector<std::string> deferred;
  {
    // No recording can start during the scan; one that stops meanwhile is
    // left for the next deletion.
    std::lock_guard claims(env.state.claims);
    auto result = files::delete_all_files(env.fs, *dir, files::busy_paths(env.state));
    if (!result) return fail(result.error());
    deferred = std::move(*result);
  }
  Json out = Json::object();
  out["deferredRecordingIds"] = deferred;
  return out;
}

Result<Json> sweep_stale_recordings(const Env& env, const std::vector<std::string>& keep) {
  if (keep.size() > kMaxKeptIds) {
    auto message = fmt::format("Too many recording ids to keep: {} (the limit is {})", keep.size(), kMaxKeptIds);
    log::error(kLogTarget, "[ScreenRecorder] refusing the stale sweep: " + message);
    return fail(std::move(message));
  }
  auto active = files::busy_paths(env.state);
  auto dir = files::recordings_dir(env.app_data);
  if (!dir) return fail(dir.error());
  return Json(files::sweep_stale_files(env.fs, *dir, active, keep));
}

const MacRecorderAnswer* mac_recorder_answer(std::string_view command) {
  for (const auto& row : kMacRecorderAnswers)
    if (row.command == command) return &row;
  return nullptr;
}

}  // namespace corvane::recorder
