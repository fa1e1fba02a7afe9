// Starts a program and watches its window on the X screen: when its content
// first changes, when it first shows what it finally settles on, and the
// memory of its whole process tree after a given time. Prints one JSON line.
//   bench_launch SECONDS PROGRAM [ARGS...]
// With BENCH_LAUNCH_FRAMES=PREFIX in the environment, the distinct frames
// are written as PREFIX-N.ppm (every 4th pixel), to see what was measured.
#include <csignal>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {
using Clock = std::chrono::steady_clock;

// Every 4th pixel of every 4th row: enough to tell pages apart.
struct Frame {
  // Milliseconds since just before the fork, taken when the grab had come back.
  double ms;
  // Row after row, each (width + 3) / 4 samples long; the height follows from the count.
  std::vector<std::uint32_t> samples;
};

// XCB_NONE when the server gives no reply. The 0 asks the server to create the name if it is not
// known yet.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  xcb_atom_t a = r ? r->atom : XCB_NONE;
  free(r);
  return a;
}

// Empty unless the property holds exactly four bytes, one 32-bit number; a window without it has
// length 0.
std::optional<std::uint32_t> window_pid(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pid_atom) {
  auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, pid_atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
  std::optional<std::uint32_t> pid;
  if (r && xcb_get_property_value_length(r) == 4) pid = *static_cast<std::uint32_t*>(xcb_get_property_value(r));
  free(r);
  return pid;
}

struct Found {
  xcb_window_t id;
  std::uint16_t w, h;
};

// The largest viewable top-level window of `pid`.
std::optional<Found> find_window(xcb_connection_t* c, xcb_window_t root, xcb_atom_t pid_atom, pid_t pid) {
  auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
  // Without a tree there is no window yet; the caller simply asks again on its next pass.
  if (!tree) return std::nullopt;
  std::optional<Found> best;
  // These are the root's direct children, so the program's window has to sit right under the root,
  // as it does when no window manager puts it in a frame.
  xcb_window_t* kids = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
    auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
    bool viewable = attrs && attrs->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attrs);
    if (!viewable) continue;
    auto p = window_pid(c, kids[i], pid_atom);
    if (!p || static_cast<pid_t>(*p) != pid) continue;
    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, kids[i]), nullptr);
    // Compared by area, so a 1280 x 800 window wins over a 200 x 100 popup. Of two equal ones the
    // first stays.
    if (g && (!best || g->width * g->height > best->w * best->h)) best = Found{kids[i], g->width, g->height};
    free(g);
  }
  free(tree);
  return best;
}

// Maps each process to its parent, from one pass over /proc. Processes may end during the pass;
// their stat then reads as empty and they are left out.
std::map<pid_t, pid_t> parents() {
  std::map<pid_t, pid_t> out;
  DIR* d = opendir("/proc");
  while (dirent* e = d ? readdir(d) : nullptr) {
    // Names such as "self" or "meminfo" turn into 0 and are skipped.
    pid_t pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The program name stands in parentheses and may itself hold spaces or a ")", so the last one
    // counts: in "12 (a) b) S 7 ..." the text from two places on is "S 7 ...", the state and then
    // the parent.
    auto close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    pid_t ppid;
    if (rest >> state >> ppid) out[pid] = ppid;
  }
  if (d) closedir(d);
  return out;
}

// Breadth first, with `out` as both queue and result: if 11 is a child of 10 and 12 a child of 11,
// root 10 gives 10, 11, 12. The loop goes by index because push_back may move the elements. The
// root is listed even if it is gone.
std::vector<pid_t> tree_of(pid_t root) {
  auto up = parents();
  std::vector<pid_t> out{root};
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (auto [pid, ppid] : up)
      if (ppid == out[i]) out.push_back(pid);
  }
  return out;
}

// `key` has to include the colon, since the number is read right behind it: "Pss:   1234 kB" gives
// 1234. A missing file or key gives -1, which callers tell apart from a real 0.
long field_kb(const std::string& file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  }
  return -1;
}

std::string name_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// `w` is the width in samples, not in pixels, and must not be 0. A 1280 x 800 window makes a
// picture of 320 x 200.
void write_ppm(const std::string& path, const Frame& f, int w) {
  std::ofstream out(path, std::ios::binary);
  const int h = static_cast<int>(f.samples.size()) / w;
  out << "P6\n" << w << " " << h << "\n255\n";
  for (auto px : f.samples) {
    char rgb[3] = {char((px >> 16) & 0xff), char((px >> 8) & 0xff), char(px & 0xff)};
    out.write(rgb, 3);
  }
}

// The share of samples that differ, from 0 to 1. Frames of different sizes count as wholly
// different. The top byte is masked off, as it carries no colour.
double differing(const Frame& a, const Frame& b) {
  if (a.samples.size() != b.samples.size() || a.samples.empty()) return 1.0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.samples.size(); ++i) n += (a.samples[i] & 0xffffff) != (b.samples[i] & 0xffffff);
  return double(n) / a.samples.size();
}
}  // namespace

