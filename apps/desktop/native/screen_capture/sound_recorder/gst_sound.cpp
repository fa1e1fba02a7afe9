// The sound pipeline over GStreamer: pulsesrc from the chosen source, the
// voice processing of webrtcdsp (its echo reference is what the default
// output plays), a level meter, the pause gate, Opus, WebM out through an
// appsink.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "common/log.hpp"
#include "screen_capture/sound_recorder/pause_gate.hpp"
#include "screen_capture/sound_recorder/pipeline.hpp"

namespace corvane::sound {
namespace {

constexpr const char* kLogTarget = "app_lib::screen_capture::sound_recorder";
// No sound from the device for this long while the pipeline plays: it is gone.
constexpr auto kSilentDeviceLimit = std::chrono::milliseconds(2000);

// Starts GStreamer once per process. The failure text is static, so after a failed start each
// later call returns the same error without trying again.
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

// Asks the plugin registry whether an element can be made, without making one. The lookup returns
// a reference, which is given back here.
bool has_element(const char* name) {
  GstElementFactory* f = gst_element_factory_find(name);
  if (!f) return false;
  gst_object_unref(f);
  return true;
}

// Source names come from the server's own list, but are quoted for the
// parser all the same.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // The backslash needs escaping too, or a name ending in one would swallow the closing quote.
    // For example, a"b becomes "a\"b".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Both the microphone branch and the echo reference are converted to this one format, so the voice
// processing gets matching sound on both sides.
constexpr const char* kVoiceCaps = "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1";

// Builds the gst_parse_launch text. The names mic, level, gate, enc and out are looked up again by
// the GstSound constructor and must stay in step with it. echo may be true only together with dsp,
// as create() ensures; otherwise the probe branch would have no partner.
std::string describe(const SoundConfig& c, bool dsp, bool echo, const std::string& probe) {
  std::string text = "pulsesrc name=mic client-name=Corvane ";
  // Without a chosen source, pulsesrc opens the server's default one.
  if (c.source) text += "device=" + quoted(*c.source) + " ";
  text += fmt::format("! audioconvert ! audioresample ! {} ", kVoiceCaps);
  if (dsp) {
    text += fmt::format(
        "! webrtcdsp name=dsp high-pass-filter=true echo-cancel={} noise-suppression={} gain-control={} "
        "voice-detection=false {} ",
        echo, c.processing.noise_suppression, c.processing.auto_gain, echo ? "probe=" + probe : std::string());
  }
  // The level interval is in nanoseconds, so 100000000 means ten readings a second. The queue is
  // bounded by time alone, two seconds, with its buffer and byte limits switched off. It also
  // separates the device's thread from encoding, and send_end() relies on that. streamable=true
  // lets the muxer write without seeking back, since the appsink hands bytes on as they come.
  text +=
      "! level name=level interval=100000000 post-messages=true ! queue name=gate max-size-time=2000000000 "
      "max-size-buffers=0 max-size-bytes=0 ! opusenc name=enc bitrate=64000 ! "
      "webmmux name=mux streamable=true ! appsink name=out sync=false async=false ";
  if (echo) {
    // What the speakers play, for the echo canceller to take out.
    text += fmt::format(
        "pulsesrc name=ref client-name=Corvane device=@DEFAULT_MONITOR@ ! audioconvert ! audioresample ! {} ! "
        "webrtcechoprobe name={} ! fakesink sync=false async=false ",
        kVoiceCaps, probe);
  }
  return text;
}

// Runs one recording. GStreamer's streaming threads call the static probes and appsink callbacks,
// while bus_thread_ reports levels, errors, device loss and the end. Values crossing threads are
// atomics or sit inside PauseGate, which has its own lock.
class GstSound final : public SoundPipeline {
 public:
  // Takes over the caller's pipeline reference. The lookups return references of their own: out_,
  // mic_ and gate_pad_ are kept until the destructor, the others are dropped once their probes are
  // set.
  GstSound(GstElement* pipeline, SoundEvents events, std::optional<std::string> device)
      : pipeline_(pipeline), events_(std::move(events)), device_(std::move(device)) {
    out_ = gst_bin_get_by_name(GST_BIN(pipeline_), "out");
    mic_ = gst_bin_get_by_name(GST_BIN(pipeline_), "mic");
    GstElement* level = gst_bin_get_by_name(GST_BIN(pipeline_), "level");
    GstElement* gate = gst_bin_get_by_name(GST_BIN(pipeline_), "gate");
    GstElement* enc = gst_bin_get_by_name(GST_BIN(pipeline_), "enc");
    gate_pad_ = gst_element_get_static_pad(gate, "sink");
    GstPad* level_src = gst_element_get_static_pad(level, "src");
    // The probes and callbacks hold a bare this, so the object must outlive all streaming; the
    // destructor sees to that by stopping the pipeline.
    gst_pad_add_probe(level_src, GST_PAD_PROBE_TYPE_BUFFER, &GstSound::on_raw, this, nullptr);
    gst_object_unref(level_src);
    GstPad* mic_src = gst_element_get_static_pad(mic_, "src");
    gst_pad_add_probe(mic_src, GST_PAD_PROBE_TYPE_BUFFER, &GstSound::on_captured, this, nullptr);
    gst_object_unref(mic_src);
    GstPad* enc_src = gst_element_get_static_pad(enc, "src");
    gst_pad_add_probe(enc_src, GST_PAD_PROBE_TYPE_BUFFER, &GstSound::on_encoded, this, nullptr);
    gst_object_unref(enc_src);
    for (GstElement* e : {level, gate, enc}) gst_object_unref(e);
    GstAppSinkCallbacks cb{};
    cb.new_sample = &GstSound::on_output;
    cb.eos = &GstSound::on_eos;
    gst_app_sink_set_callbacks(GST_APP_SINK(out_), &cb, this, nullptr);
  }

