// The capture pipeline over GStreamer: ximagesrc (a monitor's rectangle or a
// window) at 30 frames per second, scaled to the start size, VP8 at a
// constant rate; the page's sound through appsrc and Opus; WebM out through
// an appsink. A second branch gives small JPEG frames for the preview.
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "common/log.hpp"
#include "screen_capture/capture/x11_service.hpp"
#include "screen_capture/portal/screencast.hpp"
#include "screen_capture/sound_recorder/pause_gate.hpp"
#include "screen_capture/webm_recorder/pipeline.hpp"

namespace corvane::webm {
namespace {

constexpr std::uint32_t kPreviewWidth = 640;

Result<void> init_gstreamer() {
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [] {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
      failure = error ? error->message : "GStreamer did not start";
      if (error) g_error_free(error);
    }
  });
  if (!failure.empty()) return fail(failure);
  return {};
}

// The muxer waits for both tracks, and the page's sound arrives late (its
// batches, the trip over), more so on a busy machine. So the sinks do not
// wait for a first buffer to start (the pipeline would not run until sound
// came), the encoded picture waits before the muxer for up to 30 s, and a
// raw frame the encoder cannot take in time is dropped. Else the tee would
// block, and the capture and its preview stall with it.
// The encoder runs on one thread: libvpx's threads wait for each other
// spinning, and with fewer free cores than threads it fell to a few frames
// a second. Its backlog is at most a second of picture, which is what a stop
// still has to encode.
std::string describe_sound(const NativeSound& n);

std::string describe(const PipelineConfig& c) {
  const auto& t = c.target;
  std::string source;
  if (t.kind == CaptureTarget::Kind::PipeWire)
    // The desktop sends a frame when the screen changes: the last one is
    // sent again meanwhile, so a still screen is recorded too. The rate the
    // desktop chose is the source's own, hence the rate after videorate.
    source =
        fmt::format("pipewiresrc name=src fd={} path={} always-copy=true keepalive-time=100 ! videorate ! videoconvert",
                    t.pipewire_fd, t.pipewire_node);
  else if (t.kind == CaptureTarget::Kind::Window)
    source = fmt::format("ximagesrc name=src use-damage=false show-pointer=true xid={}", t.xid);
  else
    source = fmt::format("ximagesrc name=src use-damage=false show-pointer=true startx={} starty={} endx={} endy={}",
                         t.x, t.y, t.x + std::int64_t(t.width) - 1, t.y + std::int64_t(t.height) - 1);
  const std::uint32_t pw = std::min(kPreviewWidth, c.width) & ~1u;
  const std::uint32_t ph = std::max<std::uint32_t>(2, std::uint32_t(std::uint64_t(c.height) * pw / c.width) & ~1u);
  std::string text = fmt::format(
      "{} ! video/x-raw,framerate=30/1 ! videorate ! video/x-raw,framerate=30/1 ! videoconvert ! videoscale ! "
      "video/x-raw,format=I420,width={},height={},pixel-aspect-ratio=1/1 ! tee name=t "
      "t. ! queue name=vq leaky=downstream max-size-buffers=0 max-size-time=1000000000 max-size-bytes=33554432 ! "
      "vp8enc deadline=1 cpu-used=8 threads=1 end-usage=cbr target-bitrate={} keyframe-max-dist=60 ! "
      "queue max-size-buffers=0 max-size-bytes=0 max-size-time=30000000000 ! mux. "
      "t. ! queue leaky=downstream max-size-buffers=2 ! videorate drop-only=true ! video/x-raw,framerate=2/1 ! "
      "videoscale ! video/x-raw,width={},height={} ! jpegenc quality=70 ! "
      "appsink name=preview sync=false async=false max-buffers=2 drop=true ",
      source, c.width, c.height, c.video_bits_per_second, pw, ph);
  if (c.audio) {
    text += fmt::format(
        "appsrc name=audio is-live=true format=time do-timestamp=false max-bytes=0 block=false "
        "caps=audio/x-raw,format=F32LE,layout=interleaved,rate={},channels={} ! audioconvert ! audioresample ! "
        "opusenc bitrate=128000 ! queue max-size-buffers=0 max-size-bytes=0 max-size-time=30000000000 ! mux. ",
        c.audio->sample_rate, c.audio->channels);
  }
  if (c.native_sound && (c.native_sound->system_audio || c.native_sound->microphone))
    text += describe_sound(*c.native_sound);
  text += "webmmux name=mux streamable=true ! appsink name=out sync=false async=false";
  return text;
}

