// Loopback capture against the PulseAudio server of the test services (a
// null sink as default output), with a 440 Hz tone played into it.
#include <pulse/simple.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "screen_capture/recorder/files/tests/support.hpp"
#include "screen_capture/system_audio/pulse.hpp"
#include "screen_capture/system_audio/system_audio.hpp"
#include "screen_capture/system_audio/tests/recording_sink.hpp"

namespace corvane::system_audio {
namespace {

using namespace std::chrono_literals;
using testing::RecordingSink;

constexpr float kAmplitude = 0.5f;

// Plays a sine into the default sink until stopped.
class Tone {
 public:
  // At the sink's own rate, so the sink is not switched to another.
  Tone(double hz, unsigned rate) {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, rate, 1};
    int err = 0;
    out_ =
        pa_simple_new(nullptr, "corvane-test-tone", PA_STREAM_PLAYBACK, nullptr, "tone", &spec, nullptr, nullptr, &err);
    if (!out_) return;
    thread_ = std::thread([this, hz, rate] {
      std::vector<float> block(960);
      double phase = 0;
      while (!stop_.load()) {
        for (auto& s : block) {
          s = kAmplitude * static_cast<float>(std::sin(phase));
          phase += 2 * M_PI * hz / rate;
        }
        int e = 0;
        if (pa_simple_write(out_, block.data(), block.size() * sizeof(float), &e) < 0) break;
      }
    });
  }
  ~Tone() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (out_) pa_simple_free(out_);
  }
  bool ok() const { return out_ != nullptr; }

 private:
  pa_simple* out_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The default sink's rate and channels as pactl reports them.
bool default_sink_format(unsigned& rate, unsigned& channels) {
  FILE* p = popen("pactl list short sinks 2>/dev/null; echo ===; pactl get-default-sink 2>/dev/null", "r");
  if (!p) return false;
  std::string out;
  char buf[512];
  while (fgets(buf, sizeof(buf), p)) out += buf;
  pclose(p);
  auto sep = out.find("===\n");
  if (sep == std::string::npos) return false;
  std::string name = out.substr(sep + 4);
  while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
  std::size_t pos = 0;
  while (pos < sep) {
    std::size_t end = out.find('\n', pos);
    std::string line = out.substr(pos, end - pos);
    pos = end + 1;
    char idx[32], sname[256], driver[256], fmt[64], ch[32], hz[32];
    if (std::sscanf(line.c_str(), "%31s %255s %255s %63s %31s %31s", idx, sname, driver, fmt, ch, hz) == 6 &&
        name == sname) {
      channels = static_cast<unsigned>(std::atoi(ch));
      rate = static_cast<unsigned>(std::atoi(hz));
      return true;
    }
  }
  return false;
}

// Record streams of this process (other tests may run at the same time).
int source_outputs() {
  const std::string cmd =
      "pactl list source-outputs 2>/dev/null | grep -c 'application.process.id = \"" + std::to_string(getpid()) + "\"'";
  FILE* p = popen(cmd.c_str(), "r");
  int n = -1;
  if (p) {
    if (std::fscanf(p, "%d", &n) != 1) n = -1;
    pclose(p);
  }
  return n;
}

class PulseLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!default_sink_format(rate, channels)) GTEST_SKIP() << "no PulseAudio server with a default sink";
  }
  unsigned rate = 0, channels = 0;
  std::unique_ptr<AudioHost> host = make_pulse_audio_host();
  RecordingSink sink;
  SystemAudioState state;
};

TEST_F(PulseLoopback, CapturesWhatTheDefaultSinkPlays) {
  Tone tone(440, rate);
  ASSERT_TRUE(tone.ok());
  ASSERT_TRUE(start_system_audio(state, *host, sink).ok());

  // One second of audio.
  const std::size_t want = 50;
  ASSERT_TRUE(sink.wait_for("system-audio-data", want, 10s));
  ASSERT_TRUE(stop_system_audio(state).ok());

  auto events = sink.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].name, "system-audio-config");
  EXPECT_EQ(events[0].payload["sampleRate"], rate);
  EXPECT_EQ(events[0].payload["channels"], channels);
  EXPECT_EQ(sink.count("system-audio-config"), 1u);

  std::vector<float> left;
  for (std::size_t i = 1; i < events.size(); ++i) {
    ASSERT_EQ(events[i].name, "system-audio-data");
    auto s = RecordingSink::floats(events[i]);
    EXPECT_GE(s.size(), 256u);
    EXPECT_EQ(s.size() % channels, 0u);
    for (std::size_t k = 0; k < s.size(); k += channels) left.push_back(s[k]);
  }
  // Buffers of about 20 ms: near 50 a second.
  const double per_event = double(left.size()) / (events.size() - 1) / rate;
  EXPECT_GT(per_event, 0.015);
  EXPECT_LT(per_event, 0.045);
  // The last half second: past any start-up silence.
  ASSERT_GT(left.size(), rate / 2);
  const std::size_t from = left.size() - rate / 2;
  double sq = 0;
  std::size_t crossings = 0;
  for (std::size_t i = from; i < left.size(); ++i) {
    sq += double(left[i]) * left[i];
    if (i > from && (left[i - 1] < 0) != (left[i] < 0)) ++crossings;
  }
  const double rms = std::sqrt(sq / (left.size() - from));
  EXPECT_NEAR(rms, kAmplitude / std::sqrt(2.0), 0.1);
  const double hz = crossings / 2.0 / 0.5;
  EXPECT_NEAR(hz, 440, 30);
}

