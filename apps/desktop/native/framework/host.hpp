#pragma once
// The narrow interface between the portable application object and the
// windowing back end (GTK/WebKitGTK in gtk.*/wkg.* files, a fake in tests).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "framework/dialogs.hpp"
#include "framework/http.hpp"
#include "framework/window.hpp"

namespace corvane::fw {

inline constexpr std::string_view kAppScheme = "cvapp";
inline constexpr std::string_view kAppOrigin = "cvapp://localhost";
inline constexpr std::string_view kIpcScheme = "ipc";
inline constexpr std::string_view kIpcOrigin = "ipc://localhost";

struct HostOptions {
  std::string app_name;
  std::string version;
  std::filesystem::path data_dir;     // persistent web storage
  std::filesystem::path cache_dir;    // web cache
  bool devtools = false;              // developer extras in the web views
  bool automation = false;            // allow a WebDriver session to drive the views
  bool mock_capture_devices = false;  // WebKit's mock microphone and camera instead of real devices
  // The program's name and window class, which desktops match to its entry.
  std::string program_name;
  std::string window_class;
  // The windows' icon by its theme name, found in the icon theme and in
  // these folders; without it, the pixels below.
  std::string icon_name;
  std::vector<std::filesystem::path> icon_dirs;
  // The fallback icon: a PNG image.
  std::vector<std::uint8_t> icon_png;
};

// What the back end reports to the application object. Every call arrives
// on the main thread.
class HostEvents {
 public:
  virtual ~HostEvents() = default;
  // A request of the application origin.
  virtual HttpResponse app_request(const HttpRequest& request) = 0;
  // A request of the command channel, made by the page of window `label`
  // while it showed `page_url`. `reply` is called once, on the main thread.
  virtual void ipc_request(const std::string& label, const std::string& page_url, HttpRequest request,
                           std::function<void(HttpResponse)> reply) = 0;
  // The window's web view started loading a new document.
  virtual void page_load_started(const std::string& label) = 0;
  // The user followed a link of window `label` to an outside web, mail or
  // telephone address; the page stays where it is. Whether the address is
  // opened is the application's decision.
  virtual void external_link(const std::string& label, const std::string& uri) = 0;
  virtual void window_destroyed(const std::string& label) = 0;
  // The user or the window manager asked the window to close (title-bar
  // button, window menu); the window stays until the application decides.
  virtual void close_requested(const std::string& label) = 0;
  // The window's web process ended (crash, out of memory). Answers whether
  // the back end should reload the page; false when the window goes.
  virtual bool web_process_gone(const std::string& label) = 0;
  // The page cancelled its unload and asks whether to leave anyway. Answers
  // false to leave the question to the web view's own handling; otherwise
  // `leave` is called once, on the main thread, with the user's choice.
  virtual bool unload_confirm(const std::string& label, std::function<void(bool leave)> leave) = 0;
  // The system asked the process to end (SIGTERM, SIGINT, session end).
  virtual void termination_requested() = 0;
};

class Host {
 public:
  virtual ~Host() = default;
  virtual Result<void> start(const HostOptions& options, HostEvents& events) = 0;
  // Creates a window with its web view and loads `start_url`. `page_script`
  // runs at document start in every page of the application origin.
  virtual Result<Window*> create_window(const WindowSettings& settings, const std::string& start_url,
                                        const std::string& page_script) = 0;
  virtual Window* find(std::string_view label) = 0;
  virtual std::vector<Window*> windows() = 0;
  // Runs script in the page of the window; nothing when there is none.
  virtual void evaluate(std::string_view label, const std::string& script) = 0;
  // Runs script in the page of the window and hands `done` its value as
  // JSON text, or nothing when it failed or there is no page. `done` runs
  // once, on the main thread, later (it may outlive the window).
  virtual void ask(std::string_view label, const std::string& script,
                   std::function<void(std::optional<std::string>)> done) = 0;
  // Runs `task` on the main thread soon. Callable from any thread.
  virtual void post(std::function<void()> task) = 0;
  // Runs `task` on the main thread once `delay` has passed (on now()'s clock).
  virtual void post_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
  virtual bool on_main_thread() const = 0;
  // Runs the event loop; `ready` is called once it runs. Returns when quit.
  virtual void run(std::function<void()> ready) = 0;
  virtual void quit() = 0;
  // The displays, in the window system's order.
  virtual std::vector<Monitor> monitors() { return {}; }
  // The native dialogs of this window system; none where it has no dialogs.
  virtual std::shared_ptr<Dialogs> dialogs() { return nullptr; }
  // The clock of close-request timing (a fake one in tests).
  virtual std::chrono::steady_clock::time_point now() const { return std::chrono::steady_clock::now(); }
};

std::unique_ptr<Host> make_gtk_host();  // defined by the GTK back end

}  // namespace corvane::fw