  ~GstSound() override {
    // The order matters. The bus thread uses the pipeline, mic_ and gate_pad_, so it is joined
    // first. Going to NULL then stops the streaming threads that call back into this object, and
    // after that the references can go.
    quit_ = true;
    if (bus_thread_.joinable()) bus_thread_.join();
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    gst_object_unref(gate_pad_);
    gst_object_unref(out_);
    gst_object_unref(mic_);
    gst_object_unref(pipeline_);
  }

  Result<void> start() override {
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
      return fail(first_error().value_or("the pipeline did not start"));
    // The server opens the device after the pipeline plays, and may refuse
    // it: the recording has started when its first sound came.
    GstBus* bus = gst_element_get_bus(pipeline_);
    std::optional<std::string> error;
    // Waits up to 250 times 20 ms, five seconds, for the first captured buffer or an error. Other
    // messages popped meanwhile, such as levels, are discarded.
    for (int i = 0; i < 250 && !captured_any_ && !error; ++i) {
      if (GstMessage* m = gst_bus_timed_pop_filtered(bus, 20 * GST_MSECOND, GST_MESSAGE_ERROR)) {
        error = error_text(m);
        gst_message_unref(m);
      }
    }
    gst_object_unref(bus);
    if (error) return fail(*error);
    if (!captured_any_) return fail("the microphone sent no sound");
    // Starts the silence timer afresh before the watching thread begins to compare against it.
    last_capture_ms_ = now_ms();
    bus_thread_ = std::thread([this] { watch_bus(); });
    return {};
  }

  // Pausing leaves the pipeline playing: the gate notes the time and on_raw drops the buffers that
  // fall inside.
  void pause() override { gate_.pause(running_time()); }
  void resume() override { gate_.resume(running_time()); }
  // Just raises a flag; watch_bus() sends the end of stream, and events_.ended() follows once it
  // has reached the appsink.
  void end_stream() override { end_requested_ = true; }

