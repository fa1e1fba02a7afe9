/*
 * Captures what the default output plays by recording the monitor source of PulseAudio's default
 * sink. The host opens a connection and looks up the sink; the device it returns reports that
 * sink's format and builds a stream, which stays corked until play. Device and stream share the
 * connection, so its loop lives until both are gone. Calling threads take the loop's lock and
 * wait, while PulseAudio's callbacks run on the loop's thread and signal them. Samples and errors
 * reach the user's callbacks on that same thread.
 */
#include "screen_capture/system_audio/pulse.hpp"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

namespace corvane::system_audio {

namespace {

// One threaded main loop and context; its thread is the capture thread that
// runs every callback. Shared by a device and the stream built on it.
class Connection {
 public:
  // Every wait of one start (connecting, the sink query, the stream, the
  // uncork) shares one deadline, so a stalled server holds the caller (the
  // main thread) for the start's budget in all, not per step.
  static std::shared_ptr<Connection> open(const PulseOptions& options) {
    // Plain new, because make_shared cannot reach the private constructor.
    auto conn = std::shared_ptr<Connection>(new Connection());
    // Set once and never renewed, so building the stream and calling play must also fall within
    // this time. With a timeout of 3 s, a connect that takes 2 s leaves 1 s for everything after
    // it.
    conn->deadline_ = std::chrono::steady_clock::now() + options.start_timeout;
    if (!conn->connect(options)) return nullptr;
    return conn;
  }

