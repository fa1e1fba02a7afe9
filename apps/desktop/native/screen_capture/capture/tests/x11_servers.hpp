/*
 * Runs throwaway X servers and gives tests a small X client to fill them with windows.
 * Server::start brings up Xvfb, connects a Client, defines the monitors with xrandr and, if asked,
 * starts openbox and waits until it really manages windows. Processes are started through spawn
 * and ended through stop, which also reaps them. Client requests are mostly just flushed, so a
 * test has to poll with wait_until on managed, viewable, has_state or cardinal before it relies on
 * their effect.
 */
#pragma once
// Test X servers: an Xvfb of its own with two RandR monitors, optionally a
// window manager, and a client program that makes windows on it. Shared by
// the capture tests and the listing benchmark.
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <csignal>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace corvane::capture::testing {

using namespace std::chrono_literals;

// Polls until `ready` holds or the time is up.
inline bool wait_until(const std::function<bool()>& ready, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(20ms);
  }
  // One last look after the deadline, so a condition that came true during the final sleep still
  // counts, and `ready` runs at least once even with a zero limit.
  return ready();
}

// Starts a program with DISPLAY set, quiet. It dies with this process, so a
// crashed test leaves no server behind.
inline pid_t spawn(const std::vector<std::string>& argv, const std::string& display, int keep_fd = -1) {
  // The environment and argument arrays are built before fork, so the child allocates nothing: in
  // a process with several threads another one could hold the allocator's lock at the fork. The
  // char* arrays point into the string vectors, which must not change afterwards.
  std::vector<std::string> env_store;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "DISPLAY=", 8) != 0) env_store.emplace_back(*e);
  }
  env_store.push_back("DISPLAY=" + display);
  std::vector<char*> envp, args;
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_store = argv;
  for (auto& a : argv_store) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have died between fork and prctl; the death signal would then never come, so
  // the child checks that it still has the same parent.
  if (getppid() != parent) _exit(127);
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 1);
  dup2(null, 2);
  // Clears close-on-exec in the child alone; the parent's copy keeps the flag and does not leak
  // into programs started later.
  if (keep_fd >= 0) fcntl(keep_fd, F_SETFD, 0);
  execvpe(args[0], args.data(), envp.data());
  // Reached only if the exec failed. _exit skips the exit handlers and stdio buffers copied from
  // the parent.
  _exit(127);
}

// Asks with SIGTERM, waits up to 5 s, then kills. Setting `pid` to -1 makes a second call do
// nothing, and keeps a reaped pid, which the system may reuse, from being signalled.
inline void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status = 0;
  if (!wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 5s)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  pid = -1;
}

// Runs a program to its end and answers its exit code, or -1 if it could not be forked, died from
// a signal or outlasted wait_until's 10 s limit.
inline int run(const std::vector<std::string>& argv, const std::string& display) {
  pid_t pid = spawn(argv, display);
  if (pid <= 0) return -1;
  int status = 0;
  if (!wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; })) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts Xvfb on a display number it picks itself (no race with other test
// processes doing the same); answers ":N", or nothing.
inline std::string start_xvfb(const std::string& screen, pid_t& pid) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return "";
  // With -displayfd Xvfb writes the chosen number and a newline to the pipe once it is ready for
  // clients. -noreset keeps the server's state when its last client disconnects.
  pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen + "x24", "-nolisten", "tcp",
               "-noreset", "+extension", "RANDR"},
              "", fds[1]);
  // With the parent's write end closed, read reports end of file as soon as Xvfb dies, instead of
  // leaving the loop to wait out its 20 s.
  close(fds[1]);
  std::string number;
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (pid > 0 && std::chrono::steady_clock::now() < end) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    if (c == '\n') break;
    number.push_back(c);
  }
  close(fds[0]);
  return number.empty() ? "" : ":" + number;
}

