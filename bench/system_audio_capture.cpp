// Native cost of system-audio capture at 48 kHz stereo: the CPU share of one
// core taken by the capture and its events, and the events per second. Needs
// a PulseAudio server (run through bench/run.sh, which starts one).
#include <pulse/simple.h>
#include <sys/resource.h>
#include <ctime>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "common/events.hpp"
#include "common/log.hpp"
#include "screen_capture/system_audio/pulse.hpp"
#include "screen_capture/system_audio/system_audio.hpp"

using namespace corvane;

namespace {

class CountingSink final : public EventSink {
 public:
  void emit_all(std::string_view, const nlohmann::json&) override { ++configs; }
  void emit_to(std::string_view, std::string_view, const nlohmann::json&) override {}
  void emit_all_bytes(std::string_view, std::vector<std::uint8_t> bytes) override {
    ++events;
    this->bytes += static_cast<long>(bytes.size());
  }
  std::atomic<long> configs{0}, events{0}, bytes{0};
};

double process_cpu_seconds() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

}  // namespace

int main() {
  log::set_max_level(log::Level::Warn);
  // A 48 kHz stereo float sink of its own as the default output.
  if (std::system("pactl load-module module-null-sink sink_name=corvane_bench rate=48000 channels=2 "
                  "format=float32le >/dev/null && pactl set-default-sink corvane_bench") != 0) {
    std::fprintf(stderr, "no PulseAudio server to measure against\n");
    return 1;
  }

  // A tone into it, so there is sound to capture; its own CPU is left out.
  std::atomic<bool> stop{false};
  std::atomic<double> tone_cpu{0};
  std::thread tone([&] {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
    int err = 0;
    pa_simple* out = pa_simple_new(nullptr, "corvane-bench-tone", PA_STREAM_PLAYBACK, nullptr, "tone", &spec,
                                   nullptr, nullptr, &err);
    std::vector<float> block(std::size_t{2} * 960);
    double phase = 0;
    const double start = thread_cpu_seconds();
    while (out && !stop.load()) {
      for (std::size_t i = 0; i < block.size(); i += 2) {
        block[i] = block[i + 1] = 0.3f * static_cast<float>(std::sin(phase));
        phase += 2 * M_PI * 440 / 48000;
      }
      if (pa_simple_write(out, block.data(), block.size() * sizeof(float), &err) < 0) break;
    }
    tone_cpu = thread_cpu_seconds() - start;
    if (out) pa_simple_free(out);
  });

  CountingSink sink;
  system_audio::SystemAudioState state;
  auto host = system_audio::make_pulse_audio_host();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  if (auto r = system_audio::start_system_audio(state, *host, sink); !r) {
    std::fprintf(stderr, "start failed: %s\n", r.error().c_str());
    stop = true;
    tone.join();
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // settle

  const int seconds = 5;
  const long events0 = sink.events, bytes0 = sink.bytes;
  const double cpu0 = process_cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double cpu1 = process_cpu_seconds();
  const long events = sink.events - events0, bytes = sink.bytes - bytes0;
  (void)system_audio::stop_system_audio(state);
  stop = true;
  tone.join();

  // The tone thread ran over a longer span; scale its share to the window.
  const double capture_cpu = (cpu1 - cpu0) - tone_cpu.load() * seconds / (seconds + 0.8);
  std::printf("system audio 48 kHz stereo: %.1f events/s, %.0f samples per event, %.1f KiB/s of event bytes\n",
              events / wall, events ? bytes / 4.0 / events : 0.0, bytes / wall / 1024);
  std::printf("system audio 48 kHz stereo: %.0f frames/s delivered (the sink renders 48000; less means the server "
              "fell behind)\n",
              bytes / 8.0 / wall);
  std::printf("system audio 48 kHz stereo: native CPU %.2f%% of one core (capture thread and events)\n",
              std::max(0.0, capture_cpu) / wall * 100);
  (void)std::system("pactl unload-module module-null-sink >/dev/null 2>&1");
  return 0;
}