  // Also cleans up after a connect that failed halfway, so each member may still be null. Stopping
  // the loop joins its thread, so the last reference must not be dropped from a callback.
  ~Connection() {
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    if (timer_) pa_threaded_mainloop_get_api(loop_)->time_free(timer_);
    if (ctx_) {
      // Cleared first, since disconnecting changes the context's state and would call back into an
      // object that is being destroyed.
      pa_context_set_state_callback(ctx_, nullptr, nullptr);
      pa_context_disconnect(ctx_);
      pa_context_unref(ctx_);
    }
    // The lock must be released before the stop: the loop's thread needs it to finish, and stop
    // waits for that thread.
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  pa_threaded_mainloop* loop() const { return loop_; }
  pa_context* ctx() const { return ctx_; }
  std::string error() const { return pa_strerror(pa_context_errno(ctx_)); }

  // Holds the loop's lock; the capture thread waits while it is held.
  class Lock {
   public:
    // For threads other than the loop's own. Callbacks already run with the lock held and must not
    // take it again.
    explicit Lock(const Connection& c) : loop_(c.loop_) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

  // Waits (lock held) until `done` holds or the start's deadline has passed.
  template <class Done>
  bool wait(Done done) {
    const auto end = deadline_;
    // The condition is checked again after every wake-up, because all callbacks share one signal.
    // It is checked before the deadline, so an answer that is already in counts even when time is
    // up.
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      arm_timer(end);
      // Gives up the lock while it sleeps and holds it again on return; otherwise the loop's
      // thread could not run the callback being waited for.
      pa_threaded_mainloop_wait(loop_);
    }
    return true;
  }

  // Wakes the waiter; callbacks on the loop's thread call this.
  void signal() { pa_threaded_mainloop_signal(loop_, 0); }

 private:
  Connection() = default;

  bool connect(const PulseOptions& options) {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return false;
    ctx_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Corvane");
    if (!ctx_) return false;
    pa_context_set_state_callback(
        ctx_, [](pa_context*, void* self) { static_cast<Connection*>(self)->signal(); }, this);
    const char* server = options.server ? options.server->c_str() : nullptr;
    // Never start a server of our own: no server means no output device.
    if (pa_context_connect(ctx_, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    // The loop's thread exists from here on. The setup above could do without the lock; everything
    // below needs it.
    if (pa_threaded_mainloop_start(loop_) < 0) return false;
    Lock lock(*this);
    const bool settled = wait([this] {
      const auto s = pa_context_get_state(ctx_);
      // Failed and terminated states end the wait too, so a refused connection returns at once
      // instead of using up the deadline.
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    return settled && pa_context_get_state(ctx_) == PA_CONTEXT_READY;
  }

  // A wake-up at the deadline, so a silent server cannot hold a wait forever.
  void arm_timer(std::chrono::steady_clock::time_point end) {
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
    // The deadline is on the steady clock but the timer takes wall-clock time, so only the time
    // left is carried over.
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - std::chrono::steady_clock::now());
    struct timeval tv;
    pa_gettimeofday(&tv);
    // The extra 1000 µs make the timer fire just after the deadline, when wait sees that time is
    // up: 250 ms left gives 251,000 µs. The floor at 0 keeps a negative remainder from turning
    // into a huge unsigned one.
    pa_timeval_add(&tv, static_cast<pa_usec_t>(std::max<std::int64_t>(left.count(), 0)) + 1000);
    // One timer serves every wait and is re-armed each time; the destructor frees it.
    if (timer_) {
      api->time_restart(timer_, &tv);
    } else {
      timer_ = api->time_new(
          api, &tv,
          [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
            static_cast<Connection*>(self)->signal();
          },
          this);
    }
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* ctx_ = nullptr;
  pa_time_event* timer_ = nullptr;
  std::chrono::steady_clock::time_point deadline_;
};

// done means the server's reply is complete, found that it contained a sink. An empty monitor
// means there is nothing to record from, and building a stream then fails.
struct SinkInfo {
  bool done = false;
  bool found = false;
  pa_sample_spec spec{};
  pa_channel_map map{};
  std::string monitor;
};

// The default sink's description, asked under the loop's lock.
bool query_default_sink(Connection& conn, SinkInfo& out, std::string& error) {
  struct ServerQuery {
    Connection* conn;
    bool done = false;
    std::string sink;
  } server{&conn, false, {}};
  pa_operation* op = pa_context_get_server_info(
      conn.ctx(),
      [](pa_context*, const pa_server_info* info, void* p) {
        auto* q = static_cast<ServerQuery*>(p);
        // Copied, because the info belongs to PulseAudio and is valid only during the callback.
        if (info && info->default_sink_name) q->sink = info->default_sink_name;
        q->done = true;
        q->conn->signal();
      },
      &server);
  if (!op) {
    error = conn.error();
    return false;
  }
  const bool answered = conn.wait([&] { return server.done; });
  pa_operation_unref(op);
  if (!answered) {
    error = "the audio server did not answer";
    return false;
  }
  // The server can answer without naming a default sink, which is not the same as giving no
  // answer.
  if (server.sink.empty()) {
    error = "no default output";
    return false;
  }

  struct SinkQuery {
    Connection* conn;
    SinkInfo* out;
  } sink{&conn, &out};
  op = pa_context_get_sink_info_by_name(
      conn.ctx(), server.sink.c_str(),
      [](pa_context*, const pa_sink_info* info, int eol, void* p) {
        auto* q = static_cast<SinkQuery*>(p);
        if (info && !q->out->found) {
          q->out->found = true;
          q->out->spec = info->sample_spec;
          q->out->map = info->channel_map;
          q->out->monitor = info->monitor_source_name ? info->monitor_source_name : "";
        }
        // The callback runs once for the sink with eol 0, then once more without info to close the
        // list. A negative eol reports an error; that also finishes the wait, with found still
        // false.
        if (eol != 0) {
          q->out->done = true;
          q->conn->signal();
        }
      },
      &sink);
  if (!op) {
    error = conn.error();
    return false;
  }
  const bool listed = conn.wait([&] { return out.done; });
  pa_operation_unref(op);
  if (!listed) {
    error = "the audio server did not answer";
    return false;
  }
  if (!out.found) {
    error = conn.error();
    return false;
  }
  return true;
}

class PulseStream final : public LoopbackStream {
 public:
  PulseStream(std::shared_ptr<Connection> conn, SamplesCallback on_samples, ErrorCallback on_error)
      : conn_(std::move(conn)), on_samples_(std::move(on_samples)), on_error_(std::move(on_error)) {}

  // Taking the lock keeps the capture thread out of the callbacks while they are removed. It must
  // therefore not run on that thread. The lock is released at the end of this body, before conn_
  // can drop the last reference and stop the loop.
  ~PulseStream() override {
    Connection::Lock lock(*conn_);
    if (stream_) {
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    // The device may keep the connection alive after the stream is gone, so the context must no
    // longer point to this object.
    pa_context_set_state_callback(
        conn_->ctx(), [](pa_context*, void*) {}, nullptr);
  }

  Result<void> connect(const OutputConfig& config, const std::string& monitor, const pa_channel_map* sink_map) {
    Connection::Lock lock(*conn_);
    // The server converts to this format, so the samples arrive as 32-bit floats whatever the sink
    // uses.
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, config.sample_rate, static_cast<std::uint8_t>(config.channels)};
    if (!pa_sample_spec_valid(&spec)) return fail("unsupported stream configuration");
    pa_channel_map map;
    const pa_channel_map* use_map = nullptr;
    // The sink's own map keeps its speaker order, but it fits only the same number of channels.
    // Otherwise a default map is used, or none if PulseAudio has no default for that count.
    if (sink_map && sink_map->channels == spec.channels) {
      use_map = sink_map;
    } else if (pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT)) {
      use_map = &map;
    }
    stream_ = pa_stream_new(conn_->ctx(), "System audio", &spec, use_map);
    if (!stream_) return fail(conn_->error());
    pa_stream_set_state_callback(
        stream_, [](pa_stream*, void* self) { static_cast<PulseStream*>(self)->on_state(); }, this);
    pa_stream_set_read_callback(
        stream_, [](pa_stream*, size_t, void* self) { static_cast<PulseStream*>(self)->on_readable(); }, this);
    // About 20 ms per buffer, never under the 256 samples an event needs.
    const auto frame = static_cast<std::uint32_t>(pa_frame_size(&spec));
    // 48000 Hz stereo gives max(960, 128) = 960 frames of 8 bytes, a fragment of 7680 bytes. At
    // 8000 Hz mono the minimum wins: max(160, 256) = 256 frames, 1024 bytes.
    const std::uint32_t frames =
        std::max<std::uint32_t>(config.sample_rate / 50, (256 + spec.channels - 1) / spec.channels);
    pa_buffer_attr attr;
    // The value -1 leaves a field to the server. Only maxlength and fragsize matter for recording;
    // the three fields below are for playback.
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = frames * frame;
    fragment_bytes_ = attr.fragsize;
    // Less than one fragment is ever left waiting, so a block of up to one more fragment fits
    // without a reallocation on the capture thread.
    pending_.reserve(fragment_bytes_ * 2);
    // Starting corked holds samples back until play. The latency flag asks the server to fit the
    // device's latency to fragsize.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
    if (pa_stream_connect_record(stream_, monitor.c_str(), &attr, flags) < 0) return fail(conn_->error());
    // While this waits, playing_ is still false, so a stream that fails here is returned as an
    // error and not also sent to on_error_.
    const bool settled = conn_->wait([this] {
      const auto s = pa_stream_get_state(stream_);
      return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
    });
    if (!settled) return fail("the audio server did not answer");
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return fail(conn_->error());
    // Takes the place of the connection's own state callback: from here a lost server is reported
    // to on_error_ instead of waking a waiter.
    pa_context_set_state_callback(
        conn_->ctx(), [](pa_context*, void* self) { static_cast<PulseStream*>(self)->on_context_state(); }, this);
    return {};
  }

  Result<void> play() override {
    Connection::Lock lock(*conn_);
    struct Cork {
      Connection* conn;
      bool done = false;
      bool ok = false;
    } cork{conn_.get()};
    // The 0 uncorks the stream. The reply comes on the loop's thread and is copied into cork for
    // the wait below.
    pa_operation* op = pa_stream_cork(
        stream_, 0,
        [](pa_stream*, int success, void* p) {
          auto* c = static_cast<Cork*>(p);
          c->ok = success != 0;
          c->done = true;
          c->conn->signal();
        },
        &cork);
    if (!op) return fail(conn_->error());
    const bool answered = conn_->wait([&] { return cork.done; });
    pa_operation_unref(op);
    if (!answered) return fail("the audio server did not answer");
    if (!cork.ok) return fail(conn_->error());
    // Set under the lock, so on_state sees it only once play has succeeded and reports failures
    // from then on.
    playing_ = true;
    return {};
  }

 private:
  void on_readable() {
    // Drains everything that is buffered, since one callback may stand for several fragments.
    for (;;) {
      const void* data = nullptr;
      size_t bytes = 0;
      if (pa_stream_peek(stream_, &data, &bytes) < 0) {
        report(conn_->error());
        return;
      }
      // An empty peek must not be followed by a drop, unlike a hole, which has to be dropped to
      // get past it.
      if (bytes == 0) return;  // nothing buffered
      // No data with a size is a hole in the stream: skipped.
      if (data) collect(static_cast<const std::uint8_t*>(data), bytes);
      // Makes the peeked memory invalid, so collect has to copy it first.
      pa_stream_drop(stream_);
    }
  }

  // The server hands over its memory blocks as they come, often 10 ms or
  // less; they are gathered into buffers of the fragment size (about 20 ms).
  void collect(const std::uint8_t* data, std::size_t bytes) {
    pending_.insert(pending_.end(), data, data + bytes);
    if (pending_.size() < fragment_bytes_) return;
    // Hands over all that has gathered, which can be more than one fragment. With 7680-byte
    // fragments and 10 ms blocks of 3840 bytes, the first block waits and the second delivers 1920
    // samples.
    deliver(reinterpret_cast<const float*>(pending_.data()), pending_.size() / sizeof(float));
    pending_.clear();
  }

  void deliver(const float* samples, std::size_t count) {
    try {
      // An exception must not leave here, because the callers above are PulseAudio's C code.
      on_samples_(samples, count);
    } catch (const std::exception&) {
      // Out of memory for one buffer: that buffer is lost, the capture goes on.
    }
  }

  void on_state() {
    // Signals first, for the wait in connect, which looks at the state itself.
    conn_->signal();
    if (playing_ && !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) report(conn_->error());
  }

  void on_context_state() {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(conn_->ctx()))) report(conn_->error());
  }

  void report(const std::string& error) {
    // A lost server can fail both the stream and the context. Only the first failure is passed on,
    // so on_error_ runs at most once per stream.
    if (reported_) return;
    reported_ = true;
    try {
      on_error_(error);
    } catch (const std::exception&) {
    }
  }

  std::shared_ptr<Connection> conn_;
  SamplesCallback on_samples_;
  ErrorCallback on_error_;
  pa_stream* stream_ = nullptr;
  std::vector<std::uint8_t> pending_;  // float samples, 4-byte aligned by the allocator
  std::size_t fragment_bytes_ = 0;
  bool playing_ = false;
  bool reported_ = false;
};

// Holds the sink as it was when the device was opened. A later change of the default output is not
// followed; that takes a new device from the host.
class PulseDevice final : public OutputDevice {
 public:
  PulseDevice(std::shared_ptr<Connection> conn, SinkInfo sink) : conn_(std::move(conn)), sink_(std::move(sink)) {}

  Result<OutputConfig> default_output_config() override {
    if (sink_.spec.rate == 0 || sink_.spec.channels == 0) return fail("the output device reports no format");
    return OutputConfig{sink_.spec.rate, sink_.spec.channels};
  }

  Result<std::unique_ptr<LoopbackStream>> build_loopback_stream(const OutputConfig& config, SamplesCallback on_samples,
                                                                ErrorCallback on_error) override {
    if (sink_.monitor.empty()) return fail("the output device has no monitor source");
    auto stream = std::make_unique<PulseStream>(conn_, std::move(on_samples), std::move(on_error));
    // On failure the half-built stream is destroyed on return, which disconnects whatever connect
    // had set up.
    if (auto r = stream->connect(config, sink_.monitor, &sink_.map); !r) return fail(r.error());
    return std::unique_ptr<LoopbackStream>(std::move(stream));
  }

 private:
  std::shared_ptr<Connection> conn_;
  SinkInfo sink_;
};

class PulseHost final : public AudioHost {
 public:
  explicit PulseHost(PulseOptions options) : options_(std::move(options)) {}

  std::unique_ptr<OutputDevice> default_output_device() override {
    // Each call makes its own connection, with its own thread and deadline.
    auto conn = Connection::open(options_);
    if (!conn) return nullptr;
    SinkInfo sink;
    std::string error;
    {
      // The lock has its own scope because it must be released before conn goes away. That holds
      // on the early return too, where the connection is destroyed right after the lock.
      Connection::Lock lock(*conn);
      if (!query_default_sink(*conn, sink, error)) return nullptr;
    }
    return std::make_unique<PulseDevice>(std::move(conn), std::move(sink));
  }

 private:
  PulseOptions options_;
};

}  // namespace

std::unique_ptr<AudioHost> make_pulse_audio_host(PulseOptions options) {
  // Nothing is connected yet; the server is first contacted when the default device is asked for.
  return std::make_unique<PulseHost>(std::move(options));
}

}  // namespace corvane::system_audio
