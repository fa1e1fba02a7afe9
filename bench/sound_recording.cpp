// The native sound recorder over a long recording: a PulseAudio source of its
// own (a null sink's monitor remapped as a source, a tone played into it)
// recorded to a file for BENCH_SOUND_SECONDS (600). It prints the PSS of this
// process every 30 s, the growth per minute, the PSS 30 s after the save
// against before the recording and the extrapolation to 90 minutes; then the
// CPU share of one core against gst-launch-1.0 running the same chain alone
// for the same time (target at most 1.3x).
#include <pulse/simple.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "screen_capture/recorder/files/files.hpp"
#include "screen_capture/sound_recorder/recorder.hpp"

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Collects only the command's standard output; its exit status is dropped, so a failed command
// shows up as an empty string, which is what main tests for. Trailing newlines and spaces are
// trimmed so that the module index pactl prints can be pasted straight into the later unload
// command.
std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// Reads the kernel's summed figure for the whole process, given in KiB. The first word of each
// line is compared in full, so keys such as "Pss_Anon:" do not match. If the file can't be read or
// has no such key the result is 0.
double pss_mib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  double kib = 0;
  while (in >> key) {
    if (key == "Pss:") {
      in >> kib;
      break;
    }
    in.ignore(1 << 12, '\n');
  }
  return kib / 1024.0;
}

// utime + stime of a process, in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The process name stands in parentheses and may itself hold spaces or parentheses, so splitting
  // starts after the last ')'.
  auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::vector<std::string> fields;
  std::string f;
  for (char c : text.substr(close + 2)) {
    if (c == ' ') {
      fields.push_back(f);
      f.clear();
    } else {
      f += c;
    }
  }
  // Index 0 here is the state, field 3 of the stat line, so utime (field 14) is at 11 and stime
  // (field 15) at 12. Both are in clock ticks.
  if (fields.size() < 13) return 0;
  return (std::stod(fields[11]) + std::stod(fields[12])) / double(sysconf(_SC_CLK_TCK));
}

// Plays a 440 Hz sine into the given sink from its own thread for as long as the object lives. If
// the connection fails no thread is started and the object stays silent.
class Tone {
 public:
  explicit Tone(const std::string& sink) {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 1};
    int err = 0;
    out_ =
        pa_simple_new(nullptr, "bench-tone", PA_STREAM_PLAYBACK, sink.c_str(), "tone", &spec, nullptr, nullptr, &err);
    if (!out_) return;
    thread_ = std::thread([this] {
      // 960 samples at 48 kHz are 20 ms. The loop has no sleep: the blocking write paces it once
      // the server's buffer is full.
      std::vector<float> block(960);
      double phase = 0;
      while (!stop_) {
        for (auto& s : block) {
          s = 0.3f * float(std::sin(phase));
          // Wrapping at 2π keeps the phase small, so precision does not decay over a long run.
          phase = std::fmod(phase + 2 * M_PI * 440 / 48000, 2 * M_PI);
        }
        int e = 0;
        if (pa_simple_write(out_, block.data(), block.size() * 4, &e) < 0) break;
      }
    });
  }
  ~Tone() {
    // The flag is read between blocks, and the thread must be joined before the stream it writes
    // to is freed.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (out_) pa_simple_free(out_);
  }

 private:
  pa_simple* out_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Counts slice events and drops everything else. The counter is atomic because main reads it while
// a recording is running.
struct Sink final : corvane::EventSink {
  std::atomic<int> slices{0};
  void emit_all(std::string_view, const nlohmann::json&) override {}
  void emit_all_bytes(std::string_view, std::vector<std::uint8_t>) override {}
  void emit_to(std::string_view, std::string_view e, const nlohmann::json&) override {
    if (e == corvane::sound::kSliceEvent) ++slices;
  }
};