// A benchmark that throws ends with terminate's report of the exception.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_launch SECONDS PROGRAM [ARGS...]\n");
    return 2;
  }
  const double seconds = std::atof(argv[1]);
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "no X display\n");
    return 1;
  }
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  xcb_atom_t pid_atom = atom(c, "_NET_WM_PID");

  // Room for one 32-bit frame of the whole screen.
  const std::size_t shm_size = std::size_t{4096} * 4096 * 4;
  // The X server writes its grabs straight into this memory, which saves sending each picture
  // through the socket.
  int shm_id = shmget(IPC_PRIVATE, shm_size, IPC_CREAT | 0600);
  auto* shm = static_cast<std::uint8_t*>(shmat(shm_id, nullptr, 0));
  // Marked for removal at once: the segment lives on while someone is attached and vanishes after
  // the last detach, even if this program dies. Linux still lets the server attach by id
  // afterwards.
  shmctl(shm_id, IPC_RMID, nullptr);
  xcb_shm_seg_t seg = xcb_generate_id(c);
  xcb_shm_attach(c, seg, shm_id, 0);

  // Taken before the fork, so the times include loading the program.
  const auto t0 = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    // _exit leaves the parent's buffered output and exit handlers alone. The loop below then sees
    // the child as exited.
    _exit(127);
  }
  auto ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); };

  std::vector<Frame> frames;  // distinct frames only
  std::optional<double> window_ms;
  std::size_t grabs = 0;
  int sample_width = 0;
  bool exited = false;
  while (ms() < seconds * 1000) {
    int status;
    // This also reaps the child, so the code after the loop must not wait for it or signal it
    // again; `exited` guards that.
    if (waitpid(child, &status, WNOHANG) == child) {
      exited = true;
      break;
    }
    if (auto w = find_window(c, root, pid_atom, child)) {
      if (!window_ms) window_ms = ms();
      // Waiting for the reply matters: only then are the pixels in `shm`. It is null when the grab
      // fails, for instance because the window has just gone.
      auto* img = xcb_shm_get_image_reply(
          c, xcb_shm_get_image(c, w->id, 0, 0, w->w, w->h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, seg, 0), nullptr);
      double at = ms();
      if (img) {
        ++grabs;
        Frame f{at, {}};
        // Rounded up to match the loop over x: a width of 1278 visits 0 to 1276, which is 320
        // samples, and 1281 / 4 is 320.
        sample_width = (w->w + 3) / 4;
        const auto* px = reinterpret_cast<const std::uint32_t*>(shm);
        for (int y = 0; y < w->h; y += 4)
          for (int x = 0; x < w->w; x += 4) f.samples.push_back(px[std::size_t(y) * w->w + x]);
        // Compared with the last kept frame alone, so a blink from A to B and back to A gives
        // three entries.
        if (frames.empty() || frames.back().samples != f.samples) frames.push_back(std::move(f));
        free(img);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  nlohmann::json out;
  out["exited"] = exited;
  long pss = 0, rss = 0, uss = 0;
  nlohmann::json procs = nlohmann::json::array();
  if (!exited) {
    for (pid_t pid : tree_of(child)) {
      long p = field_kb("/proc/" + std::to_string(pid) + "/smaps_rollup", "Pss:");
      long r = field_kb("/proc/" + std::to_string(pid) + "/status", "VmRSS:");
      // Gone, or unreadable in both files. If one of the two could be read, the other shows as -1
      // in the list but adds 0 to the sum.
      if (p < 0 && r < 0) continue;
      // Private pages: what this process alone holds, whatever else runs.
      long u = std::max(0L, field_kb("/proc/" + std::to_string(pid) + "/smaps_rollup", "Private_Clean:")) +
               std::max(0L, field_kb("/proc/" + std::to_string(pid) + "/smaps_rollup", "Private_Dirty:"));
      pss += std::max(0L, p);
      rss += std::max(0L, r);
      uss += u;
      procs.push_back({{"name", name_of(pid)}, {"pssKiB", p}, {"rssKiB", r}, {"ussKiB", u}});
    }
  }
  out["pssKiB"] = pss;
  out["rssKiB"] = rss;
  out["ussKiB"] = uss;
  out["processes"] = procs;
  out["windowMs"] = window_ms ? nlohmann::json(*window_ms) : nlohmann::json(nullptr);
  out["grabs"] = grabs;
  out["distinctFrames"] = frames.size();
  if (!frames.empty()) {
    const Frame& first = frames.front();
    const Frame& last = frames.back();
    for (const auto& f : frames) {
      // Of the 64,000 samples of a 1280 x 800 window more than 320 have to differ, so a blinking
      // caret does not count. The key is left out if no frame gets that far.
      if (differing(f, first) > 0.005) {
        out["firstChangeMs"] = f.ms;
        break;
      }
    }
    // The first frame within 1% of the final one: the page as it settles.
    for (const auto& f : frames) {
      // The last frame differs from itself by 0, so the search ends there at the latest.
      if (differing(f, last) <= 0.01) {
        out["settledMs"] = f.ms;
        break;
      }
    }
    out["lastFrameMs"] = last.ms;
    nlohmann::json times = nlohmann::json::array();
    for (const auto& f : frames) times.push_back(std::round(f.ms));
    out["frameMs"] = times;
    if (const char* prefix = std::getenv("BENCH_LAUNCH_FRAMES")) {
      for (std::size_t i = 0; i < frames.size(); ++i)
        write_ppm(std::string(prefix) + "-" + std::to_string(i) + ".ppm", frames[i], sample_width);
    }
  }

  if (!exited) {
    // Collected before the signal: once the child is gone its own children get another parent and
    // could not be found through it.
    auto members = tree_of(child);
    kill(child, SIGTERM);
    // Gives the program up to 100 x 50 ms, five seconds, to end by itself.
    for (int i = 0; i < 100 && waitpid(child, nullptr, WNOHANG) != child; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (pid_t pid : members) kill(pid, SIGKILL);  // whatever outlived it
    waitpid(child, nullptr, WNOHANG);
  }
  std::printf("%s\n", out.dump().c_str());
  xcb_shm_detach(c, seg);
  shmdt(shm);
  xcb_disconnect(c);
  return 0;
}