TEST_F(PulseLoopback, ASecondStartLeavesOneStream) {
  const int before = source_outputs();
  ASSERT_TRUE(start_system_audio(state, *host, sink).ok());
  ASSERT_TRUE(start_system_audio(state, *host, sink).ok());
  EXPECT_EQ(source_outputs(), before + 1);
  ASSERT_TRUE(stop_system_audio(state).ok());
  EXPECT_EQ(source_outputs(), before);
  EXPECT_EQ(sink.count("system-audio-config"), 2u);
}

TEST(PulseLoopbackNoServer, ADeadServerMeansNoOutputDevice) {
  auto host = make_pulse_audio_host(PulseOptions{"unix:/nonexistent/corvane-pulse"});
  RecordingSink sink;
  SystemAudioState state;
  auto r = start_system_audio(state, *host, sink);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No output device available for loopback");
  EXPECT_TRUE(sink.events().empty());
}

// A PulseAudio server of this test alone (its own runtime folder and socket),
// so it can be stopped without touching the one other tests use.
class PrivatePulse {
 public:
  PrivatePulse() {
    char tmpl[] = "/tmp/corvane-pulse-XXXXXX";
    if (!::mkdtemp(tmpl)) return;
    dir_ = tmpl;
    socket_ = dir_ + "/native";
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) _exit(127);
      // Apart from the test run's own server, its session bus included.
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
      ::unsetenv("PULSE_SERVER");
      ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      ::setenv("HOME", dir_.c_str(), 1);
      const std::string native = "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1";
      std::freopen("/dev/null", "w", stdout);
      std::freopen((dir_ + "/log").c_str(), "w", stderr);
      ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
               "--use-pid-file=no", "--disable-shm=yes", ("--load=" + native).c_str(),
               "--load=module-null-sink sink_name=private_null", static_cast<char*>(nullptr));
      _exit(127);
    }
    // A loaded machine may take a while to bring it up.
    for (int i = 0; i < 400 && pid_ > 0; ++i) {
      if (std::filesystem::exists(socket_)) {
        ready_ = true;
        break;
      }
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
  }
  ~PrivatePulse() {
    if (resume_.joinable()) resume_.join();
    if (pid_ > 0) {
      ::kill(pid_, SIGCONT);
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  bool ok() const { return ready_; }
  std::string server() const { return "unix:" + socket_; }
  // Stops the server now and lets it go on after `pause`.
  void stall_for(std::chrono::milliseconds pause) {
    ::kill(pid_, SIGSTOP);
    resume_ = std::thread([this, pause] {
      std::this_thread::sleep_for(pause);
      ::kill(pid_, SIGCONT);
    });
  }

 private:
  std::string dir_, socket_;
  pid_t pid_ = -1;
  bool ready_ = false;
  std::thread resume_;
};

TEST(PulseLoopbackStalledServer, AServerThatStallsPastTheStartBudgetFailsTheStart) {
  PrivatePulse pulse;
  if (!pulse.ok()) GTEST_SKIP() << "cannot start a PulseAudio server of this test";
  auto host = make_pulse_audio_host(PulseOptions{pulse.server()});
  RecordingSink sink;
  SystemAudioState state;
  // Answering, it serves a capture.
  bool started = false;
  for (int i = 0; i < 50 && !started; ++i) {
    started = start_system_audio(state, *host, sink).ok();
    if (!started) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(started);
  ASSERT_TRUE(stop_system_audio(state).ok());

  // Stalled for longer than a start may take (but shorter than any one of
  // the old per-step waits): the start gives up instead of holding on.
  RecordingSink stalled_sink;
  pulse.stall_for(3500ms);
  auto r = start_system_audio(state, *host, stalled_sink);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No output device available for loopback");
  EXPECT_TRUE(stalled_sink.events().empty());
  EXPECT_FALSE(state.capturing());
}

}  // namespace
}  // namespace corvane::system_audio