 private:
  static std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  // Nanoseconds on the pipeline's clock, the scale on which the gate compares buffer timestamps.
  // Gives 0 while the pipeline has no valid running time.
  std::uint64_t running_time() {
    const GstClockTime t = gst_element_get_current_running_time(pipeline_);
    return GST_CLOCK_TIME_IS_VALID(t) ? t : 0;
  }

  // Sits directly on the microphone, ahead of the pause gate, so a long pause does not look like a
  // silent device.
  static GstPadProbeReturn on_captured(GstPad*, GstPadProbeInfo*, gpointer data) {
    auto* self = static_cast<GstSound*>(data);
    self->last_capture_ms_ = now_ms();
    self->captured_any_ = true;
    return GST_PAD_PROBE_OK;
  }
  // The pause gate, after the meter so it shows the microphone while paused.
  static GstPadProbeReturn on_raw(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* self = static_cast<GstSound*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!GST_BUFFER_PTS_IS_VALID(buffer)) return GST_PAD_PROBE_OK;
    // With a pause from 2 s to 5 s, a buffer stamped 3 s has no place and is dropped, and one
    // stamped 6 s maps to 3 s.
    auto mapped = self->gate_.map(GST_BUFFER_PTS(buffer));
    if (!mapped) {
      self->dropped_ = true;
      return GST_PAD_PROBE_DROP;
    }
    // Until the first pause the time is unchanged and the buffer passes untouched. dropped_ is
    // tested as well, because a pause whose resume time is not later than its start leaves no gap
    // to shift by, yet may have dropped buffers.
    if (*mapped == GST_BUFFER_PTS(buffer) && !self->dropped_) return GST_PAD_PROBE_OK;
    // May return a different buffer in place of the one passed in, which is why the probe info is
    // pointed at the result below.
    buffer = gst_buffer_make_writable(buffer);
    GST_BUFFER_PTS(buffer) = *mapped;
    // Tells the elements downstream that sound is missing before this buffer, once per run of
    // dropped ones.
    if (self->dropped_) GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    self->dropped_ = false;
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
  }
  static GstPadProbeReturn on_encoded(GstPad*, GstPadProbeInfo* info, gpointer data) {
    auto* self = static_cast<GstSound*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (GST_BUFFER_PTS_IS_VALID(buffer)) {
      std::uint64_t end = GST_BUFFER_PTS(buffer);
      if (GST_BUFFER_DURATION_IS_VALID(buffer)) end += GST_BUFFER_DURATION(buffer);
      std::uint64_t seen = self->encoded_end_.load();
      // Raises encoded_end_ to the latest end seen and never lowers it. A failed exchange reloads
      // seen, so the loop ends as soon as another value is at least as large.
      while (end > seen && !self->encoded_end_.compare_exchange_weak(seen, end)) {
      }
    }
    return GST_PAD_PROBE_OK;
  }
  static GstFlowReturn on_output(GstAppSink* sink, gpointer data) {
    auto* self = static_cast<GstSound*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) return GST_FLOW_OK;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      // Copied because the mapped memory is valid only until the unmap below.
      std::vector<std::uint8_t> bytes(map.data, map.data + map.size);
      gst_buffer_unmap(buffer, &map);
      // The second argument is how far the encoder had come when these bytes left the muxer, in
      // nanoseconds of recorded time, with pauses already taken out.
      self->events_.output(std::move(bytes), self->encoded_end_.load());
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
  }
  static void on_eos(GstAppSink*, gpointer data) { static_cast<GstSound*>(data)->eos_ = true; }

  // Empties the bus of errors and keeps the earliest, since later ones are often consequences of
  // it.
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

  void send_end() {
    // Into the queue after the gate: the device's own thread may be stuck
    // waiting for a source that is gone.
    gst_pad_send_event(gate_pad_, gst_event_new_eos());
  }

