// The native screen recorder with its sound mixed natively: the whole first
// screen (1920 x 1080 under scripts/with-services.sh) at the balanced rate, the
// default output's monitor (a tone into it) and a microphone of its own (a
// null sink's monitor remapped as a source, another tone), into a file, for
// BENCH_SCREEN_NATIVE_SECONDS (60) while a test window moves. It prints the
// PSS of this process every 30 s, its growth per minute and the PSS 30 s
// after the save; then the CPU share of one core against gst-launch-1.0
// running the same chain alone (target at most 1.5x).
// BENCH_SCREEN_PORTAL=1 (under scripts/with-wayland.sh): the screen the desktop
// portal shares, through pipewiresrc, and gst-launch-1.0 reads the same cast
// over a PipeWire connection of its own.
#include <pulse/simple.h>

#include <csignal>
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

#include <fmt/format.h>

#include "screen_capture/capture/x11_service.hpp"
#include "screen_capture/portal/screencast.hpp"
#include "screen_capture/recorder/files/files.hpp"
#include "screen_capture/webm_recorder/recorder.hpp"

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Returns what the command wrote to standard output, without trailing newlines and spaces: "23\n"
// becomes "23", fit to be pasted into the unload command at the end. The exit status is not looked
// at; a command that fails without output gives an empty string, which main() takes as the sign of
// failure.
std::string run(const std::string &command) {
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
      out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
    out.pop_back();
  return out;
}

// Reads the first word of each line until it is "Pss:", then the number behind it: 51200 kB gives
// 50 MiB. A process that is gone gives 0.
double pss_mib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  double kib = 0;
  while (in >> key) {
    if (key == "Pss:") {
      in >> kib;
      break;
    }
    // Skips the rest of the line, so the next word read is a key again.
    in.ignore(1 << 12, '\n');
  }
  return kib / 1024.0;
}

// User plus system time of all threads of the process, in seconds; 0 when it is gone. Callers take
// the difference of two readings. 250 and 50 ticks at 100 ticks a second make 3.0 s.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  // The program name before it may contain spaces and brackets, so counting starts behind the last
  // one.
  auto close = text.rfind(')');
  if (close == std::string::npos)
    return 0;
  std::vector<std::string> fields;
  std::string f;
  // A field is stored when the space after it comes, so the last one of the line is dropped; the
  // two needed lie well before it.
  for (char c : text.substr(close + 2)) {
    if (c == ' ') {
      fields.push_back(f);
      f.clear();
    } else {
      f += c;
    }
  }
  if (fields.size() < 13)
    return 0;
  // The list starts at the state, the third field of the line, so indexes 11 and 12 are fields 14
  // and 15: user and system ticks.
  return (std::stod(fields[11]) + std::stod(fields[12])) /
         double(sysconf(_SC_CLK_TCK));
}

// Plays a sine into one sink from a thread of its own, from construction to destruction. If the
// sink cannot be opened there is no thread and the object does nothing.
class Tone {
public:
  Tone(const char *sink, double hz) {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 1};
    int err = 0;
    // A null `sink` means the server's default output.
    out_ = pa_simple_new(nullptr, "bench-tone", PA_STREAM_PLAYBACK, sink,
                         "tone", &spec, nullptr, nullptr, &err);
    if (!out_)
      return;
    thread_ = std::thread([this, hz] {
      // 960 samples are 20 ms at 48000 a second, which is also about how long a stop waits for the
      // loop to notice.
      std::vector<float> block(960);
      double phase = 0;
      while (!stop_) {
        for (auto &s : block) {
          s = 0.3f * float(std::sin(phase));
          // The phase runs on from block to block, so there is no click at the seams, and is kept
          // below a full turn so that it stays exact. At 440 Hz it advances by about 0.0576 a
          // sample.
          phase = std::fmod(phase + 2 * M_PI * hz / 48000, 2 * M_PI);
        }
        int e = 0;
        // Blocks while the server's buffer is full, which paces the loop without a sleep. The
        // length is in bytes: 960 x 4 = 3840.
        if (pa_simple_write(out_, block.data(), block.size() * 4, &e) < 0)
          break;
      }
    });
  }
  ~Tone() {
    // The order matters: the thread writes to out_, so it has to be told to stop and be joined
    // before the stream is freed.
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    if (out_)
      pa_simple_free(out_);
  }