bool has_element(const char* name) {
  GstElementFactory* f = gst_element_factory_find(name);
  if (!f) return false;
  gst_object_unref(f);
  return true;
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

// The system sound and the microphone, each metered, mixed into one Opus
// track. The system branch is also the echo canceller's reference: it is
// what the speakers play. The mixer waits up to a second for a late input:
// on a busy machine a branch that falls behind would otherwise be dropped as
// late from then on, and its sound lost.
std::string describe_sound(const NativeSound& n) {
  static std::atomic<std::uint64_t> counter{0};
  const std::string probe = fmt::format("cv_screen_echo_probe_{}", ++counter);
  const bool dsp =
      n.microphone && (n.noise_suppression || n.echo_cancellation || n.auto_gain) && has_element("webrtcdsp");
  const bool echo = dsp && n.echo_cancellation && n.system_audio && has_element("webrtcechoprobe");
  constexpr const char* kMixCaps = "audio/x-raw,format=F32LE,layout=interleaved,rate=48000,channels=2";
  std::string text = fmt::format(
      "audiomixer name=amix start-time-selection=first latency=1000000000 ! {} ! audioconvert ! "
      "opusenc bitrate=128000 ! "
      "queue max-size-buffers=0 max-size-bytes=0 max-size-time=30000000000 ! mux. ",
      kMixCaps);
  if (n.system_audio) {
    text += fmt::format(
        "pulsesrc name=sys client-name=Corvane device=@DEFAULT_MONITOR@ ! audioconvert ! audioresample ! "
        "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=2 ! {}"
        "level name=syslevel interval=200000000 ! audioconvert ! {} ! queue max-size-time=3000000000 ! amix. ",
        echo ? "webrtcechoprobe name=" + probe + " ! " : std::string(), kMixCaps);
  }
  if (n.microphone) {
    std::string source = "pulsesrc name=mic client-name=Corvane ";
    if (n.mic_source) source += "device=" + quoted(*n.mic_source) + " ";
    text += source +
            "! audioconvert ! audioresample ! audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1 ! ";
    if (dsp)
      text += fmt::format(
          "webrtcdsp high-pass-filter=true echo-cancel={} noise-suppression={} gain-control={} voice-detection=false "
          "{} ! ",
          echo, n.noise_suppression, n.auto_gain, echo ? "probe=" + probe : std::string());
    text += fmt::format(
        "level name=miclevel interval=200000000 ! audioconvert ! {} ! queue name=micq max-size-time=3000000000 ! "
        "amix. ",
        kMixCaps);
  }
  return text;
}

class GstPipeline final : public CapturePipeline {
 public:
  GstPipeline(GstElement* pipeline, PipelineEvents events, std::uint64_t window,
              std::optional<std::string> mic_device = std::nullopt, std::shared_ptr<void> keep = nullptr,
              std::function<bool()> source_gone = nullptr)
      : pipeline_(pipeline),
        window_(window),
        mic_device_(std::move(mic_device)),
        keep_(std::move(keep)),
        source_gone_(std::move(source_gone)),
        events_(std::move(events)) {
    out_ = gst_bin_get_by_name(GST_BIN(pipeline_), "out");
    preview_ = gst_bin_get_by_name(GST_BIN(pipeline_), "preview");
    audio_ = gst_bin_get_by_name(GST_BIN(pipeline_), "audio");
    src_ = gst_bin_get_by_name(GST_BIN(pipeline_), "src");
    mic_ = gst_bin_get_by_name(GST_BIN(pipeline_), "mic");
    sys_ = gst_bin_get_by_name(GST_BIN(pipeline_), "sys");
    if (mic_) {
      GstPad* pad = gst_element_get_static_pad(mic_, "src");
      gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &GstPipeline::on_mic_sound, this, nullptr);
      gst_object_unref(pad);
    }
    // The picture's clock for the sound too, so that a sound device which
    // goes away takes no clock with it.
    if (GstElement* mix = gst_bin_get_by_name(GST_BIN(pipeline_), "amix")) {
      gst_object_unref(mix);
      gated_ = true;
      add_gate("vq", "sink");
      add_gate("amix", "src");
    }
    GstClock* clock = gst_system_clock_obtain();
    gst_pipeline_use_clock(reinterpret_cast<::GstPipeline*>(pipeline_), clock);
    gst_object_unref(clock);
    GstAppSinkCallbacks out_cb{};
    out_cb.new_sample = &GstPipeline::on_output;
    gst_app_sink_set_callbacks(GST_APP_SINK(out_), &out_cb, this, nullptr);
    GstAppSinkCallbacks preview_cb{};
    preview_cb.new_sample = &GstPipeline::on_preview;
    gst_app_sink_set_callbacks(GST_APP_SINK(preview_), &preview_cb, this, nullptr);
  }

  ~GstPipeline() override {
    quit_ = true;
    if (bus_thread_.joinable()) bus_thread_.join();
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    for (GstElement* e : {out_, preview_, audio_, src_, mic_, sys_})
      if (e) gst_object_unref(e);
    gst_object_unref(pipeline_);
  }

  Result<void> start() override {
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
      return fail(first_error().value_or("the pipeline did not start"));
    bus_thread_ = std::thread([this] { watch_bus(); });
    return {};
  }
  // With the page's sound the pipeline itself pauses (the page stamps its
  // sound). The sound devices would stamp theirs across the pause, so with
  // native sound the pipeline plays on and the gate leaves the pause out of
  // both tracks alike.
  Result<void> pause() override {
    if (gated_) {
      gate_.pause(running_time());
      return {};
    }
    if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
      return fail("the pipeline did not pause");
    paused_ = true;
    return {};
  }
  Result<void> resume() override {
    if (gated_) {
      gate_.resume(running_time());
      return {};
    }
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
      return fail("the pipeline did not resume");
    paused_ = false;
    return {};
  }
  std::uint64_t running_time() {
    const GstClockTime t = gst_element_get_current_running_time(pipeline_);
    return GST_CLOCK_TIME_IS_VALID(t) ? t : 0;
  }
  static GstPadProbeReturn on_gate(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* self = static_cast<GstPipeline*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!GST_BUFFER_PTS_IS_VALID(buffer)) return GST_PAD_PROBE_OK;
    auto mapped = self->gate_.map(GST_BUFFER_PTS(buffer));
    if (!mapped) return GST_PAD_PROBE_DROP;
    if (*mapped == GST_BUFFER_PTS(buffer)) return GST_PAD_PROBE_OK;
    buffer = gst_buffer_make_writable(buffer);
    GST_BUFFER_PTS(buffer) = *mapped;
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
  }
  void add_gate(const char* element, const char* pad_name) {
    GstElement* e = gst_bin_get_by_name(GST_BIN(pipeline_), element);
    if (!e) return;
    GstPad* pad = gst_element_get_static_pad(e, pad_name);
    if (pad) {
      gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &GstPipeline::on_gate, this, nullptr);
      gst_object_unref(pad);
    }
    gst_object_unref(e);
  }
  void push_audio(std::vector<float> samples, std::uint64_t pts_ns, std::uint64_t duration_ns) override {
    if (!audio_) return;
    const gsize size = samples.size() * sizeof(float);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
    gst_buffer_fill(buffer, 0, samples.data(), size);
    GST_BUFFER_PTS(buffer) = pts_ns;
    GST_BUFFER_DURATION(buffer) = duration_ns;
    gst_app_src_push_buffer(GST_APP_SRC(audio_), buffer);  // takes the buffer
  }
  void end_stream() override { end_requested_ = true; }

 private:
  // The bytes of the sink's next sample; none when it has none.
  static std::optional<std::vector<std::uint8_t>> pull(GstAppSink* sink) {
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return std::nullopt;
    std::optional<std::vector<std::uint8_t>> out;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      out.emplace(map.data, map.data + map.size);
      gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return out;
  }
  static GstFlowReturn on_output(GstAppSink* sink, gpointer data) {
    auto* self = static_cast<GstPipeline*>(data);
    if (auto bytes = pull(sink)) {
      const GstClockTime now = gst_element_get_current_running_time(self->pipeline_);
      const std::uint64_t at = GST_CLOCK_TIME_IS_VALID(now) ? now : 0;
      self->events_.output(std::move(*bytes), self->gated_ ? self->gate_.recorded(at) : at);
    }
    return GST_FLOW_OK;
  }
  static GstFlowReturn on_preview(GstAppSink* sink, gpointer data) {
    auto* self = static_cast<GstPipeline*>(data);
    if (auto jpeg = pull(sink)) self->events_.preview(std::move(*jpeg));
    return GST_FLOW_OK;
  }

  std::optional<std::string> first_error() {
    GstBus* bus = gst_element_get_bus(pipeline_);
    std::optional<std::string> text;
    while (GstMessage* m = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
      if (!text) text = error_text(m);
      gst_message_unref(m);
    }
    gst_object_unref(bus);
    return text;
  }
  static std::string error_text(GstMessage* m) {
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(m, &error, &debug);
    std::string text = fmt::format("{}: {}", GST_OBJECT_NAME(GST_MESSAGE_SRC(m)), error ? error->message : "error");
    if (error) g_error_free(error);
    g_free(debug);
    return text;
  }

  // ximagesrc goes on grabbing a window that was closed: asked every half
  // second, a window the server no longer knows (or a lost display) ends it.
  struct WindowWatch {
    xcb_connection_t* c = nullptr;
    std::uint64_t xid = 0;
    int countdown = 0;
    explicit WindowWatch(std::uint64_t window) : xid(window) {
      if (xid) c = xcb_connect(nullptr, nullptr);
    }
    ~WindowWatch() {
      if (c) xcb_disconnect(c);
    }
    bool gone() {
      if (!c || ++countdown < 10) return false;
      countdown = 0;
      if (xcb_connection_has_error(c)) return true;
      xcb_generic_error_t* error = nullptr;
      auto* reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(xid)), &error);
      const bool missing = !reply;
      std::free(reply);
      std::free(error);
      return missing;
    }
  };

  // source_gone: the desktop ended its share, see end_past_source().
  void send_end(bool source_gone = false) {
    // A paused live source makes no data, so no end either.
    if (paused_) gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    if (audio_) gst_app_src_end_of_stream(GST_APP_SRC(audio_));
    for (GstElement* e : {sys_, mic_})
      if (e) gst_element_send_event(e, gst_event_new_eos());
    if (source_gone)
      end_past_source();
    else
      gst_element_send_event(src_, gst_event_new_eos());
  }
  // Once the desktop ended its share, pipewiresrc asks for no more frames
  // and never ends its stream: the muxer would keep what it still holds
  // (the sound past the last frame written, the frames the rate converter
  // and the encoder hold) until the stop gave up on the end. So the end is
  // sent past the source, and what was taken in is written.
  void end_past_source() {
    GstPad* out = gst_element_get_static_pad(src_, "src");
    GstPad* next = out ? gst_pad_get_peer(out) : nullptr;
    if (next) {
      gst_pad_send_event(next, gst_event_new_eos());
      gst_object_unref(next);
    }
    if (out) gst_object_unref(out);
  }

  static GstPadProbeReturn on_mic_sound(GstPad*, GstPadProbeInfo*, gpointer data) {
    static_cast<GstPipeline*>(data)->mic_sound_ms_ = now_ms();
    return GST_PAD_PROBE_OK;
  }
  static std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }

  void on_level(GstMessage* m) {
    const GstStructure* s = gst_message_get_structure(m);
    if (!s || !gst_structure_has_name(s, "level") || !events_.level) return;
    const std::string which = std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(m))) == "miclevel" ? "mic" : "system";
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    auto loudest = [s](const char* field) {
      double best = -200.0;
      const GValue* v = gst_structure_get_value(s, field);
      if (!v || G_VALUE_TYPE(v) != g_value_array_get_type()) return best;
      auto* array = static_cast<GValueArray*>(g_value_get_boxed(v));
      for (guint i = 0; array && i < array->n_values; ++i) {
        const double db = g_value_get_double(g_value_array_get_nth(array, i));
        if (std::isfinite(db) && db > best) best = db;
      }
      return best;
    };
    G_GNUC_END_IGNORE_DEPRECATIONS
    events_.level(which, loudest("rms"), loudest("peak"));
  }

  // The microphone went away (no sound from it, or the server moved its
  // stream elsewhere): its input to the mix is muted, the recording goes on.
  void check_mic() {
    if (!mic_ || mic_lost_ || paused_) return;
    std::optional<std::string> gone;
    if (now_ms() - mic_sound_ms_.load() > 2000) gone = "the microphone stopped sending sound";
    if (!gone && mic_device_) {
      gchar* current = nullptr;
      g_object_get(mic_, "current-device", &current, nullptr);
      if (current && *current && *mic_device_ != current)
        gone = fmt::format("the microphone went away; the sound server moved it to {}", current);
      g_free(current);
    }
    if (!gone) return;
    mic_lost_ = true;
    mute_mic();
    log::warn("app_lib::screen_capture::webm_recorder", "[ScreenCapture] " + *gone + "; recording on without it");
    if (events_.mic_lost) events_.mic_lost(*gone);
  }
  void mute_mic() {
    GstElement* queue = gst_bin_get_by_name(GST_BIN(pipeline_), "micq");
    if (!queue) return;
    GstPad* out = gst_element_get_static_pad(queue, "src");
    if (GstPad* mixer_pad = out ? gst_pad_get_peer(out) : nullptr) {
      g_object_set(mixer_pad, "mute", TRUE, nullptr);
      gst_object_unref(mixer_pad);
    }
    if (out) gst_object_unref(out);
    gst_object_unref(queue);
  }

  void watch_bus() {
    GstBus* bus = gst_element_get_bus(pipeline_);
    bool sent_end = false, finished = false;
    // A closed window's recording is ended like a stop, so what the encoder
    // and the muxer still hold is written before the end is reported; if
    // the end does not come through, it is reported after a while anyway.
    bool window_closed = false, past_source = false;
    int closed_ticks = 0;
    constexpr int kClosedTicks = 200;  // 10 s of 50 ms, as long as a stop waits
    constexpr const char* kWindowClosed = "the recorded window was closed";
    constexpr const char* kShareEnded = "the desktop ended the screen share";
    WindowWatch window(window_);
    // The desktop ended its share (its indicator's stop): like a closed window.
    const char* gone_text = kWindowClosed;
    while (!quit_) {
      if (!finished && !sent_end && window.gone()) {
        window_closed = sent_end = true;
        send_end();
      }
      if (!finished && !sent_end && source_gone_ && source_gone_()) {
        window_closed = sent_end = true;
        gone_text = kShareEnded;
        send_end(true);
      }
      if (end_requested_ && !sent_end && !finished) {
        sent_end = true;
        send_end();
      }
      // A stop asked just before the desktop's end was seen: the source
      // will not end its stream either.
      if (sent_end && !finished && !window_closed && !past_source && source_gone_ && source_gone_()) {
        past_source = true;
        end_past_source();
      }
      if (window_closed && !finished && ++closed_ticks > kClosedTicks) {
        finished = true;
        events_.error(gone_text);
      }
      if (!finished && !sent_end) check_mic();
      GstMessage* m = gst_bus_timed_pop_filtered(
          bus, 50 * GST_MSECOND, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS | GST_MESSAGE_ELEMENT));
      if (m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_ELEMENT) {
        on_level(m);
        gst_message_unref(m);
        continue;
      }
      // A microphone that fails is lost, not the recording.
      if (m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR && mic_ && GST_MESSAGE_SRC(m) == GST_OBJECT(mic_) &&
          !finished) {
        if (!mic_lost_) {
          mic_lost_ = true;
          mute_mic();
          const std::string text = error_text(m);
          log::warn("app_lib::screen_capture::webm_recorder",
                    "[ScreenCapture] the microphone failed: " + text + "; recording on without it");
          if (events_.mic_lost) events_.mic_lost(text);
        }
        gst_message_unref(m);
        continue;
      }
      if (!m || finished) {
        if (m) gst_message_unref(m);
        continue;
      }
      finished = true;
      if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR)
        events_.error(error_text(m));
      else if (window_closed)
        events_.error(gone_text);
      else
        events_.ended();
      gst_message_unref(m);
    }
    gst_object_unref(bus);
  }

  GstElement* pipeline_;
  std::uint64_t window_ = 0;  // the recorded window, none for a monitor
  GstElement* out_ = nullptr;
  GstElement* preview_ = nullptr;
  GstElement* audio_ = nullptr;
  GstElement* src_ = nullptr;
  GstElement* mic_ = nullptr;
  GstElement* sys_ = nullptr;
  std::optional<std::string> mic_device_;
  std::shared_ptr<void> keep_;  // what the source's fd belongs to
  std::function<bool()> source_gone_;
  std::atomic<std::int64_t> mic_sound_ms_{now_ms()};
  std::atomic<bool> mic_lost_{false};
  bool gated_ = false;
  sound::PauseGate gate_;
  PipelineEvents events_;
  std::thread bus_thread_;
  std::atomic<bool> quit_{false}, end_requested_{false}, paused_{false};
};