// A client program of the test, on its own connection.
class Client {
 public:
  explicit Client(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  }
  ~Client() { xcb_disconnect(c_); }
  bool ok() const { return !xcb_connection_has_error(c_); }
  xcb_connection_t* c() const { return c_; }
  xcb_window_t root() const { return screen_->root; }

  // Interns the name, creating the atom if the server does not know it yet. Each call is a round
  // trip; XCB_NONE means that no reply came.
  xcb_atom_t atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
    xcb_atom_t a = r ? r->atom : XCB_NONE;
    std::free(r);
    return a;
  }

  // Tests fill this with designated initialisers, which C++ accepts only in declaration order, so
  // moving a field breaks them.
  struct Spec {
    std::string title;  // empty: no name at all
    std::uint16_t w = 320, h = 200;
    std::int16_t x = 40, y = 40;
    std::uint32_t colour = 0x00ff0000;  // 0xRRGGBB
    std::uint32_t pid = 4242;           // _NET_WM_PID; 0: none
    bool desktop = false;
    std::vector<const char*> types;   // _NET_WM_WINDOW_TYPE, in order
    std::vector<const char*> states;  // _NET_WM_STATE before the window is mapped
  };

  // Sets the properties before mapping, because a window manager reads them when it takes the
  // window. With `map` false the window exists but stays unmapped.
  xcb_window_t window(const Spec& s, bool map = true) {
    xcb_window_t w = xcb_generate_id(c_);
    // xcb expects the values in ascending order of their mask bits: the back pixel, then the event
    // mask.
    const std::uint32_t values[] = {s.colour, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root(), s.x, s.y, s.w, s.h, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    if (!s.title.empty()) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, s.title.size(),
                          s.title.data());
    }
    if (s.pid) xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &s.pid);
    if (s.desktop) {
      xcb_atom_t t = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &t);
    }
    if (!s.types.empty()) {
      std::vector<xcb_atom_t> types;
      for (const char* t : s.types) types.push_back(atom(t));
      // Replaces the property, so `types` wins over `desktop` if both are given.
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, types.size(),
                          types.data());
    }
    if (!s.states.empty()) {
      std::vector<xcb_atom_t> states;
      for (const char* t : s.states) states.push_back(atom(t));
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, states.size(),
                          states.data());
    }
    if (map) xcb_map_window(c_, w);
    xcb_flush(c_);
    return w;
  }

  // Reads one 32-bit value. The answer is empty if the window is gone or the property is missing
  // or of another type, as the value then has length 0 instead of 4.
  std::optional<std::uint32_t> cardinal(xcb_window_t w, const char* name) {
    auto* r = xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, atom(name), XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<std::uint32_t> v;
    if (r && xcb_get_property_value_length(r) == 4) v = *static_cast<std::uint32_t*>(xcb_get_property_value(r));
    std::free(r);
    return v;
  }

  // Asks the window manager to move `w` to workspace `desktop`.
  void to_desktop(xcb_window_t w, std::uint32_t desktop) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = atom("_NET_WM_DESKTOP");
    ev.data.data32[0] = desktop;
    ev.data.data32[1] = 2;  // from a pager
    // Sent to the root with the substructure masks, the message reaches the window manager, which
    // selects these events there. It is only a request; the caller polls for the result.
    xcb_send_event(c_, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c_);
  }

  void iconify(xcb_window_t w) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = atom("WM_CHANGE_STATE");
    ev.data.data32[0] = 3;  // IconicState
    xcb_send_event(c_, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c_);
  }

  // False also when the window is gone or has no such property. Looks at the first 64 states.
  bool has_state(xcb_window_t w, const char* state) {
    auto* r =
        xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), nullptr);
    if (!r) return false;
    auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(r));
    const int n = xcb_get_property_value_length(r) / 4;
    const xcb_atom_t want = atom(state);
    bool found = false;
    for (int i = 0; i < n; ++i) found = found || atoms[i] == want;
    std::free(r);
    return found;
  }

  // Viewable means that the window and all its ancestors are mapped, so a window inside an
  // unmapped frame does not count.
  bool viewable(xcb_window_t w) {
    auto* r = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    bool v = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(r);
    return v;
  }

  // True once the window manager has the window in its stacking list and it is on screen. Without
  // a window manager nobody keeps that list, so use viewable there.
  bool managed(xcb_window_t w) {
    auto* r = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root(), atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 0, 1024), nullptr);
    if (!r) return false;
    auto* ws = static_cast<xcb_window_t*>(xcb_get_property_value(r));
    const int n = xcb_get_property_value_length(r) / 4;
    bool found = false;
    for (int i = 0; i < n; ++i) found = found || ws[i] == w;
    std::free(r);
    return found && viewable(w);
  }

  void destroy(xcb_window_t w) {
    xcb_destroy_window(c_, w);
    xcb_flush(c_);
  }

 private:
  xcb_connection_t* c_;
  xcb_screen_t* screen_;
};