private:
  pa_simple *out_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Stands in for the program's windows: counts the slice events and drops everything else.
struct Sink final : corvane::EventSink {
  // Atomic, so main() can poll it while the recorder emits.
  std::atomic<int> slices{0};
  void emit_all(std::string_view, const nlohmann::json &) override {}
  void emit_all_bytes(std::string_view, std::vector<std::uint8_t>) override {}
  void emit_to(std::string_view, std::string_view e,
               const nlohmann::json &) override {
    if (e == corvane::webm::kSliceEvent)
      ++slices;
  }
};

// `keep_fd` (>= 0) is handed to the child as fd 3.
pid_t spawn(const std::string &command, int keep_fd = -1) {
  const pid_t pid = fork();
  if (pid == 0) {
    // A process group of its own, so a Ctrl-C in the terminal goes to the benchmark and not to the
    // child.
    setpgid(0, 0);
    if (keep_fd >= 0)
      dup2(keep_fd, 3); // dup2 leaves close-on-exec off
    // The "exec" makes the command take the shell's place, so the pid returned is the program's
    // own. cpu_seconds() and end() rely on that; otherwise they would measure and signal a shell.
    execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), nullptr);
    _exit(127);
  }
  return pid;
}

// Waits until the process is really gone. A pid of -1, for a window that was not started or a
// failed fork, has to be turned away here, because kill(-1) would signal every process it may.
void end(pid_t pid, int sig) {
  if (pid <= 0)
    return;
  kill(pid, sig);
  waitpid(pid, nullptr, 0);
}

} // namespace