class GstFactory final : public PipelineFactory {
 public:
  // The recording takes the chosen share over: it ends with the recording.
  static Result<CaptureTarget> resolve_portal(std::uint32_t n) {
    auto session = portal::sessions().find(n);
    if (!session) return fail("the chosen screen is no longer shared; choose it again");
    portal::sessions().remove(n);
    if (session->closed()) return fail("the desktop ended the screen share");
    const auto& stream = session->stream();
    if (stream.width == 0 || stream.height == 0) return fail("the desktop did not say the shared screen's size");
    CaptureTarget t;
    t.kind = CaptureTarget::Kind::PipeWire;
    t.width = stream.width;
    t.height = stream.height;
    t.pipewire_fd = session->pipewire_fd();
    t.pipewire_node = stream.node;
    t.gone = [s = session.get()] { return s->closed(); };
    t.keep = std::move(session);
    return t;
  }

  Result<CaptureTarget> resolve(const recorder::CaptureSourceId& source) override {
    if (source.kind == recorder::CaptureSourceId::Kind::Portal) return resolve_portal(source.n);
    auto service = capture::make_x11_capture_service();
    CaptureTarget t;
    if (source.kind == recorder::CaptureSourceId::Kind::Monitor) {
      auto displays = service->displays();
      if (!displays) return fail(displays.error());
      for (auto& d : *displays) {
        if (d->handle() != source.n) continue;
        auto w = d->width();
        auto h = d->height();
        if (!w || !h || *w == 0 || *h == 0) return fail("the screen reports no size");
        t.kind = CaptureTarget::Kind::Monitor;
        std::tie(t.x, t.y) = d->origin();
        t.width = *w;
        t.height = *h;
        return t;
      }
      return fail(fmt::format("no screen monitor-{}", source.n));
    }
    auto windows = service->windows();
    if (!windows) return fail(windows.error());
    for (auto& w : *windows) {
      if (w->handle() != source.n) continue;
      auto width = w->width();
      auto height = w->height();
      if (!width || !height || *width == 0 || *height == 0) return fail("the window reports no size");
      t.kind = CaptureTarget::Kind::Window;
      t.xid = source.n;
      t.width = *width;
      t.height = *height;
      return t;
    }
    return fail(fmt::format("no window window-{}", source.n));
  }

  Result<std::unique_ptr<CapturePipeline>> create(const PipelineConfig& config, PipelineEvents events) override {
    if (auto ok = init_gstreamer(); !ok) return fail(ok.error());
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(describe(config).c_str(), &error);
    if (error) {
      std::string text = error->message;
      g_error_free(error);
      if (pipeline) gst_object_unref(pipeline);
      return fail("the pipeline cannot be built: " + text);
    }
    const std::uint64_t window = config.target.kind == CaptureTarget::Kind::Window ? config.target.xid : 0;
    std::optional<std::string> mic_device;
    if (config.native_sound && config.native_sound->microphone) mic_device = config.native_sound->mic_source;
    return std::unique_ptr<CapturePipeline>(std::make_unique<GstPipeline>(
        pipeline, std::move(events), window, std::move(mic_device), config.target.keep, config.target.gone));
  }
};

}  // namespace

std::unique_ptr<PipelineFactory> make_gstreamer_factory() { return std::make_unique<GstFactory>(); }

}  // namespace corvane::webm