  void on_level(const GstStructure* s) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    auto loudest = [s](const char* field) {
      // The floor reported when the field is missing or holds no finite number. Digital silence
      // comes as minus infinity, which isfinite rejects. With several channels the loudest one
      // counts.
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
    events_.level(loudest("rms"), loudest("peak"));
  }

  // Whether the stream still records the chosen device: the server may move
  // it to another one when the device goes.
  std::optional<std::string> device_gone() {
    // Checked first and for every recording, chosen device or not.
    if (now_ms() - last_capture_ms_.load() > kSilentDeviceLimit.count()) return "the microphone stopped sending sound";
    // With no device chosen, the recording follows the default, so being moved elsewhere is not a
    // loss.
    if (!device_) return std::nullopt;
    gchar* current = nullptr;
    g_object_get(mic_, "current-device", &current, nullptr);
    std::optional<std::string> out;
    if (current && *current && *device_ != current)
      out = fmt::format("the microphone went away; the sound server moved the recording to {}", current);
    g_free(current);
    return out;
  }

  // Runs on bus_thread_ until the destructor sets quit_. sent_end keeps the end of stream from
  // being sent twice, and finished lets either ended() or error() through, not both. Level
  // readings go on being reported after either.
  void watch_bus() {
    GstBus* bus = gst_element_get_bus(pipeline_);
    bool sent_end = false, finished = false;
    int tick = 0;
    while (!quit_) {
      if (!finished && !sent_end && end_requested_) {
        sent_end = true;
        send_end();
      }
      // Every fifth round, about every 100 ms on a quiet bus, as each round waits up to 20 ms for
      // a message.
      if (!finished && !sent_end && ++tick % 5 == 0) {
        if (auto gone = device_gone()) {
          sent_end = true;
          log::warn(kLogTarget, "[SoundCapture] " + *gone);
          // The loss is reported first, then the stream is ended in order, so what was recorded up
          // to here is still encoded and written out.
          events_.device_lost(*gone);
          send_end();
        }
      }
      if (!finished && eos_) {
        finished = true;
        events_.ended();
      }
      GstMessage* m =
          gst_bus_timed_pop_filtered(bus, 20 * GST_MSECOND, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_ELEMENT));
      if (!m) continue;
      if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ELEMENT) {
        const GstStructure* s = gst_message_get_structure(m);
        if (s && gst_structure_has_name(s, "level")) on_level(s);
      } else if (!finished) {
        finished = true;
        const bool from_mic = GST_MESSAGE_SRC(m) == GST_OBJECT(mic_);
        const std::string text = error_text(m);
        // An error raised by the source itself counts as a lost device and is reported as that
        // before the general error.
        if (from_mic) events_.device_lost(text);
        events_.error(text);
      }
      gst_message_unref(m);
    }
    gst_object_unref(bus);
  }

  GstElement* pipeline_;
  GstElement* out_ = nullptr;
  GstElement* mic_ = nullptr;
  GstPad* gate_pad_ = nullptr;
  SoundEvents events_;
  std::optional<std::string> device_;
  PauseGate gate_;
  bool dropped_ = false;  // streaming thread only
  std::atomic<std::uint64_t> encoded_end_{0};
  std::atomic<std::int64_t> last_capture_ms_{0};
  std::thread bus_thread_;
  std::atomic<bool> quit_{false}, end_requested_{false}, eos_{false}, captured_any_{false};
};

