/*
 * Runs one screen capture at a time and turns the pipeline's WebM bytes into numbered slices, kept
 * in memory until the page takes them or appended to a claimed recording file. decode_start checks
 * the arguments; start reserves the single slot, registers a session and builds the pipeline,
 * whose callbacks cut slices by running time. Commands and pipeline threads meet in the session
 * map under mutex_, and a pipeline is destroyed after that mutex is released, since its threads
 * may be waiting for it. stop asks for end of stream and waits on changed_ until on_ended reports
 * it or time runs out.
 */
#include "screen_capture/webm_recorder/recorder.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "common/args.hpp"
#include "common/log.hpp"

namespace corvane::webm {
namespace {

std::string not_found(std::uint64_t handle) { return fmt::format("No screen capture with handle {}", handle); }

// Frees a stopped pipeline and hands the memory its threads' heaps kept back
// to the system: the picture's raw frames came from many threads' arenas,
// which the allocator otherwise keeps for the life of the process.
void free_pipeline(std::shared_ptr<CapturePipeline>& pipeline) {
  if (!pipeline) return;
  // This drops one reference. If a pause() or resume() call still holds its copy, the pipeline is
  // destroyed when that call returns.
  pipeline.reset();
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace

// Checks the fields one by one and returns the first failure, so a StartRequest comes out complete
// or not at all. Whether the source id can be parsed is left to start().
Result<StartRequest> decode_start(const Json& args, std::string owner) {
  const args::Fields f(args, args::Style::Capture);
  if (auto ok = f.object(); !ok) return fail(ok.error());
  StartRequest r;
  r.owner = std::move(owner);
  auto source = f.text("sourceId", "a text", [](const std::string&) { return true; });
  if (!source) return fail(source.error());
  r.source_id = *source;
  auto rate = f.whole("videoBitsPerSecond", 1, kMaxVideoBitsPerSecond);
  if (!rate) return fail(rate.error());
  r.video_bits_per_second = *rate;
  // The lower bound also keeps timeslice_ns above zero, which on_output() divides by.
  auto slice = f.whole("timesliceMs", 100, 60'000);
  if (!slice) return fail(slice.error());
  r.timeslice_ms = static_cast<std::uint32_t>(*slice);
  auto audio = f.required("audio");
  if (!audio) return fail(audio.error());
  // A null `audio` is accepted and leaves r.audio empty: the capture then has no sound, or takes
  // it natively through `sound`.
  if (!(*audio)->is_null()) {
    if (!(*audio)->is_object()) return fail(f.wrong("audio", "null or {sampleRate, channels}"));
    const args::Fields a(**audio, args::Style::Capture);
    auto sample_rate = a.whole("sampleRate", 8000, 192'000);
    if (!sample_rate) return fail(sample_rate.error());
    auto channels = a.whole("channels", 1, 2);
    if (!channels) return fail(channels.error());
    r.audio = AudioFormat{static_cast<std::uint32_t>(*sample_rate), static_cast<std::uint32_t>(*channels)};
  }
  auto id = f.optional_text("recordingId", recorder::files::kRecordingIdRule, recorder::files::is_valid_recording_id);
  if (!id) return fail(id.error());
  r.recording_id = *id;
  if (const Json* sound = f.optional("sound")) {
    if (!sound->is_object())
      return fail(f.wrong("sound", "null or {systemAudio, microphone, micSourceId, processing}"));
    // Sound is either pushed in by the page or taken by the pipeline itself; one request cannot
    // ask for both.
    if (r.audio) return fail("`audio` must be null when `sound` is given");
    const args::Fields s(*sound, args::Style::Capture, {}, "sound.");
    NativeSound n;
    if (auto ok = s.flags({{"systemAudio", &n.system_audio}, {"microphone", &n.microphone}}); !ok)
      return fail(ok.error());
    auto mic = s.optional_text("micSourceId", "a source name from list_audio_sources, or null",
                               [](const std::string& t) { return args::plain_text(t, 512); });
    if (!mic) return fail(mic.error());
    n.mic_source = *mic;
    // Without `processing`, the three flags keep the defaults of NativeSound, which are all true.
    if (const Json* p = s.optional("processing")) {
      if (!p->is_object()) return fail(s.wrong("processing", "an object"));
      const args::Fields proc(*p, args::Style::Capture, {}, "sound.processing.");
      if (auto ok = proc.flags({{"noiseSuppression", &n.noise_suppression},
                                {"echoCancellation", &n.echo_cancellation},
                                {"autoGainControl", &n.auto_gain}});
          !ok)
        return fail(ok.error());
    }
    r.sound = n;
  }
  return r;
}

// The factory and the event sink must outlive the recorder: even the destructor can still emit
// slice events. Without `files`, start() refuses a request that carries a recording id.
ScreenCaptureRecorder::ScreenCaptureRecorder(PipelineFactory& factory, EventSink& events,
                                             std::chrono::milliseconds stop_wait,
                                             std::optional<recorder::files::Env> files)
    : factory_(factory), events_(events), stop_wait_(stop_wait), files_(std::move(files)) {}

// The pipeline callbacks capture `this`, so the pipelines have to be gone before the members they
// use.
ScreenCaptureRecorder::~ScreenCaptureRecorder() { drop_all(); }

// An Ended session does not count as active here, yet start() still refuses a new capture until
// that session is stopped, cancelled or dropped. A start in progress does count.
bool ScreenCaptureRecorder::active() const {
  std::lock_guard lock(mutex_);
  for (const auto& [h, s] : sessions_)
    if (s.phase == Phase::Recording || s.phase == Phase::Paused || s.phase == Phase::Stopping) return true;
  return starting_;
}

// Holds mutex_ just at the beginning, while registering the session and at the end. Resolving the
// source and starting the pipeline run unlocked, because the pipeline's callbacks take the same
// mutex. The state is therefore checked again before the pipeline is handed to the session.
Result<Json> ScreenCaptureRecorder::start(const StartRequest& request) {
  auto source = recorder::parse_capture_source_id(request.source_id);
  if (!source) return fail("Invalid capture source id: " + request.source_id);
  std::uint64_t handle = 0;
  {
    std::lock_guard lock(mutex_);
    if (starting_) return fail("A screen capture is already running");
    for (const auto& [h, s] : sessions_)
      if (s.phase != Phase::Stopped) return fail("A screen capture is already running");
    sessions_.clear();  // stopped ones: their untaken slices are no longer wanted
    // Keeps the slot taken while the mutex is released below, when the map does not yet show the
    // new session.
    starting_ = true;
    handle = next_handle_++;
  }
  // Every early return before the pipeline is created must call this; otherwise starting_ stays
  // true and each later start is refused.
  auto finish_start = [this] {
    std::lock_guard lock(mutex_);
    starting_ = false;
  };

  auto target = factory_.resolve(*source);
  if (!target) {
    finish_start();
    return fail("The capture source is not available: " + target.error());
  }
  PipelineConfig config;
  config.target = *target;
  // Even sizes suit the encoder's 4:2:0 picture.
  config.width = std::max<std::uint32_t>(2, target->width & ~1u);
  // Clearing the lowest bit rounds down to even: 1081 becomes 1080. A height of 0 or 1 becomes 0,
  // which the maximum lifts to 2.
  config.height = std::max<std::uint32_t>(2, target->height & ~1u);
  config.video_bits_per_second = request.video_bits_per_second;
  config.audio = request.audio;
  config.native_sound = request.sound;

  std::optional<webm_file::SliceFile> file;
  std::filesystem::path path;
  if (request.recording_id) {
    if (!files_) {
      finish_start();
      return fail("No recordings folder for this screen capture");
    }
    auto claimed =
        recorder::files::claim_recording_file(*files_, *request.recording_id, recorder::files::kWebmExtension);
    if (!claimed) {
      finish_start();
      return fail(claimed.error());
    }
    path = *claimed;
    auto created = webm_file::SliceFile::create(path);
    if (!created) {
      // The claim was made just above, so a file that cannot be created must give it back, or the
      // id would stay claimed.
      recorder::files::release_recording_file(files_->state, *request.recording_id);
      finish_start();
      return fail(created.error());
    }
    file.emplace(std::move(*created));
  }
  // Undoes the claim and the file together for a start that fails later on. It does nothing for a
  // capture kept in memory.
  auto unclaim = [&] {
    if (!request.recording_id) return;
    (void)files_->fs.remove_file(path);
    recorder::files::release_recording_file(files_->state, *request.recording_id);
  };

  {
    // The session goes into the map before the pipeline exists, so output that arrives while
    // start() is still running finds its session. Until the pipeline is attached, s.pipeline is
    // null, which is why the other methods test it.
    std::lock_guard lock(mutex_);
    Session s;
    s.handle = handle;
    s.owner = request.owner;
    s.audio = request.audio;
    s.timeslice_ns = std::uint64_t(request.timeslice_ms) * 1'000'000;
    if (request.recording_id) {
      s.recording_id = *request.recording_id;
      s.path = path;
      s.file = std::move(file);
    }
    sessions_.emplace(handle, std::move(s));
  }
  // The callbacks carry the handle and not a pointer to the session, since the session may be
  // erased while the pipeline still runs. Each looks the handle up again under the mutex.
  PipelineEvents events;
  events.output = [this, handle](std::vector<std::uint8_t> b, std::uint64_t t) { on_output(handle, std::move(b), t); };
  events.preview = [this, handle](std::vector<std::uint8_t> j) { on_preview(handle, std::move(j)); };
  events.error = [this, handle](const std::string& m) { on_error(handle, m); };
  events.ended = [this, handle] { on_ended(handle); };
  events.level = [this, handle](std::string which, double rms_db, double peak_db) {
    std::string owner;
    {
      std::lock_guard lock(mutex_);
      auto it = sessions_.find(handle);
      if (it == sessions_.end() || it->second.phase == Phase::Stopped) return;
      owner = it->second.owner;
    }
    // Turns decibels into an amplitude from 0 to 1: 0 dB gives 1, -20 dB gives 10^-1 = 0.1, and
    // anything above 0 dB is held at 1. From -200 dB down it counts as silence and gives 0.
    auto linear = [](double db) { return db <= -200.0 ? 0.0 : std::clamp(std::pow(10.0, db / 20.0), 0.0, 1.0); };
    // The dB values are floored at -200 because total silence can be minus infinity, which JSON
    // has no number for. The event is sent after the lock is released, with the owner copied under
    // it.
    events_.emit_to(owner, kLevelEvent,
                    nlohmann::json{{"handle", handle},
                                   {"source", which},
                                   {"rms", linear(rms_db)},
                                   {"peak", linear(peak_db)},
                                   {"rmsDb", std::max(rms_db, -200.0)},
                                   {"peakDb", std::max(peak_db, -200.0)}});
  };
  events.mic_lost = [this, handle](std::string message) {
    std::string owner;
    {
      std::lock_guard lock(mutex_);
      auto it = sessions_.find(handle);
      if (it == sessions_.end()) return;
      owner = it->second.owner;
    }
    events_.emit_to(owner, kMicLostEvent, nlohmann::json{{"handle", handle}, {"message", message}});
  };
  auto created = factory_.create(config, std::move(events));
  // A failed create() is carried on as a failed start, so both share the cleanup below.
  Result<void> started = created ? (*created)->start() : Result<void>(fail(created.error()));
  std::shared_ptr<CapturePipeline> pipeline = created ? std::shared_ptr<CapturePipeline>(std::move(*created)) : nullptr;

  std::unique_lock lock(mutex_);
  starting_ = false;
  auto it = sessions_.find(handle);
  // While the mutex was free, the owner may have gone, or an error or an end of stream may have
  // changed the phase. Unless the session is still there and Recording, the new pipeline is given
  // up.
  if (!started || it == sessions_.end() || it->second.phase != Phase::Recording) {
    // Erasing the session also destroys the file object it holds, before unclaim() removes the
    // file from disk.
    if (it != sessions_.end()) sessions_.erase(it);
    lock.unlock();
    pipeline.reset();  // outside the lock: its threads may be waiting for it
    unclaim();
    if (!started) {
      log::error(kLogTarget, "[ScreenCapture] the capture failed to start: " + started.error());
      return fail("The screen capture failed to start: " + started.error());
    }
    return fail("The screen capture was stopped while it started");
  }
  it->second.pipeline = std::move(pipeline);
  log::info(kLogTarget,
            fmt::format("[ScreenCapture] recording {} at {}x{}", request.source_id, config.width, config.height));
  Json answer{{"handle", handle}, {"width", config.width}, {"height", config.height}};
  if (request.recording_id) {
    answer["recordingId"] = *request.recording_id;
    // Opus is named for either kind of sound, pushed by the page or taken natively.
    answer["mimeType"] = config.audio || config.native_sound ? "video/webm;codecs=vp8,opus" : "video/webm;codecs=vp8";
  }
  return answer;
}

// The caller must hold mutex_, and the pointer is good only while it is held and the session is
// not erased. A handle that belongs to another owner gets the same answer as one that does not
// exist.
Result<ScreenCaptureRecorder::Session*> ScreenCaptureRecorder::find(std::string_view owner, std::uint64_t handle) {
  auto it = sessions_.find(handle);
  if (it == sessions_.end() || it->second.owner != owner) return fail(not_found(handle));
  return &it->second;
}

// Timestamps come from the count of frames pushed so far, not from a clock, so the sound forms one
// unbroken line as long as lost batches are filled in. The mutex is held throughout, which keeps
// batches in order.
Result<Json> ScreenCaptureRecorder::push_audio(std::string_view owner, std::uint64_t handle, std::uint64_t sequence,
                                               std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  auto found = find(owner, handle);
  if (!found) return fail(found.error());
  Session& s = **found;
  if (!s.audio) return fail("This screen capture records no sound");
  // A frame is one sample for each channel: 4 bytes in mono, 8 in stereo with 4-byte floats.
  const std::size_t frame_bytes = sizeof(float) * s.audio->channels;
  if (bytes.empty() || bytes.size() % frame_bytes != 0)
    return fail(fmt::format("A sound batch must hold whole frames of {} bytes", frame_bytes));
  const std::uint64_t frames = bytes.size() / frame_bytes;
  if (frames > s.audio->sample_rate) return fail("A sound batch may hold at most one second");
  if (sequence < s.next_sequence)
    return fail(fmt::format("Sound batch {} came again or late; {} was expected", sequence, s.next_sequence));
  // The page sends only sound heard while recording, but late on a busy
  // machine: a batch that comes during a pause was heard before it. Once the
  // stream ends, nothing more is part of the recording.
  if ((s.phase != Phase::Recording && s.phase != Phase::Paused) || !s.pipeline) {
    // The number still moves on for a dropped batch, so the next one accepted does not count it as
    // missing and add silence for it.
    s.next_sequence = sequence + 1;
    return Json{{"accepted", 0}};
  }
  // Both ends are computed from the running total, so rounding does not add up. At 44100 Hz with
  // 1024 frames a batch, the first lasts 23219954 ns and the second 23219955 ns, and the second
  // starts exactly where the first ended.
  auto push = [&s](std::vector<float> samples, std::uint64_t count) {
    const std::uint64_t rate = s.audio->sample_rate;
    const std::uint64_t pts = s.frames_pushed * 1'000'000'000ull / rate;
    s.frames_pushed += count;
    const std::uint64_t end = s.frames_pushed * 1'000'000'000ull / rate;
    s.pipeline->push_audio(std::move(samples), pts, end - pts);
  };
  // Missing batches become silence of this batch's length, so the sound
  // stays in step with the picture.
  const std::uint64_t missing = std::min<std::uint64_t>(sequence - s.next_sequence, 10);
  // If batch 7 comes when 4 was expected, three silent batches go in first. A gap of 50 gives ten,
  // which bounds what one call can allocate.
  for (std::uint64_t i = 0; i < missing; ++i) push(std::vector<float>(frames * s.audio->channels, 0.0f), frames);
  std::vector<float> samples(frames * s.audio->channels);
  // Copied bytewise because the incoming bytes need not be aligned for float.
  std::memcpy(samples.data(), bytes.data(), bytes.size());
  push(std::move(samples), frames);
  s.next_sequence = sequence + 1;
  // Counts the frames of this batch only, without any silence added before it.
  return Json{{"accepted", frames}};
}

// Hands a slice out once and forgets it, which makes room under the limit that on_output() checks.
// Slices left after stop() can still be taken until the next start() clears them.
Result<std::vector<std::uint8_t>> ScreenCaptureRecorder::take_slice(std::string_view owner, std::uint64_t handle,
                                                                    std::uint64_t index) {
  std::lock_guard lock(mutex_);
  auto found = find(owner, handle);
  if (!found) return fail(found.error());
  Session& s = **found;
  if (s.file) return fail("This capture writes its slices to its file; read them with read_recording_chunk");
  if (index >= s.next_index) return fail(fmt::format("Slice {} does not exist yet", index));
  auto it = s.slices.find(index);
  // Indexes are given out without gaps, so one below next_index that is not in the map has been
  // taken before.
  if (it == s.slices.end()) return fail(fmt::format("Slice {} was already taken", index));
  std::vector<std::uint8_t> out = std::move(it->second);
  s.slices.erase(it);
  s.untaken_bytes -= out.size();
  return out;
}

// The phase changes under the lock, but the pipeline is paused after it is released, as its
// threads may be waiting for the mutex in a callback. The shared copy keeps the pipeline alive if
// the session is cancelled meanwhile. Pausing twice succeeds.
Result<Json> ScreenCaptureRecorder::pause(std::string_view owner, std::uint64_t handle) {
  std::shared_ptr<CapturePipeline> pipeline;
  {
    std::lock_guard lock(mutex_);
    auto found = find(owner, handle);
    if (!found) return fail(found.error());
    Session& s = **found;
    if (s.phase == Phase::Paused) return Json{{"state", "paused"}};
    if (s.phase != Phase::Recording) return fail("The screen capture is not recording");
    s.phase = Phase::Paused;
    pipeline = s.pipeline;
  }
  if (pipeline) {
    if (auto r = pipeline->pause(); !r) {
      // A failed pause ends the whole session, so the page gets the ended event as well as this
      // error. on_error() takes the mutex itself and must be called without it.
      on_error(handle, "pausing failed: " + r.error());
      return fail(r.error());
    }
  }
  return Json{{"state", "paused"}};
}

// Mirrors pause(), with the same order of phase, unlock and pipeline call, and the same end of the
// session on failure.
Result<Json> ScreenCaptureRecorder::resume(std::string_view owner, std::uint64_t handle) {
  std::shared_ptr<CapturePipeline> pipeline;
  {
    std::lock_guard lock(mutex_);
    auto found = find(owner, handle);
    if (!found) return fail(found.error());
    Session& s = **found;
    if (s.phase == Phase::Recording) return Json{{"state", "recording"}};
    if (s.phase != Phase::Paused) return fail("The screen capture is not paused");
    s.phase = Phase::Recording;
    pipeline = s.pipeline;
  }
  if (pipeline) {
    if (auto r = pipeline->resume(); !r) {
      on_error(handle, "resuming failed: " + r.error());
      return fail(r.error());
    }
  }
  return Json{{"state", "recording"}};
}

// Works in any phase. A running capture is drained first, an Ended one is closed without waiting,
// and a Stopped one gets its figures again without a second event.
Result<Json> ScreenCaptureRecorder::stop(std::string_view owner, std::uint64_t handle) {
  std::shared_ptr<CapturePipeline> pipeline;
  std::unique_lock lock(mutex_);
  auto found = find(owner, handle);
  if (!found) return fail(found.error());
  Session* s = *found;
  if (s->phase == Phase::Stopped) {
    Json answer{{"slices", s->next_index}};
    if (s->file) answer.update(file_figures(*s));
    return answer;
  }
  if (!s->stream_done) {
    s->phase = Phase::Stopping;
    if (s->pipeline) s->pipeline->end_stream();
    // The wait releases the mutex, which lets on_output() add the last bytes and on_ended() set
    // stream_done. A cancel or a drop may erase the session meanwhile, so the condition looks it
    // up each time.
    const bool done = changed_.wait_for(lock, stop_wait_, [&] {
      auto it = sessions_.find(handle);
      return it == sessions_.end() || it->second.stream_done;
    });
    // The earlier pointer may dangle after the wait, so the session is looked up again.
    auto it = sessions_.find(handle);
    if (it == sessions_.end()) return fail(not_found(handle));
    s = &it->second;
    if (!done) log::warn(kLogTarget, "[ScreenCapture] the stream did not end in time; keeping what was written");
  }
  // After a timeout this makes the bytes gathered so far the last slice. It must come before
  // close_file(), because close_slice() does nothing once the file is closed.
  close_slice(*s);
  close_file(*s);
  s->phase = Phase::Stopped;
  s->stream_done = true;
  // Taken out of the session under the lock, so no other call can reach it, and destroyed after
  // the unlock below because its destructor blocks.
  pipeline = std::move(s->pipeline);
  Json answer{{"handle", handle}, {"slices", s->next_index}};
  if (s->file) answer.update(file_figures(*s));
  events_.emit_to(s->owner, kStoppedEvent, nlohmann::json::parse(answer.dump()));
  lock.unlock();
  free_pipeline(pipeline);
  // The handle is for the event alone; the answer then has the same fields as a repeated stop
  // gives.
  answer.erase("handle");
  return answer;
}

// Discards the capture in any phase, so cancelling a stopped one also removes its finished file,
// as long as its session is still in the map.
Result<Json> ScreenCaptureRecorder::cancel(std::string_view owner, std::uint64_t handle) {
  std::shared_ptr<CapturePipeline> pipeline;
  {
    std::lock_guard lock(mutex_);
    auto found = find(owner, handle);
    if (!found) return fail(found.error());
    pipeline = std::move((*found)->pipeline);
    if ((*found)->file) {
      (*found)->file.reset();
      (void)files_->fs.remove_file((*found)->path);
      recorder::files::release_recording_file(files_->state, (*found)->recording_id);
    }
    sessions_.erase(handle);
    // Wakes a stop() that is waiting on this session; it finds the session gone and reports an
    // unknown handle.
    changed_.notify_all();
  }
  free_pipeline(pipeline);
  return Json(nullptr);
}

Result<Json> ScreenCaptureRecorder::ack_preview(std::string_view owner, std::uint64_t handle) {
  std::lock_guard lock(mutex_);
  auto found = find(owner, handle);
  if (!found) return fail(found.error());
  auto& n = (*found)->preview_in_flight;
  // An acknowledgement too many is ignored, so the unsigned or signed count cannot fall below zero
  // and upset the limit in on_preview().
  if (n > 0) --n;
  return Json(nullptr);
}

// Ends what a vanished page left behind. Its sessions are erased at once, without waiting for the
// end of stream, so bytes still inside the pipeline are not kept.
void ScreenCaptureRecorder::drop_owner(std::string_view owner) {
  std::vector<std::shared_ptr<CapturePipeline>> gone;
  {
    std::lock_guard lock(mutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
      if (it->second.owner != owner) {
        ++it;
        continue;
      }
      if (it->second.phase != Phase::Stopped)
        log::info(kLogTarget, "[ScreenCapture] the page of the capture went away; the capture stops");
      close_slice(it->second);
      close_file(it->second);  // kept whole, for the recovery
      // This may be null, for a stopped session or one still starting; free_pipeline() skips
      // those.
      gone.push_back(std::move(it->second.pipeline));
      it = sessions_.erase(it);
    }
    changed_.notify_all();
  }
  for (auto& pipeline : gone) free_pipeline(pipeline);
}

// Does for all sessions what drop_owner() does for one owner. With the map cleared first, a
// callback that is still running finds no session and returns while its pipeline is being
// destroyed.
void ScreenCaptureRecorder::drop_all() {
  std::vector<std::shared_ptr<CapturePipeline>> gone;
  {
    std::lock_guard lock(mutex_);
    for (auto& [h, s] : sessions_) {
      close_slice(s);
      close_file(s);
      gone.push_back(std::move(s.pipeline));
    }
    sessions_.clear();
    changed_.notify_all();
  }
  for (auto& pipeline : gone) free_pipeline(pipeline);
}

// Remains usable after close_file(), which leaves the file object in place. The duration is cut to
// whole milliseconds: 2,345,678,901 ns gives 2345.
Json ScreenCaptureRecorder::file_figures(const Session& s) const {
  return Json{{"recordingId", s.recording_id},
              {"bytes", s.file ? s.file->whole_bytes() : 0},
              {"durationMs", s.recorded_ns / 1'000'000}};
}

// May be called again without effect. A failed finish is logged and still marks the file closed,
// so it is not tried a second time and the claim is released either way.
void ScreenCaptureRecorder::close_file(Session& s) {
  if (!s.file || s.file_closed) return;
  if (auto done = s.file->finish(s.recorded_ns); !done) log::error(kLogTarget, "[ScreenCapture] " + done.error());
  s.file_closed = true;
  recorder::files::release_recording_file(files_->state, s.recording_id);
}

// Ends the current slice and announces it, either as a range of the file or as a block held in
// memory. The caller holds mutex_. When there is nothing to hand out, no index is used and no
// event is sent.
void ScreenCaptureRecorder::close_slice(Session& s) {
  if (s.file) {
    if (s.file_closed) return;
    auto written = s.file->write_slice(s.recorded_ns);
    // A failed write leaves next_index as it was, and the session goes on.
    if (!written) {
      log::error(kLogTarget, "[ScreenCapture] " + written.error());
      return;
    }
    if (!*written) return;
    const std::uint64_t index = s.next_index++;
    // Recorded before the event goes out, so a page that reads as soon as it hears of the slice
    // finds the new length.
    recorder::files::set_whole_bytes(files_->state, s.recording_id, s.file->whole_bytes());
    events_.emit_to(s.owner, kSliceEvent,
                    nlohmann::json{{"handle", s.handle},
                                   {"index", index},
                                   {"size", (*written)->size},
                                   {"offset", (*written)->offset},
                                   {"wholeBytes", s.file->whole_bytes()},
                                   {"durationMs", s.recorded_ns / 1'000'000}});
    return;
  }
  if (s.current.empty()) return;
  const std::uint64_t index = s.next_index++;
  const std::uint64_t size = s.current.size();
  s.untaken_bytes += size;
  s.slices.emplace(index, std::move(s.current));
  // A moved-from vector has no guaranteed content, so it is made empty explicitly before new bytes
  // are added.
  s.current = {};
  events_.emit_to(s.owner, kSliceEvent, nlohmann::json{{"handle", s.handle}, {"index", index}, {"size", size}});
}

// Ends a session that no stop() has finished. The pipeline stays in the session, because this can
// run on one of its own threads, and destroying it there would make it wait for itself; stop(),
// cancel() or a drop frees it later.
void ScreenCaptureRecorder::end_session(Session& s, const std::string& reason) {
  close_slice(s);
  close_file(s);
  s.phase = Phase::Ended;
  s.stream_done = true;
  nlohmann::json payload{{"handle", s.handle}, {"reason", reason}};
  if (s.file) {
    // Held by name: the range of a loop does not keep a temporary's temporary alive.
    const Json figures = file_figures(s);
    for (auto& [k, v] : figures.items()) payload[k] = nlohmann::json::parse(v.dump());
  }
  events_.emit_to(s.owner, kEndedEvent, payload);
  changed_.notify_all();
}

void ScreenCaptureRecorder::on_output(std::uint64_t handle, std::vector<std::uint8_t> bytes, std::uint64_t running_ns) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(handle);
  if (it == sessions_.end() || it->second.phase == Phase::Stopped || bytes.empty()) return;
  Session& s = it->second;
  // With slices of 1000 ms, bytes at 2,500,000,000 ns fall into bucket 2. A jump from bucket 2 to
  // 5 closes one slice, not three, so slice indexes do not follow from time.
  const std::uint64_t bucket = running_ns / s.timeslice_ns;
  // While the stream drains everything goes into the last slice.
  if (bucket > s.current_bucket && s.phase != Phase::Stopping && s.phase != Phase::Ended) {
    // Closed before the new bytes are added, so they open the next slice and recorded_ns still
    // holds the time of the previous output.
    close_slice(s);
    s.current_bucket = bucket;
  }
  if (s.file) {
    if (!s.file_closed) s.file->append(bytes);
    // The maximum keeps the duration from going back if a chunk carries an earlier time.
    s.recorded_ns = std::max(s.recorded_ns, running_ns);
    return;
  }
  s.current.insert(s.current.end(), bytes.begin(), bytes.end());
  if (s.untaken_bytes + s.current.size() > kMaxUntakenBytes &&
      (s.phase == Phase::Recording || s.phase == Phase::Paused)) {
    log::error(kLogTarget, "[ScreenCapture] the page stopped taking slices; the recording ends to keep them");
    s.phase = Phase::Stopping;
    // Besides preventing a second log entry, this tells on_ended() that the limit caused the end,
    // so it informs the page rather than treating it as a requested stop.
    s.failure_logged = true;
    if (s.pipeline) s.pipeline->end_stream();
    // What the end of stream brings is the last slice; "ended" follows it.
  }
}

void ScreenCaptureRecorder::on_preview(std::uint64_t handle, std::vector<std::uint8_t> jpeg) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(handle);
  if (it == sessions_.end() || it->second.phase != Phase::Recording) return;
  Session& s = it->second;
  // Each frame sent counts until ack_preview() takes it off again.
  if (s.preview_in_flight >= kMaxPreviewInFlight) return;  // the page is behind: skip a frame
  ++s.preview_in_flight;
  events_.emit_all_bytes(kPreviewEvent, std::move(jpeg));
}

// The first failure ends the session and later ones are ignored. If it comes during a stop(),
// end_session() sets stream_done and wakes that call, so it need not wait for its timeout.
void ScreenCaptureRecorder::on_error(std::uint64_t handle, const std::string& message) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(handle);
  if (it == sessions_.end()) return;
  Session& s = it->second;
  if (s.phase == Phase::Stopped || s.phase == Phase::Ended) return;
  if (!s.failure_logged) log::error(kLogTarget, "[ScreenCapture] the capture failed: " + message);
  s.failure_logged = true;
  end_session(s, message);
}

void ScreenCaptureRecorder::on_ended(std::uint64_t handle) {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(handle);
  if (it == sessions_.end()) return;
  Session& s = it->second;
  if (s.phase == Phase::Stopped || s.phase == Phase::Ended) return;
  // A stop in progress waits for this; an end nobody asked for (the slice
  // bound, or the source's own end) tells the page.
  if (s.phase == Phase::Stopping && !s.failure_logged) {
    // The last slice is announced before stop() is woken, so its event precedes the stopped event.
    // Closing the file is left to stop().
    close_slice(s);
    s.stream_done = true;
    changed_.notify_all();
    return;
  }
  // A failure reported through on_error() has already made the session Ended, so failure_logged
  // can be true here only because of the limit on untaken bytes.
  end_session(s, s.failure_logged ? "limit" : "source ended");
}

}  // namespace corvane::webm
