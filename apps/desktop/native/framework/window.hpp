#pragma once
// Windows as the layers above the framework see them. The GTK back end and
// the test fake implement Window; every method runs on the main thread.
#include <optional>
#include <string>

#include "common/result.hpp"

namespace corvane::fw {

struct Size {
  double width = 0;
  double height = 0;
};
struct Position {
  double x = 0;
  double y = 0;
};

// A display as windows are placed on it, in logical pixels; the physical
// ones are these times `scale_factor`.
struct Monitor {
  std::optional<std::string> name;
  Position position;
  Size size;
  // Without the panels and docks of the desktop.
  Position work_position;
  Size work_size;
  double scale_factor = 1.0;
  bool primary = false;
};

// Settings of one window with its web view. Sizes are logical pixels;
// unset values are left to the system.
struct WindowSettings {
  std::string label;
  bool create = true;
  std::string url = "index.html";  // page path inside the application origin
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> x, y, min_width, min_height, max_width, max_height;
  bool center = false;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool focus = true;
  bool focusable = true;
  bool visible = true;
  bool decorations = true;
  bool shadow = true;
  bool transparent = false;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  bool drag_drop_enabled = true;      // native file-drop handler
  bool zoom_hotkeys_enabled = false;  // the web view's own zoom keys
  bool use_https_scheme = false;
  bool incognito = false;
  bool browser_extensions_enabled = false;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool general_autofill_enabled = true;
  bool accept_first_mouse = false;
  bool disable_input_accessory_view = false;
  std::optional<std::string> title_bar_style;  // macOS only; ignored here
  bool hidden_title = false;                   // macOS only; ignored here
  std::optional<std::string> user_agent;
  std::optional<bool> devtools;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  // Address of the page the web view shows now.
  virtual std::string page_url() const = 0;

  virtual Result<void> set_decorations(bool on) = 0;
  virtual bool is_decorated() const = 0;
  // Takes the input focus with the time of the last input event, so a window
  // manager that prevents focus stealing still raises it; never restores a
  // minimised or shows a hidden window.
  virtual Result<void> set_focus() = 0;
  virtual bool is_focused() const = 0;
  virtual Result<void> minimize() = 0;
  virtual Result<void> unminimize() = 0;
  virtual bool is_minimized() const = 0;
  virtual Result<void> maximize() = 0;
  virtual Result<void> unmaximize() = 0;
  virtual bool is_maximized() const = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> hide() = 0;
  virtual bool is_visible() const = 0;
  virtual bool is_fullscreen() const = 0;
  virtual bool is_resizable() const = 0;
  // Asks the window to close, as its close button does.
  virtual Result<void> close() = 0;
  // Lets the page run its unload handlers; the window goes when the page
  // agrees (or has none), and stays when the user keeps the page.
  virtual Result<void> try_close() = 0;
  // Removes the window at once.
  virtual Result<void> destroy() = 0;
  virtual Size inner_size() const = 0;
  virtual Size outer_size() const = 0;
  virtual Position inner_position() const = 0;
  virtual Position outer_position() const = 0;
  virtual double scale_factor() const = 0;
  virtual std::string title() const = 0;
  virtual Result<void> set_title(const std::string& title) = 0;
  virtual Result<void> set_zoom(double factor) = 0;
  // Lets the user move the window with the pointer button held now.
  virtual Result<void> start_dragging() = 0;
  // Whether the user has pressed a pointer button or a key in the page
  // since its document loaded.
  virtual bool touched() const { return true; }
  // The display the window is on most; none before it is shown.
  virtual std::optional<Monitor> current_monitor() const { return std::nullopt; }
  // The back end's own window object (a GtkWindow*), for native dialogs
  // modal to this window; null where there is none.
  virtual void* native_handle() const { return nullptr; }
};

}  // namespace corvane::fw