// Owns the processes and the client's connection. After a failed start some of them may still be
// running until shut or the destructor ends them.
struct Server {
  std::string display;
  // Screen size and the two monitors' geometry, for xrandr --setmonitor.
  std::string screen = "2920x1080";
  // Width in pixels/millimetres x height in pixels/millimetres + x + y. B starts at x = 1920, so
  // the two widths add up to the screen's 2920.
  std::string monitor_a = "1920/480x1080/270+0+0";
  std::string monitor_b = "1000/250x1000/250+1920+0";
  pid_t xvfb = -1;
  pid_t wm = -1;
  std::unique_ptr<Client> client;

  bool start(bool with_wm) {
    display = start_xvfb(screen, xvfb);
    if (display.empty()) return false;
    if (!wait_until([&] {
          client = std::make_unique<Client>(display);
          return client->ok();
        })) {
      return false;
    }
    // Two monitors side by side: A (1920x1080, the screen's output) at the
    // left, B (1000x1000, no output, primary) at the right.
    if (run({"xrandr", "--setmonitor", "CorvaneA", monitor_a, "screen"}, display) != 0) return false;
    if (run({"xrandr", "--setmonitor", "*CorvaneB", monitor_b, "none"}, display) != 0) return false;
    if (with_wm) {
      wm = spawn({"openbox", "--sm-disable"}, display);
      const xcb_atom_t check = client->atom("_NET_SUPPORTING_WM_CHECK");
      // The window manager sets this root property to a window of its own, so one 32-bit value
      // there means that it is running.
      if (!wait_until([&] {
            auto* r = xcb_get_property_reply(
                client->c(), xcb_get_property(client->c(), 0, client->root(), check, XCB_ATOM_WINDOW, 0, 1), nullptr);
            const bool set = r && xcb_get_property_value_length(r) == 4;
            std::free(r);
            return set;
          })) {
        return false;
      }
      // The window manager announces itself before it takes new windows: a
      // window mapped meanwhile stays unmanaged. Wait until a probe is taken.
      const xcb_window_t probe = client->window({.title = "probe", .w = 10, .h = 10}, false);
      bool taken = false;
      // Up to 20 attempts of 500 ms, about 10 s in all.
      for (int attempt = 0; attempt < 20 && !taken; ++attempt) {
        xcb_map_window(client->c(), probe);
        xcb_flush(client->c());
        taken = wait_until([&] { return client->managed(probe); }, 500ms);
        if (!taken) {
          // Mapping a window that is already mapped does nothing, so it has to be unmapped before
          // the next attempt can make a new map request.
          xcb_unmap_window(client->c(), probe);
          xcb_flush(client->c());
        }
      }
      // Removed whether it was taken or not, so that it cannot turn up in a later listing.
      client->destroy(probe);
      if (!taken) return false;
    }
    return true;
  }

  ~Server() { shut(); }

  // Goes from the dependents to the server: the connection, the window manager, then Xvfb. It may
  // be called again, since the reset and both stops then do nothing.
  void shut() {
    client.reset();
    stop(wm);
    stop(xvfb);
  }
};

}  // namespace corvane::capture::testing
