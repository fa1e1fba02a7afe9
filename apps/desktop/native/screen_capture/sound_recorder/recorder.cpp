/*
 * Runs a single sound recording from request to closed WebM file. A start claims the file and
 * builds a pipeline, whose threads then call back with bytes, levels, device loss, errors and the
 * end of stream. These callbacks share one session with the page's commands under one mutex, and
 * carry the handle they were made for, so late ones from an earlier recording are dropped. Bytes
 * collect until the recorded time enters a new timeslice, then go out as a slice with an event.
 * The pipeline's destructor blocks while its threads may want that mutex, so commands that end a
 * recording move the pipeline out and free it after unlocking.
 */
#include "screen_capture/sound_recorder/recorder.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "common/args.hpp"
#include "common/log.hpp"

namespace corvane::sound {
namespace {

constexpr const char* kLogTarget = "app_lib::screen_capture::sound_recorder";
// An upper bound in bytes, not characters, for the name a caller may pass as sourceId.
constexpr std::size_t kMaxSourceIdBytes = 512;
// A page that reloads gets this long for the recording to close whole.
constexpr std::chrono::milliseconds kDropWait{3000};

std::string not_found(std::uint64_t handle) { return fmt::format("No sound recording with handle {}", handle); }

// Turns dB into a 0 to 1 amplitude for a meter: -20 dB gives 0.1, 0 dB gives 1.0 and anything
// louder is held at 1.0. Silence can arrive as minus infinity, which the first test turns into 0.
double linear(double db) { return db <= -200.0 ? 0.0 : std::clamp(std::pow(10.0, db / 20.0), 0.0, 1.0); }

}  // namespace

// Checks the fields in order and returns the error of the first bad one, so a request that comes
// back has passed all of them.
Result<StartRequest> decode_start(const nlohmann::json& args, std::string owner) {
  const args::Fields f(args, args::Style::Capture);
  if (auto ok = f.object(); !ok) return fail(ok.error());
  StartRequest r;
  r.owner = std::move(owner);
  auto id = f.text("recordingId", recorder::files::kRecordingIdRule, recorder::files::is_valid_recording_id);
  if (!id) return fail(id.error());
  r.recording_id = *id;
  auto source = f.optional_text("sourceId", "a source name from list_audio_sources, or null",
                                [](const std::string& t) { return args::plain_text(t, kMaxSourceIdBytes); });
  if (!source) return fail(source.error());
  r.source_id = *source;
  // The lower bound matters beyond taste: on_output divides by this value, so it must not be zero.
  auto slice = f.whole("timesliceMs", 100, 60'000);
  if (!slice) return fail(slice.error());
  r.timeslice_ms = static_cast<std::uint32_t>(*slice);
  // Without a processing object the defaults of Processing stay, which turn all three filters on.
  if (const nlohmann::json* processing = f.optional("processing")) {
    if (!processing->is_object()) return fail(f.wrong("processing", "an object"));
    const args::Fields p(*processing, args::Style::Capture, {}, "processing.");
    if (auto ok = p.flags({{"noiseSuppression", &r.processing.noise_suppression},
                           {"echoCancellation", &r.processing.echo_cancellation},
                           {"autoGainControl", &r.processing.auto_gain}});
        !ok)
      return fail(ok.error());
  }
  return r;
}

// The default id becomes an explicit JSON null when the factory names none, so the key is present
// either way.
Result<Json> list_audio_sources(SoundFactory& factory) {
  auto list = factory.list_sources();
  if (!list) return fail(list.error());
  Json sources = Json::array();
  for (const auto& s : list->sources)
    sources.push_back(Json{{"id", s.id}, {"label", s.label}, {"isDefault", s.is_default}});
  return Json{{"defaultSourceId", list->default_id ? Json(*list->default_id) : Json(nullptr)},
              {"sources", std::move(sources)}};
}

// The factory and the event sink are kept by reference and must outlive the recorder.
SoundCaptureRecorder::SoundCaptureRecorder(SoundFactory& factory, EventSink& events, recorder::files::Env files,
                                           std::chrono::milliseconds stop_wait)
    : factory_(factory), events_(events), files_(std::move(files)), stop_wait_(stop_wait) {}

// The pipeline's callbacks hold a bare this, so the recording is closed and its pipeline freed
// here, before the members they use are destroyed.
SoundCaptureRecorder::~SoundCaptureRecorder() { drop_all(); }

// A start that is still opening the microphone counts as active. A recording that ended by itself
// or was stopped does not, even though its session is still kept for a later stop.
bool SoundCaptureRecorder::active() const {
  std::lock_guard lock(mutex_);
  if (starting_) return true;
  return session_ && (session_->phase == Phase::Recording || session_->phase == Phase::Paused ||
                      session_->phase == Phase::Stopping);
}

// Works in three steps: reserve the recorder under the lock, open file and pipeline without it,
// then lock again to attach the pipeline or undo everything.
Result<Json> SoundCaptureRecorder::start(const StartRequest& request) {
  std::uint64_t handle = 0;
  {
    std::lock_guard lock(mutex_);
    if (starting_ || (session_ && session_->phase != Phase::Stopped && session_->phase != Phase::Ended))
      return fail("A sound recording is already running");
    if (session_ && session_->phase == Phase::Ended) {
      // Ended by itself and never stopped: its file is closed already.
      session_.reset();
    }
    session_.reset();
    // Holds the place while the lock is released below, so a second start is refused before any
    // session exists. Each way out from here has to clear it.
    starting_ = true;
    // Handles are not reused; a start that fails uses one up as well.
    handle = next_handle_++;
  }
  // For failures before the session is set up. It takes the mutex itself, so it must be called
  // without it.
  auto give_up = [this](std::string message) -> Result<Json> {
    std::lock_guard lock(mutex_);
    starting_ = false;
    session_.reset();
    return fail(std::move(message));
  };
  // The recording id is claimed before the file is created, so a failed create has to give the
  // claim back.
  auto path = recorder::files::claim_recording_file(files_, request.recording_id, recorder::files::kWebmExtension);
  if (!path) return give_up(path.error());
  auto file = webm_file::SliceFile::create(*path);
  if (!file) {
    recorder::files::release_recording_file(files_.state, request.recording_id);
    return give_up(file.error());
  }
  {
    // The session is in place before the pipeline is created, because callbacks can come as soon
    // as it starts and would be dropped if no session had their handle.
    std::lock_guard lock(mutex_);
    Session s;
    s.handle = handle;
    s.owner = request.owner;
    s.recording_id = request.recording_id;
    s.path = *path;
    s.file.emplace(std::move(*file));
    // Widened before multiplying: the longest timeslice, 60000 ms, is 60,000,000,000 ns and does
    // not fit in 32 bits.
    s.timeslice_ns = std::uint64_t(request.timeslice_ms) * 1'000'000;
    session_.emplace(std::move(s));
  }
  SoundEvents events;
  events.output = [this, handle](std::vector<std::uint8_t> b, std::uint64_t t) { on_output(handle, std::move(b), t); };
  events.level = [this, handle](double rms, double peak) { on_level(handle, rms, peak); };
  events.device_lost = [this, handle](const std::string& m) { on_lost(handle, m); };
  events.error = [this, handle](const std::string& m) { on_error(handle, m); };
  events.ended = [this, handle] { on_ended(handle); };
  SoundConfig config{request.source_id, request.processing};
  auto created = factory_.create(config, std::move(events));
  // A failed create is folded into the start result, so both failures share the clean-up below.
  Result<void> started = created ? (*created)->start() : Result<void>(fail(created.error()));
  // Shared ownership lets pause and resume use the pipeline outside the lock while another thread
  // takes it out of the session.
  std::shared_ptr<SoundPipeline> pipeline = created ? std::shared_ptr<SoundPipeline>(std::move(*created)) : nullptr;

  std::unique_lock lock(mutex_);
  starting_ = false;
  // Besides a failed start, this catches a cancel that removed the session while the microphone
  // was being opened.
  if (!started || !session_ || session_->handle != handle) {
    if (session_ && session_->handle == handle) session_.reset();
    lock.unlock();
    pipeline.reset();  // outside the lock: its threads may be waiting for it
    (void)files_.fs.remove_file(*path);
    recorder::files::release_recording_file(files_.state, request.recording_id);
    if (!started) {
      log::error(kLogTarget, "[SoundCapture] the microphone could not be opened: " + started.error());
      return fail("The microphone could not be opened: " + started.error());
    }
    return fail("The sound recording was stopped while it started");
  }
  session_->pipeline = std::move(pipeline);
  log::info(kLogTarget, fmt::format("[SoundCapture] recording {} from {}", request.recording_id,
                                    request.source_id.value_or("the default source")));
  return Json{{"handle", handle},
              {"recordingId", request.recording_id},
              {"mimeType", kMimeType},
              {"sampleRate", 48000},
              {"channels", 1}};
}

// The caller must hold the mutex, and the pointer is good only until the session is reset. A wrong
// owner gets the same message as an unknown handle, so one window does not learn of another's
// recording.
Result<SoundCaptureRecorder::Session*> SoundCaptureRecorder::find(std::string_view owner, std::uint64_t handle) {
  if (!session_ || session_->handle != handle || session_->owner != owner) return fail(not_found(handle));
  return &*session_;
}

// The phase changes under the lock and the pipeline is called after it, so a callback waiting for
// the mutex cannot hold the call up. Pausing a paused recording succeeds and does nothing.
Result<Json> SoundCaptureRecorder::pause(std::string_view owner, std::uint64_t handle) {
  std::shared_ptr<SoundPipeline> pipeline;
  {
    std::lock_guard lock(mutex_);
    auto found = find(owner, handle);
    if (!found) return fail(found.error());
    Session& s = **found;
    if (s.phase == Phase::Paused) return Json{{"state", "paused"}};
    if (s.phase != Phase::Recording) return fail("The sound recording is not recording");
    s.phase = Phase::Paused;
    pipeline = s.pipeline;
  }
  if (pipeline) pipeline->pause();
  return Json{{"state", "paused"}};
}

Result<Json> SoundCaptureRecorder::resume(std::string_view owner, std::uint64_t handle) {
  std::shared_ptr<SoundPipeline> pipeline;
  {
    std::lock_guard lock(mutex_);
    auto found = find(owner, handle);
    if (!found) return fail(found.error());
    Session& s = **found;
    if (s.phase == Phase::Recording) return Json{{"state", "recording"}};
    if (s.phase != Phase::Paused) return fail("The sound recording is not paused");
    s.phase = Phase::Recording;
    pipeline = s.pipeline;
  }
  if (pipeline) pipeline->resume();
  return Json{{"state", "recording"}};
}

// Needs the mutex held. The file object stays in the session after closing, so the byte count can
// still be read then. Milliseconds are rounded down: 1,999,999,999 ns gives 1999.
Json SoundCaptureRecorder::figures(const Session& s) const {
  return Json{{"recordingId", s.recording_id},
              {"bytes", s.file ? s.file->whole_bytes() : 0},
              {"durationMs", s.recorded_ns / 1'000'000},
              {"slices", s.slices}};
}

// Needs a session with this handle and the lock held on entry. If the stream is already done, by
// its own end or an error, there is nothing to wait for.
void SoundCaptureRecorder::finish(std::unique_lock<std::mutex>& lock, std::uint64_t handle,
                                  std::chrono::milliseconds wait) {
  Session& s = *session_;
  if (!s.stream_done) {
    // Set before asking for the end: from here on_output cuts no more slices, and on_ended leaves
    // the telling to the waiting caller unless a reason for the end was noted.
    s.phase = Phase::Stopping;
    if (s.pipeline) s.pipeline->end_stream();
    // The wait releases the mutex, which on_output and on_ended need to deliver the last bytes. A
    // cancel can remove the session meanwhile, so the reference s must not be used after this;
    // session_ is looked at afresh.
    const bool done =
        changed_.wait_for(lock, wait, [&] { return !session_ || session_->handle != handle || session_->stream_done; });
    if (!session_ || session_->handle != handle) return;
    if (!done) log::warn(kLogTarget, "[SoundCapture] the stream did not end in time; keeping what was written");
  }
  close_file(*session_);
  // After a timeout this makes a late on_ended or on_error return early, and the closed file makes
  // on_output drop late bytes.
  session_->stream_done = true;
}

// Blocks for up to the configured wait. Calling it on a stopped recording just returns the figures
// again; on one that ended by itself it returns without waiting and marks it stopped.
Result<Json> SoundCaptureRecorder::stop(std::string_view owner, std::uint64_t handle) {
  std::shared_ptr<SoundPipeline> pipeline;
  std::unique_lock lock(mutex_);
  auto found = find(owner, handle);
  if (!found) return fail(found.error());
  if ((*found)->phase != Phase::Stopped) {
    finish(lock, handle, stop_wait_);
    // A cancel during the wait leaves nothing to report.
    if (!session_ || session_->handle != handle) return fail(not_found(handle));
    session_->phase = Phase::Stopped;
    pipeline = std::move(session_->pipeline);
    Json payload = figures(*session_);
    payload["handle"] = handle;
    // The figures are ordered JSON and the sink takes the plain kind, so they are converted
    // through text.
    events_.emit_to(session_->owner, kStoppedEvent, nlohmann::json::parse(payload.dump()));
  }
  Json answer = figures(*session_);
  lock.unlock();
  // Freed after unlocking, as its threads may be blocked on the mutex in a callback.
  pipeline.reset();
  return answer;
}

// Accepts any phase, so it also deletes the file of a recording that was already stopped or ended.
Result<Json> SoundCaptureRecorder::cancel(std::string_view owner, std::uint64_t handle) {
  std::shared_ptr<SoundPipeline> pipeline;
  std::optional<Session> gone;
  {
    std::lock_guard lock(mutex_);
    auto found = find(owner, handle);
    if (!found) return fail(found.error());
    pipeline = std::move(session_->pipeline);
    gone = std::move(session_);
    // Moving from an optional leaves it engaged, so it has to be reset for other threads to see
    // that the session is gone.
    session_.reset();
    // Wakes a stop waiting in finish, which then answers that the handle is unknown.
    changed_.notify_all();
  }
  // The pipeline goes first so that no more callbacks run, then the file is closed, and only then
  // deleted. A file that is already missing counts as deleted.
  pipeline.reset();
  gone->file.reset();
  if (auto removed = files_.fs.remove_file(gone->path); !removed && !removed.error().not_found()) {
    recorder::files::release_recording_file(files_.state, gone->recording_id);
    return fail("Cannot delete recording file: " + removed.error().text);
  }
  recorder::files::release_recording_file(files_.state, gone->recording_id);
  return Json(nullptr);
}

// Closes the recording like stop, but with the shorter wait and without a stopped event. The
// session stays, marked stopped, until a new start replaces it or a cancel removes it.
void SoundCaptureRecorder::drop_owner(std::string_view owner) {
  std::shared_ptr<SoundPipeline> pipeline;
  {
    std::unique_lock lock(mutex_);
    if (!session_ || session_->owner != owner) return;
    if (session_->phase != Phase::Stopped) {
      log::info(kLogTarget, "[SoundCapture] the page of the recording went away; the recording is closed");
      finish(lock, session_->handle, kDropWait);
      if (session_) session_->phase = Phase::Stopped;
    }
    if (session_) pipeline = std::move(session_->pipeline);
  }
  pipeline.reset();
}

// Copies the owner and unlocks first, because drop_owner takes the same mutex, which is not
// recursive.
void SoundCaptureRecorder::drop_all() {
  std::string owner;
  {
    std::lock_guard lock(mutex_);
    if (!session_) return;
    owner = session_->owner;
  }
  drop_owner(owner);
}

// Needs the mutex held. Writes what was collected up to the session's recorded time and announces
// it.
void SoundCaptureRecorder::write_slice(Session& s) {
  if (!s.file || s.file_closed) return;
  auto written = s.file->write_slice(s.recorded_ns);
  if (!written) {
    log::error(kLogTarget, "[SoundCapture] " + written.error());
    // The first reason noted wins, so a write failure after a lost device does not hide the loss.
    if (!s.end_reason) {
      s.end_reason = "error";
      s.end_message = written.error();
    }
    // Only asks for the end; on_ended then closes the file and tells the page. A stream that is
    // already stopping needs no second request.
    if (s.pipeline && (s.phase == Phase::Recording || s.phase == Phase::Paused)) s.pipeline->end_stream();
    return;
  }
  // Success without a slice means there was nothing to write, so no index is used up and no event
  // is sent.
  if (!*written) return;
  // Indexes start at 0 while the count goes up: the first slice has index 0 and leaves slices at
  // 1.
  const std::uint64_t index = s.slices++;
  const std::uint64_t whole = s.file->whole_bytes();
  // Updated before the event goes out, so whoever acts on the event finds the new length already
  // there.
  recorder::files::set_whole_bytes(files_.state, s.recording_id, whole);
  events_.emit_to(s.owner, kSliceEvent,
                  nlohmann::json{{"handle", s.handle},
                                 {"recordingId", s.recording_id},
                                 {"index", index},
                                 {"offset", (*written)->offset},
                                 {"size", (*written)->size},
                                 {"wholeBytes", whole},
                                 {"durationMs", s.recorded_ns / 1'000'000}});
}

// Needs the mutex held and may be called repeatedly; later calls do nothing. The remaining bytes
// are written before the flag is set, since write_slice refuses a closed file. A failure to finish
// is logged, and the recording id is released all the same.
void SoundCaptureRecorder::close_file(Session& s) {
  if (s.file_closed) return;
  write_slice(s);
  if (s.file) {
    if (auto done = s.file->finish(s.recorded_ns); !done) log::error(kLogTarget, "[SoundCapture] " + done.error());
  }
  s.file_closed = true;
  recorder::files::release_recording_file(files_.state, s.recording_id);
}

void SoundCaptureRecorder::on_output(std::uint64_t handle, std::vector<std::uint8_t> bytes, std::uint64_t recorded_ns) {
  std::lock_guard lock(mutex_);
  if (!session_ || session_->handle != handle || session_->file_closed || bytes.empty()) return;
  Session& s = *session_;
  // With 1000 ms slices, bytes reaching 990 ms fall in bucket 0 and bytes reaching 1020 ms in
  // bucket 1. The latter first cut a slice of what came before, then start the next one. A jump
  // over several buckets still cuts one slice.
  const std::uint64_t bucket = recorded_ns / s.timeslice_ns;
  // While the stream drains everything goes into the last slice.
  if (bucket > s.bucket && s.phase != Phase::Stopping) {
    write_slice(s);
    s.bucket = bucket;
  }
  s.file->append(bytes);
  // Keeps the recorded time from going back if a chunk carries an earlier one. It is updated after
  // the cut above, so a slice is stamped with the time of its own bytes.
  s.recorded_ns = std::max(s.recorded_ns, recorded_ns);
}

// The phase is not checked, so the meter goes on during a pause. The event is sent after
// unlocking, with a copy of the owner.
void SoundCaptureRecorder::on_level(std::uint64_t handle, double rms_db, double peak_db) {
  std::string owner;
  {
    std::lock_guard lock(mutex_);
    if (!session_ || session_->handle != handle || session_->file_closed) return;
    owner = session_->owner;
  }
  // The dB values are held at -200 or above because JSON has no infinity, which silence would
  // give.
  events_.emit_to(owner, kLevelEvent,
                  nlohmann::json{{"handle", handle},
                                 {"rms", linear(rms_db)},
                                 {"peak", linear(peak_db)},
                                 {"rmsDb", std::max(rms_db, -200.0)},
                                 {"peakDb", std::max(peak_db, -200.0)}});
}

// Only notes the reason. The end of stream that follows closes the file and reports it.
void SoundCaptureRecorder::on_lost(std::uint64_t handle, const std::string& message) {
  std::lock_guard lock(mutex_);
  if (!session_ || session_->handle != handle || session_->end_reason) return;
  session_->end_reason = "device-lost";
  session_->end_message = message;
}

// Closes the recording at once. If a stop is waiting, it is woken and answers with its figures,
// and no ended event is sent.
void SoundCaptureRecorder::on_error(std::uint64_t handle, const std::string& message) {
  std::lock_guard lock(mutex_);
  if (!session_ || session_->handle != handle) return;
  Session& s = *session_;
  if (s.stream_done) return;
  log::error(kLogTarget, "[SoundCapture] the recording failed: " + message);
  if (!s.end_reason) {
    s.end_reason = "error";
    s.end_message = message;
  }
  // No end of stream comes after an error: what was written is kept.
  close_file(s);
  s.stream_done = true;
  if (s.phase != Phase::Stopping) {
    s.phase = Phase::Ended;
    Json payload = figures(s);
    events_.emit_to(s.owner, kEndedEvent,
                    nlohmann::json{{"handle", handle},
                                   {"recordingId", s.recording_id},
                                   {"reason", *s.end_reason},
                                   {"message", s.end_message.value_or(message)},
                                   {"wholeBytes", payload["bytes"]},
                                   {"durationMs", payload["durationMs"]}});
  }
  changed_.notify_all();
}

// Returns early if an error or a timed-out wait has already finished the recording, so the end is
// not reported again.
void SoundCaptureRecorder::on_ended(std::uint64_t handle) {
  std::lock_guard lock(mutex_);
  if (!session_ || session_->handle != handle) return;
  Session& s = *session_;
  if (s.stream_done) return;
  // Comes before the reason is read, because a failed write of the last slice sets one, and the
  // page is then told even during a stop.
  close_file(s);
  s.stream_done = true;
  // A stop waits for this; an end nobody asked for tells the page.
  if (s.phase != Phase::Stopping || s.end_reason) {
    s.phase = Phase::Ended;
    Json payload = figures(s);
    events_.emit_to(s.owner, kEndedEvent,
                    nlohmann::json{{"handle", handle},
                                   {"recordingId", s.recording_id},
                                   {"reason", s.end_reason.value_or("source-ended")},
                                   {"message", s.end_message.value_or("the microphone's stream ended")},
                                   {"wholeBytes", payload["bytes"]},
                                   {"durationMs", payload["durationMs"]}});
  }
  changed_.notify_all();
}

}  // namespace corvane::sound