class GstSoundFactory final : public SoundFactory {
 public:
  // Lists the microphones known to PulseAudio. A missing provider or a monitor that does not start
  // is an error, whereas a running server without microphones gives an empty list.
  Result<SourceList> list_sources() override {
    if (auto ok = init_gstreamer(); !ok) return fail(ok.error());
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    GstCaps* caps = gst_caps_new_empty_simple("audio/x-raw");
    gst_device_monitor_add_filter(monitor, "Audio/Source", caps);
    gst_caps_unref(caps);
    // Only PulseAudio's own list: its names are what pulsesrc opens.
    gchar** providers = gst_device_monitor_get_providers(monitor);
    bool has_pulse = false;
    for (gchar** p = providers; p && *p; ++p) has_pulse = has_pulse || std::string_view(*p) == "pulsedeviceprovider";
    g_strfreev(providers);
    if (!has_pulse) {
      gst_object_unref(monitor);
      return fail("The sound server is not reachable: GStreamer's PulseAudio support is missing");
    }
    if (!gst_device_monitor_start(monitor)) {
      gst_object_unref(monitor);
      return fail("The sound server is not reachable: its devices cannot be listed");
    }
    SourceList out;
    GList* devices = gst_device_monitor_get_devices(monitor);
    for (GList* l = devices; l; l = l->next) {
      auto* device = GST_DEVICE(l->data);
      GstStructure* props = gst_device_get_properties(device);
      if (!props) continue;
      const bool pulse = gst_structure_has_name(props, "pulse-proplist");
      gboolean is_default = FALSE;
      gst_structure_get_boolean(props, "is-default", &is_default);
      const gchar* kind = gst_structure_get_string(props, "device.class");
      // A source of class "monitor" carries what an output plays, so it is left out. kind points
      // into props and has to be compared before props is freed.
      const bool monitor = kind && std::string_view(kind) == "monitor";
      gst_structure_free(props);
      if (!pulse || monitor) continue;
      gchar* name = nullptr;
      // The property is looked up first because not every device class has it; a device without a
      // name cannot be opened by pulsesrc and is skipped.
      if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name"))
        g_object_get(device, "internal-name", &name, nullptr);
      if (!name) continue;
      AudioSource s;
      s.id = name;
      g_free(name);
      gchar* label = gst_device_get_display_name(device);
      // A device without a display name is shown under its id.
      s.label = label && *label ? label : s.id;
      g_free(label);
      s.is_default = is_default;
      if (s.is_default) out.default_id = s.id;
      out.sources.push_back(std::move(s));
    }
    g_list_free_full(devices, gst_object_unref);
    gst_device_monitor_stop(monitor);
    gst_object_unref(monitor);
    return out;
  }

  // Builds a pipeline that is not yet playing; start() does that. Missing voice processing
  // elements reduce the features rather than fail the recording.
  Result<std::unique_ptr<SoundPipeline>> create(const SoundConfig& config, SoundEvents events) override {
    if (auto ok = init_gstreamer(); !ok) return fail(ok.error());
    const Processing& p = config.processing;
    const bool want_dsp = p.noise_suppression || p.echo_cancellation || p.auto_gain;
    const bool dsp = want_dsp && has_element("webrtcdsp");
    if (want_dsp && !dsp)
      log::warn(kLogTarget, "[SoundCapture] webrtcdsp is missing; recording without voice processing");
    // Cancelling echo needs both elements; without the probe, the other processing still runs.
    const bool echo = dsp && p.echo_cancellation && has_element("webrtcechoprobe");
    static std::atomic<std::uint64_t> counter{0};
    // The echo probe is found by name across the process.
    const std::string probe = fmt::format("cv_echo_probe_{}", ++counter);
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(describe(config, dsp, echo, probe).c_str(), &error);
    // The parser can return an error and a pipeline together, so both are released. Even a partly
    // built pipeline is refused.
    if (error) {
      std::string text = error->message;
      g_error_free(error);
      if (pipeline) gst_object_unref(pipeline);
      return fail("the pipeline cannot be built: " + text);
    }
    return std::unique_ptr<SoundPipeline>(std::make_unique<GstSound>(pipeline, std::move(events), config.source));
  }
};

}  // namespace

// Does not touch GStreamer yet; list_sources() and create() start it on first use and report a
// failure there.
std::unique_ptr<SoundFactory> make_gstreamer_sound_factory() { return std::make_unique<GstSoundFactory>(); }

}  // namespace corvane::sound