// Least-squares slope of (seconds, MiB) points, times 60. For (30,100), (60,101), (90,102) it is
// (3·18240 − 180·303) / (3·12600 − 180²) = 180/5400 per second, or 2 MiB/min. The x values must
// not all be equal, or the divisor is zero.
double slope_per_minute(const std::vector<std::pair<double, double>>& samples) {
  if (samples.size() < 2) return 0;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (auto [x, y] : samples) sx += x, sy += y, sxx += x * x, sxy += x * y;
  const double n = double(samples.size());
  return (n * sxy - sx * sy) / (n * sxx - sx * sx) * 60.0;
}

}  // namespace

int main() {
  const int seconds = std::getenv("BENCH_SOUND_SECONDS") ? std::atoi(std::getenv("BENCH_SOUND_SECONDS")) : 600;
  const int settle = std::getenv("BENCH_SOUND_SETTLE") ? std::atoi(std::getenv("BENCH_SOUND_SETTLE")) : 30;
  // The process id keeps the sink and source names apart from those of another run on the same
  // server.
  const std::string tag = std::to_string(getpid());
  const std::string sink = "bench_tone_" + tag, source = "bench_mic_" + tag;
  const std::string sink_module = run("pactl load-module module-null-sink sink_name=" + sink + " rate=48000");
  const std::string source_module =
      run("pactl load-module module-remap-source master=" + sink + ".monitor source_name=" + source);
  if (sink_module.empty() || source_module.empty()) {
    std::fprintf(stderr,
                 "bench_sound_recording: no PulseAudio server (run "
                 "under scripts/with-services.sh)\n");
    return 1;
  }
  char dir_template[] = "/tmp/bench-sound-XXXXXX";
  const std::filesystem::path dir = mkdtemp(dir_template);
  {
    // Declared first in this block, so it is destroyed last and keeps playing through both
    // recordings and the gst-launch run. The block ends before the modules are unloaded.
    Tone tone(sink);
    corvane::recorder::ScreenRecorderState state;
    Sink events;
    auto factory = corvane::sound::make_gstreamer_sound_factory();
    // A first short recording loads GStreamer and its plugins, as the
    // program has them after its first recording: what stays is not growth.
    {
      corvane::sound::SoundCaptureRecorder warm(
          *factory, events,
          corvane::recorder::files::Env{state, [dir]() -> corvane::Result<std::filesystem::path> { return dir; },
                                        corvane::recorder::files::real_file_system()});
      corvane::sound::StartRequest r;
      r.owner = "main";
      r.recording_id = "warm-up";
      r.source_id = source;
      // Waiting for a slice makes sure sound has really passed through the pipeline before it is
      // stopped. If the start fails the warm-up is skipped.
      if (auto started = warm.start(r)) {
        while (events.slices.load() < 1) std::this_thread::sleep_for(50ms);
        (void)warm.stop("main", (*started)["handle"].get<std::uint64_t>());
      }
      // The slice counts printed below then belong to the measured recording alone.
      events.slices = 0;
    }
    const double before = pss_mib(getpid());
    double after = 0, cpu = 0, mib_written = 0;
    std::vector<std::pair<double, double>> samples;
    {
      corvane::sound::SoundCaptureRecorder rec(
          *factory, events,
          corvane::recorder::files::Env{state, [dir]() -> corvane::Result<std::filesystem::path> { return dir; },
                                        corvane::recorder::files::real_file_system()});
      corvane::sound::StartRequest r;
      r.owner = "main";
      r.recording_id = "bench";
      r.source_id = source;
      auto started = rec.start(r);
      if (!started) {
        std::fprintf(stderr, "bench_sound_recording: %s\n", started.error().c_str());
        return 1;
      }
      const auto t0 = steady_clock::now();
      const double cpu0 = cpu_seconds(getpid());
      // Wake-up times are counted from t0, so the time spent sampling does not add up to drift.
      // 600 s gives 21 samples, at 0, 30 and so on to 600.
      for (int t = 0; t <= seconds; t += 30) {
        std::this_thread::sleep_until(t0 + std::chrono::seconds(t));
        const double pss = pss_mib(getpid());
        samples.emplace_back(t, pss);
        std::printf("  %4d s: PSS %.1f MiB, %d slices\n", t, pss, events.slices.load());
        std::fflush(stdout);
      }
      // Taken before the stop, so finishing the file is not counted. The share covers all threads
      // of this process, the tone's included.
      cpu = (cpu_seconds(getpid()) - cpu0) / duration<double>(steady_clock::now() - t0).count();
      auto stopped = rec.stop("main", (*started)["handle"].get<std::uint64_t>());
      if (stopped) mib_written = (*stopped)["bytes"].get<double>() / (1 << 20);
    }
    // The recorder has gone out of scope by now, so what remains after the wait is memory the
    // process kept.
    std::this_thread::sleep_for(std::chrono::seconds(settle));
    after = pss_mib(getpid());
    // From the first slices on: the start itself is not growth.
    const double growth =
        slope_per_minute(std::vector<std::pair<double, double>>(samples.begin() + (samples.size() > 2), samples.end()));
    // With more than two samples the one at 0 s is left out of the slope. The extrapolation adds
    // growth for the minutes still missing from 90: a last PSS of 120 MiB growing 0.1 MiB/min
    // after 600 s gives 120 + 0.1 · 80 = 128 MiB.
    std::printf(
        "microphone recording of %d s: PSS before %.1f MiB, growth "
        "%.3f MiB/min (target < 1), %.1f MiB %d s "
        "after the save (%.1f%% of before; target within 10%%), "
        "extrapolated to 90 min %.1f MiB; file %.1f MiB\n",
        seconds, before, growth, after, settle, 100.0 * (after - before) / before,
        samples.back().second + growth * (90.0 - seconds / 60.0), mib_written);

    // The same chain alone, for the same time.
    const std::string chain = "pulsesrc device=" + source +
                              " ! audioconvert ! audioresample ! "
                              "audio/x-raw,format=S16LE,rate=48000,channels=1 ! webrtcdsp probe=p ! "
                              "level interval=100000000 ! queue ! opusenc bitrate=64000 ! webmmux "
                              "streamable=true ! fakesink sync=false "
                              "pulsesrc device=@DEFAULT_MONITOR@ ! audioconvert ! audioresample ! "
                              "audio/x-raw,format=S16LE,rate=48000,channels=1 ! webrtcechoprobe "
                              "name=p ! fakesink sync=false";
    const pid_t gst = fork();
    if (gst == 0) {
      // The shell's exec replaces it with gst-launch-1.0 under the same pid, so the CPU reading
      // and the SIGINT below reach that process and not a shell around it.
      execl("/bin/sh", "sh", "-c", ("exec gst-launch-1.0 -q " + chain).c_str(), nullptr);
      // Reached only if execl fails; _exit leaves without running the parent's exit handlers or
      // flushing its copied stdio buffers.
      _exit(127);
    }
    // Start-up happens in these two seconds, and the baseline read afterwards takes its cost out
    // of the share.
    std::this_thread::sleep_for(2s);
    const double g0 = cpu_seconds(gst);
    const auto g_start = steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double gcpu = (cpu_seconds(gst) - g0) / duration<double>(steady_clock::now() - g_start).count();
    kill(gst, SIGINT);
    waitpid(gst, nullptr, 0);
    std::printf(
        "CPU of one core: recorder %.2f%%, gst-launch-1.0 of the same "
        "chain %.2f%%, ratio %.2f (target <= 1.3)\n",
        100 * cpu, 100 * gcpu, gcpu > 0 ? cpu / gcpu : 0.0);
  }
  // The remapped source hangs on the null sink's monitor, so it is unloaded first.
  run("pactl unload-module " + source_module);
  run("pactl unload-module " + sink_module);
  std::filesystem::remove_all(dir);
  return 0;
}