int main() {
  const int seconds =
      std::getenv("BENCH_SCREEN_NATIVE_SECONDS")
          ? std::atoi(std::getenv("BENCH_SCREEN_NATIVE_SECONDS"))
          : 60;
  // The pid in the names keeps two runs on one sound server apart.
  const std::string tag = std::to_string(getpid());
  const std::string sink = "bench_scr_tone_" + tag,
                    source = "bench_scr_mic_" + tag;
  // pactl prints the index of the loaded module, which is kept for unloading it at the end.
  const std::string sink_module = run(
      "pactl load-module module-null-sink sink_name=" + sink + " rate=48000");
  // Makes the null sink's monitor a source of its own, so that what `voice` plays below arrives as
  // a microphone.
  const std::string source_module =
      run("pactl load-module module-remap-source master=" + sink +
          ".monitor source_name=" + source);
  const bool portal = std::getenv("BENCH_SCREEN_PORTAL") &&
                      std::string(std::getenv("BENCH_SCREEN_PORTAL")) == "1";
  std::uint32_t width = 0, height = 0;
  std::string source_id, video_source;
  // Stays -1 without the portal, and spawn() then passes no descriptor on.
  int gst_fd = -1;
  // The share outlives the recorder's turn: a recording that takes it over
  // closes it when it ends, and gst-launch-1.0 reads the same cast after.
  std::shared_ptr<corvane::portal::ScreenCastSession> held;
  if (portal) {
    auto opened = corvane::portal::ScreenCastSession::open({});
    if (auto *f = std::get_if<corvane::portal::Failure>(&opened)) {
      std::fprintf(stderr, "bench_screen_recording: the portal: %s\n",
                   f->message.c_str());
      return 1;
    }
    std::shared_ptr<corvane::portal::ScreenCastSession> session =
        std::move(std::get<0>(opened));
    // Rounded down to an even number, 1367 to 1366, because I420 stores colour at half the width
    // and height.
    width = session->stream().width & ~1u;
    height = session->stream().height & ~1u;
    // A connection of its own for gst-launch-1.0, opened while the session is at hand and used
    // only after the recorder's turn.
    gst_fd = session->open_remote();
    held = session;
    // The 3 is the number under which spawn() hands over gst_fd.
    video_source = fmt::format("pipewiresrc fd=3 path={} always-copy=true "
                               "keepalive-time=100 ! videorate ! videoconvert",
                               session->stream().node);
    // Registers the session and names it by the id it got; the recorder is given just this string.
    source_id =
        fmt::format("portal-{}", corvane::portal::sessions().add(session));
  }
  auto service = corvane::capture::make_x11_capture_service();
  auto displays = service->displays();
  // The sound modules are needed in both modes, a display only without the portal.
  if (sink_module.empty() || source_module.empty() ||
      (!portal && (!displays || displays->empty()))) {
    std::fprintf(stderr, "bench_screen_recording: needs the X and PulseAudio "
                         "servers of scripts/with-services.sh\n");
    return 1;
  }
  if (!portal) {
    auto &screen = *displays->front();
    auto w = screen.width();
    auto h = screen.height();
    width = (w ? *w : 0) & ~1u;
    height = (h ? *h : 0) & ~1u;
    source_id = fmt::format("monitor-{}", screen.handle());
    // endx and endy are the last pixel included, so a width of 1920 gives 1919.
    video_source =
        fmt::format("ximagesrc use-damage=false show-pointer=true startx=0 "
                    "starty=0 endx={} endy={} ! video/x-raw,framerate=30/1",
                    width - 1, height - 1);
  }
  const std::string moving = std::getenv("CORVANE_MOVING_WINDOW")
                                 ? std::getenv("CORVANE_MOVING_WINDOW")
                                 : "";
  // On the portal's desktop the moving window is a Wayland one.
  const pid_t window =
      portal
          ? spawn(
                "gst-launch-1.0 -q videotestsrc is-live=true pattern=ball "
                "motion=sweep ! "
                "video/x-raw,width=960,height=540,framerate=30/1 ! waylandsink")
          : (moving.empty() ? -1 : spawn("'" + moving + "' Bench 960 540"));
  // mkdtemp writes the final name into this array, so it cannot be a string constant.
  char dir_template[] = "/tmp/bench-screen-XXXXXX";
  const std::filesystem::path dir = mkdtemp(dir_template);
  {
    // Both tones live to the end of this block, so the recorder and gst-launch-1.0 record the same
    // sound: 440 Hz on the default output and 880 Hz as the microphone.
    Tone system(nullptr, 440), voice(sink.c_str(), 880);
    corvane::recorder::ScreenRecorderState state;
    Sink events;
    auto factory = corvane::webm::make_gstreamer_factory();
    double before = 0, cpu = 0, after = 0, mib = 0;
    std::vector<std::pair<double, double>> samples;
    {
      // `state`, `events` and the factory are declared outside this inner block because the
      // recorder uses them and must go first. It is destroyed at the block's end, before the PSS
      // after the save is read.
      corvane::webm::ScreenCaptureRecorder rec(
          *factory, events, corvane::webm::kStopWaitLimit,
          corvane::recorder::files::Env{
              state,
              [dir]() -> corvane::Result<std::filesystem::path> { return dir; },
              corvane::recorder::files::real_file_system()});
      corvane::webm::StartRequest r;
      r.owner = "main";
      r.source_id = source_id;
      // The same rate as target-bitrate in the chain below; change both together, or the two CPU
      // shares no longer compare.
      r.video_bits_per_second = 3'110'400;
      r.recording_id = "bench";
      r.sound = corvane::webm::NativeSound{true, true, source};
      before = pss_mib(getpid());
      auto started = rec.start(r);
      if (!started) {
        std::fprintf(stderr, "bench_screen_recording: %s\n",
                     started.error().c_str());
        return 1;
      }
      // Two slices show that the recording runs, which keeps its start-up out of the CPU share and
      // the first sample.
      while (events.slices.load() < 2)
        std::this_thread::sleep_for(50ms);
      const auto t0 = steady_clock::now();
      const double cpu0 = cpu_seconds(getpid());
      for (int t = 0; t <= seconds; t += 30) {
        // Counted from t0, so the time spent on a sample does not add up. 60 seconds give samples
        // at 0, 30 and 60; 45 give 0 and 30.
        std::this_thread::sleep_until(t0 + std::chrono::seconds(t));
        samples.emplace_back(t, pss_mib(getpid()));
        std::printf("  %4d s: PSS %.1f MiB, %d slices\n", t,
                    samples.back().second, events.slices.load());
        std::fflush(stdout);
      }
      // 12 CPU seconds in 60 make 0.2, printed as 20 %. The threads of the two tones are part of
      // this process and count too; the moving window is a separate process and does not.
      cpu = (cpu_seconds(getpid()) - cpu0) /
            duration<double>(steady_clock::now() - t0).count();
      auto stopped =
          rec.stop("main", (*started)["handle"].get<std::uint64_t>());
      // If the stop fails, the file size is reported as 0.
      if (stopped)
        mib = (*stopped)["bytes"].get<double>() / (1 << 20);
    }
    std::this_thread::sleep_for(30s);
    after = pss_mib(getpid());
    // From the first and last sample, per minute: 80 to 83 MiB in 60 s is 3 MiB/min. A run under
    // 30 s has one sample and reports 0, which also avoids dividing by no time.
    double growth = 0;
    if (samples.size() >= 2)
      growth = (samples.back().second - samples.front().second) /
               (samples.back().first - samples.front().first) * 60;
    std::printf("%s %ux%u with system sound and microphone, %d s: PSS at "
                "start %.1f MiB, growth %.2f MiB/min "
                "(target < 1), %.1f MiB 30 s after the save; file %.1f MiB\n",
                portal ? "the portal's screen" : "screen", width, height,
                seconds, before, growth, after, mib);

    // The placeholders take the video source, width, height and microphone source, in this order.
    // The tee feeds the VP8 branch and a small 5 fps JPEG branch; the two pulsesrc branches meet
    // in the mixer and become one Opus track. What the recorder does has to be matched here, or
    // the ratio says nothing.
    const std::string chain = fmt::format(
        "{} "
        "! videorate ! video/x-raw,framerate=30/1 ! videoconvert ! videoscale "
        "! "
        "video/x-raw,format=I420,width={},height={},pixel-aspect-ratio=1/1 ! "
        "tee name=t "
        "t. ! queue leaky=downstream max-size-buffers=0 "
        "max-size-time=1000000000 max-size-bytes=33554432 ! "
        "vp8enc deadline=1 cpu-used=8 threads=1 end-usage=cbr "
        "target-bitrate=3110400 keyframe-max-dist=60 ! "
        "queue max-size-buffers=0 max-size-bytes=0 max-size-time=30000000000 ! "
        "mux. "
        "t. ! queue leaky=downstream max-size-buffers=2 ! videorate "
        "drop-only=true ! video/x-raw,framerate=5/1 ! "
        "videoscale ! video/x-raw,width=640,height=360 ! jpegenc quality=70 ! "
        "fakesink sync=false async=false "
        "audiomixer name=amix start-time-selection=first ! "
        "audio/x-raw,format=F32LE,layout=interleaved,rate=48000,channels=2 ! "
        "audioconvert ! opusenc bitrate=128000 ! "
        "queue max-size-buffers=0 max-size-bytes=0 max-size-time=30000000000 ! "
        "mux. "
        "pulsesrc device=@DEFAULT_MONITOR@ ! audioconvert ! audioresample ! "
        "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=2 ! "
        "webrtcechoprobe name=p ! "
        "level interval=100000000 ! audioconvert ! "
        "audio/x-raw,format=F32LE,layout=interleaved,rate=48000,channels=2 "
        "! queue max-size-time=1000000000 ! amix. "
        "pulsesrc device={} ! audioconvert ! audioresample ! "
        "audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1 ! "
        "webrtcdsp probe=p ! "
        "level interval=100000000 ! audioconvert ! "
        "audio/x-raw,format=F32LE,layout=interleaved,rate=48000,channels=2 "
        "! queue max-size-time=1000000000 ! amix. "
        "webmmux name=mux streamable=true ! fakesink sync=false async=false",
        video_source, width, height, source);
    const pid_t gst = spawn("gst-launch-1.0 -q " + chain, gst_fd);
    // Leaves the start-up out, as the wait for two slices does for the recorder.
    std::this_thread::sleep_for(3s);
    const double g0 = cpu_seconds(gst);
    const auto g_start = steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double gcpu = (cpu_seconds(gst) - g0) /
                        duration<double>(steady_clock::now() - g_start).count();
    end(gst, SIGINT);
    std::printf("CPU of one core: recorder %.1f%%, gst-launch-1.0 of the same "
                "chain %.1f%%, ratio %.2f (target <= 1.5)\n",
                100 * cpu, 100 * gcpu, gcpu > 0 ? cpu / gcpu : 0.0);
  }
  end(window, SIGTERM);
  // Undone in the reverse order of loading, since the source draws on the sink's monitor.
  run("pactl unload-module " + source_module);
  run("pactl unload-module " + sink_module);
  std::filesystem::remove_all(dir);
  return 0;
}
