// The GTK 3 back end: main loop, windows, posting to the main thread.
#include <gdk/gdkx.h>
#include <glib-unix.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <thread>

#include "common/log.hpp"
#include "framework/gtk.backend.hpp"
#include "framework/gtk.log.hpp"
#include "framework/painting.hpp"

namespace corvane::fw::gtk {
namespace {
constexpr const char* kTarget = "corvane::framework::gtk";

// Source function for post and post_after. It removes its source after one run, and GLib then
// calls drop_task, which frees the function; that also happens if the source is removed without
// having run.
gboolean run_task(gpointer data) {
  auto* task = static_cast<std::function<void()>*>(data);
  (*task)();
  return G_SOURCE_REMOVE;
}
void drop_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// A PNG image as a pixbuf; null (and a warning) when it cannot be read.
GdkPixbuf* load_png(const std::vector<std::uint8_t>& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* error = nullptr;
  GdkPixbuf* pixbuf = nullptr;
  if (loader && gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) &&
      gdk_pixbuf_loader_close(loader, &error)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the pixbuf, so a reference of our own is needed for it to outlive the unref
    // below.
    if (pixbuf) g_object_ref(pixbuf);
  } else if (loader) {
    // A loader has to be closed before its last reference goes. No error is asked for here, which
    // keeps the first one for the warning.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  if (error) {
    log::warn(kTarget, std::string("the window icon cannot be read: ") + error->message);
    g_error_free(error);
  }
  if (loader) g_object_unref(loader);
  return pixbuf;
}
}  // namespace

Monitor describe_monitor(GdkDisplay* display, GdkMonitor* m) {
  Monitor out;
  if (const char* model = gdk_monitor_get_model(m)) out.name = model;
  GdkRectangle g{}, w{};
  gdk_monitor_get_geometry(m, &g);
  gdk_monitor_get_workarea(m, &w);
  out.position = {double(g.x), double(g.y)};
  out.size = {double(g.width), double(g.height)};
  out.work_position = {double(w.x), double(w.y)};
  out.work_size = {double(w.width), double(w.height)};
  out.scale_factor = gdk_monitor_get_scale_factor(m);
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  // Some displays report no primary monitor; the one at index 0 is then taken as primary.
  out.primary = primary ? primary == m : gdk_display_get_monitor(display, 0) == m;
  return out;
}

// One top-level window with its web view. The widgets belong to GTK and are only borrowed here;
// the object itself belongs to GtkHost, which drops it one loop turn after the widget's "destroy"
// signal. The window state flags, the held button and the touch mark cannot be asked for later, so
// GtkHost's signal handlers feed them in through the note_ methods.
class GtkWebWindow : public Window {
 public:
  GtkWebWindow(GtkHost& host, std::string label, GtkWidget* window, WebKitWebView* view)
      : host_(host), label_(std::move(label)), window_(window), view_(view) {}

  const std::string& label() const override { return label_; }
  GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }
  void* native_handle() const override { return window_; }
  WebKitWebView* view() const { return view_; }

  std::string page_url() const override {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri ? uri : "";
  }
  Result<void> set_decorations(bool on) override {
    gtk_window_set_decorated(gtk_window(), on);
    return {};
  }
  bool is_decorated() const override { return gtk_window_get_decorated(gtk_window()); }
  Result<void> set_focus() override {
    // Never restores a minimised window nor shows a hidden one.
    if (!is_visible() || is_minimized()) return {};
    gtk_window_present_with_time(gtk_window(), last_input_time());
    return {};
  }
  bool is_focused() const override { return gtk_window_is_active(gtk_window()); }
  Result<void> minimize() override {
    gtk_window_iconify(gtk_window());
    return {};
  }
  Result<void> unminimize() override {
    gtk_window_deiconify(gtk_window());
    return {};
  }
  // Read from the last window-state event, so it changes when that event arrives, which may be
  // after minimize() has returned.
  bool is_minimized() const override { return state_ & GDK_WINDOW_STATE_ICONIFIED; }
  Result<void> maximize() override {
    gtk_window_maximize(gtk_window());
    return {};
  }
  Result<void> unmaximize() override {
    gtk_window_unmaximize(gtk_window());
    return {};
  }
  bool is_maximized() const override { return gtk_window_is_maximized(gtk_window()); }
  Result<void> show() override {
    // show_all also shows the web view inside, which a plain show of the window would leave
    // hidden.
    gtk_widget_show_all(window_);
    return {};
  }
  Result<void> hide() override {
    gtk_widget_hide(window_);
    return {};
  }
  bool is_visible() const override { return gtk_widget_get_visible(window_); }
  bool is_fullscreen() const override { return state_ & GDK_WINDOW_STATE_FULLSCREEN; }
  bool is_resizable() const override { return gtk_window_get_resizable(gtk_window()); }
  Result<void> close() override {
    // As the close button: the delete event goes to the application's close request.
    gtk_window_close(gtk_window());
    return {};
  }
  Result<void> try_close() override {
    // The page's unload handlers run; the view's close signal then takes the window.
    webkit_web_view_try_close(view_);
    return {};
  }
  Result<void> destroy() override {
    // GtkHost::on_destroy runs inside this call and takes the window out of the host's maps. This
    // object survives until a task posted there has run, so returning through it is still valid,
    // but callers must not keep the pointer.
    gtk_widget_destroy(window_);
    return {};
  }
  Size inner_size() const override {
    int w = 0, h = 0;
    gtk_window_get_size(gtk_window(), &w, &h);
    return {double(w), double(h)};
  }
  Size outer_size() const override {
    GdkWindow* gdk = gtk_widget_get_window(window_);
    // There is no GdkWindow until the widget is realised, hence no frame to measure; the inner
    // size stands in.
    if (!gdk) return inner_size();
    GdkRectangle r{};
    gdk_window_get_frame_extents(gdk, &r);
    return {double(r.width), double(r.height)};
  }
  Position inner_position() const override {
    GdkWindow* gdk = gtk_widget_get_window(window_);
    int x = 0, y = 0;
    // Stays 0,0 while the window has no GdkWindow.
    if (gdk) gdk_window_get_origin(gdk, &x, &y);
    return {double(x), double(y)};
  }
  Position outer_position() const override {
    int x = 0, y = 0;
    gtk_window_get_position(gtk_window(), &x, &y);
    return {double(x), double(y)};
  }
  double scale_factor() const override { return gtk_widget_get_scale_factor(window_); }
  std::optional<Monitor> current_monitor() const override {
    GdkWindow* gdk = gtk_widget_get_window(window_);
    GdkDisplay* display = gdk_display_get_default();
    if (!gdk || !display) return std::nullopt;
    GdkMonitor* m = gdk_display_get_monitor_at_window(display, gdk);
    if (!m) return std::nullopt;
    return describe_monitor(display, m);
  }
  std::string title() const override {
    const char* t = gtk_window_get_title(gtk_window());
    return t ? t : "";
  }
  Result<void> set_title(const std::string& title) override {
    gtk_window_set_title(gtk_window(), title.c_str());
    return {};
  }
  Result<void> set_zoom(double factor) override {
    // The negated comparison refuses NaN as well, since NaN > 0.0 is false. So 0 and -1 fail, 10
    // passes and 10.5 fails.
    if (!(factor > 0.0) || factor > 10.0) return fail("zoom factor out of range");
    webkit_web_view_set_zoom_level(view_, factor);
    return {};
  }
  Result<void> start_dragging() override {
    // GTK needs the button, root position and time of the press that begins the drag. They come
    // from note_press; a time of 0 means the button has been released or was never pressed.
    if (!press_time_) return fail("no pointer button is held");
    gtk_window_begin_move_drag(gtk_window(), static_cast<gint>(press_button_), static_cast<gint>(press_x_),
                               static_cast<gint>(press_y_), press_time_);
    return {};
  }

  void note_state(GdkWindowState state) { state_ = state; }
  void note_press(const GdkEventButton* e) {
    // Root coordinates, since the move drag is given screen positions and not ones relative to the
    // view.
    press_button_ = e->button;
    press_x_ = e->x_root;
    press_y_ = e->y_root;
    press_time_ = e->time;
  }
  void note_release() { press_time_ = 0; }
  bool touched() const override { return touched_; }
  void note_touch() { touched_ = true; }
  // Input given to the previous document does not count for the new one.
  void note_new_document() { touched_ = false; }

 private:
  // The time of the newest input event of this program. A request from a
  // page arrives outside any GTK event, so the current event has no time.
  guint32 last_input_time() const {
    guint32 now = gtk_get_current_event_time();
    if (now != GDK_CURRENT_TIME) return now;
    GdkDisplay* display = gtk_widget_get_display(window_);
#ifdef GDK_WINDOWING_X11
    // The X server's record of the user's last action; on other displays GDK_CURRENT_TIME is the
    // only answer left.
    if (GDK_IS_X11_DISPLAY(display)) return gdk_x11_display_get_user_time(display);
#endif
    return GDK_CURRENT_TIME;
  }

  GtkHost& host_;
  std::string label_;
  GtkWidget* window_;
  WebKitWebView* view_;
  GdkWindowState state_ = GdkWindowState(0);
  guint press_button_ = 0;
  double press_x_ = 0, press_y_ = 0;
  // 0 while no button is held; start_dragging tests this field alone.
  guint32 press_time_ = 0;
  bool touched_ = false;
};

// Owns the windows and runs the GTK main loop. start() must succeed before the other calls, and on
// the thread that will call run(). Work from other threads enters through post(). Window signals
// arrive in the static handlers at the end, which update the GtkWebWindow or pass the matter on to
// HostEvents.
class GtkHost : public Host {
 public:
  Result<void> start(const HostOptions& options, HostEvents& events) override {
    route_glib_logs();
    Painting painting = choose_painting();
    // The names are set before GTK is initialised, so that windows and the display connection
    // start out with them.
    if (!options.program_name.empty()) g_set_prgname(options.program_name.c_str());
    if (!options.window_class.empty()) gdk_set_program_class(options.window_class.c_str());
    if (!options.app_name.empty()) g_set_application_name(options.app_name.c_str());
    // Unlike gtk_init, this returns when there is no display instead of ending the process, so the
    // caller gets an error to handle.
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    for (const auto& dir : options.icon_dirs) gtk_icon_theme_append_search_path(theme, dir.c_str());
    // Theme icons win. The PNG is decoded only when the theme, searched with the extra
    // directories, has no icon of that name.
    themed_icon_ = !options.icon_name.empty() && gtk_icon_theme_has_icon(theme, options.icon_name.c_str());
    if (!themed_icon_ && !options.icon_png.empty()) fallback_icon_ = load_png(options.icon_png);
    // on_main_thread() compares against this thread.
    main_thread_ = std::this_thread::get_id();
    options_ = options;
    // Only the address is kept, so `events` must outlive the host.
    events_ = &events;
    context_ = std::make_unique<WebContext>(*this, options, events, painting);
    // GLib delivers these from the main loop and not inside the signal handler itself, so
    // on_signal may log and call into the application.
    g_unix_signal_add(SIGTERM, &GtkHost::on_signal, this);
    g_unix_signal_add(SIGINT, &GtkHost::on_signal, this);
    g_unix_signal_add(SIGHUP, &GtkHost::on_signal, this);
    return {};
  }

  Result<Window*> create_window(const WindowSettings& s, const std::string& start_url,
                                const std::string& page_script) override {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* w = GTK_WINDOW(window);
    gtk_window_set_title(w, s.title.c_str());
    gtk_window_set_default_size(w, static_cast<int>(s.width), static_cast<int>(s.height));
    gtk_window_set_resizable(w, s.resizable);
    gtk_window_set_decorated(w, s.decorations);
    gtk_window_set_deletable(w, s.closable);
    gtk_window_set_keep_above(w, s.always_on_top);
    gtk_window_set_keep_below(w, s.always_on_bottom);
    gtk_window_set_skip_taskbar_hint(w, s.skip_taskbar);
    gtk_window_set_accept_focus(w, s.focusable);
    gtk_window_set_focus_on_map(w, s.focus);
    if (s.center) gtk_window_set_position(w, GTK_WIN_POS_CENTER);
    // A position counts only when both coordinates are given, and being set after centring it is
    // the later request.
    if (s.x && s.y) gtk_window_move(w, static_cast<int>(*s.x), static_cast<int>(*s.y));
    // A pair with one side missing gets a value that does not limit it: only min_width 400 gives a
    // minimum of 400 by 0, and only max_width 800 gives a maximum of 800 by G_MAXINT. The mask
    // names just the pairs that were filled in, so GTK ignores the others.
    if (s.min_width || s.min_height || s.max_width || s.max_height) {
      GdkGeometry g{};
      int mask = 0;
      if (s.min_width || s.min_height) {
        g.min_width = static_cast<int>(s.min_width.value_or(0));
        g.min_height = static_cast<int>(s.min_height.value_or(0));
        mask |= GDK_HINT_MIN_SIZE;
      }
      if (s.max_width || s.max_height) {
        g.max_width = static_cast<int>(s.max_width.value_or(G_MAXINT));
        g.max_height = static_cast<int>(s.max_height.value_or(G_MAXINT));
        mask |= GDK_HINT_MAX_SIZE;
      }
      gtk_window_set_geometry_hints(w, nullptr, &g, GdkWindowHints(mask));
    }
    if (themed_icon_) {
      gtk_window_set_icon_name(w, options_.icon_name.c_str());
    } else if (fallback_icon_) {
      gtk_window_set_icon(w, fallback_icon_);
    }

    WebKitWebView* view = context_->create_view(s, s.label, page_script);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    auto owned = std::make_unique<GtkWebWindow>(*this, s.label, window, view);
    GtkWebWindow* raw = owned.get();
    windows_.emplace(s.label, std::move(owned));
    // The way back from a view to its label, for requests that arrive with only the view.
    views_[view] = s.label;

    // The widget keeps its own copy of the label, freed along with it. on_destroy and on_delete
    // get the host as their data and read from here which window is meant.
    g_object_set_data_full(G_OBJECT(window), "corvane-label", g_strdup(s.label.c_str()), g_free);
    g_signal_connect(window, "destroy", G_CALLBACK(&GtkHost::on_destroy), this);
    g_signal_connect(window, "delete-event", G_CALLBACK(&GtkHost::on_delete), this);
    // The handlers given `raw` rely on the window object outliving the widget's signals;
    // on_destroy sees to that by delaying its release. They are connected before the load and the
    // first show, so the first state and load events are not missed.
    g_signal_connect(window, "window-state-event", G_CALLBACK(&GtkHost::on_state), raw);
    g_signal_connect(view, "button-press-event", G_CALLBACK(&GtkHost::on_press), raw);
    g_signal_connect(view, "button-release-event", G_CALLBACK(&GtkHost::on_release), raw);
    g_signal_connect(window, "key-press-event", G_CALLBACK(&GtkHost::on_key), raw);
    g_signal_connect(view, "load-changed", G_CALLBACK(&GtkHost::on_load), raw);

    // Asked for before the window is shown, so it appears in that state at once.
    if (s.maximized) gtk_window_maximize(w);
    if (s.fullscreen) gtk_window_fullscreen(w);
    webkit_web_view_load_uri(view, start_url.c_str());
    if (s.visible) gtk_widget_show_all(window);
    // Borrowed: the pointer is good until the window is destroyed.
    return static_cast<Window*>(raw);
  }

  Window* find(std::string_view label) override {
    // The map has no transparent comparator, so a string has to be built for the lookup.
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second.get();
  }

  std::vector<Window*> windows() override {
    std::vector<Window*> out;
    for (auto& [label, w] : windows_) out.push_back(w.get());
    return out;
  }

  const std::string* label_of(WebKitWebView* view) const {
    auto it = views_.find(view);
    // Points into `views_` and is valid until the window's on_destroy; copy the label to keep it
    // longer.
    return it == views_.end() ? nullptr : &it->second;
  }

  WebKitWebView* view_of(std::string_view label) const {
    auto it = windows_.find(std::string(label));
    return it == windows_.end() ? nullptr : it->second->view();
  }

  // Fire and forget: without a callback, neither result nor script error is reported. An unknown
  // label does nothing, which lets a posted event arrive after its window has closed. Main thread
  // only, as WebKit's views are.
  void evaluate(std::string_view label, const std::string& script) override {
    WebKitWebView* view = view_of(label);
    if (!view) return;
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }

  void ask(std::string_view label, const std::string& script,
           std::function<void(std::optional<std::string>)> done) override {
    WebKitWebView* view = view_of(label);
    if (!view) {
      // Posted rather than called here, so that `done` never runs before ask() has returned,
      // whether or not the window exists.
      post([done = std::move(done)] { done(std::nullopt); });
      return;
    }
    // The task of the evaluation holds the view until it has answered.
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, &GtkHost::on_answer, new Answer(std::move(done)));
  }

  // May be called from other threads: GLib guards its source list, and the task runs on the thread
  // of the main loop.
  void post(std::function<void()> task) override {
    // Default priority, not the lower one usual for idle sources, so tasks are not held back
    // behind redraws.
    g_idle_add_full(G_PRIORITY_DEFAULT, &run_task, new std::function<void()>(std::move(task)), &drop_task);
  }

  void post_after(std::chrono::milliseconds delay, std::function<void()> task) override {
    // A negative delay becomes 0. Cast to unsigned as it is, -5 would turn into a wait of about 49
    // days.
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(std::max<std::int64_t>(0, delay.count())), &run_task,
                       new std::function<void()>(std::move(task)), &drop_task);
  }

  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  void run(std::function<void()> ready) override {
    // Queued before the loop starts, so `ready` runs inside it and may already call quit(), which
    // needs a running loop.
    post(std::move(ready));
    gtk_main();
  }

  void quit() override { gtk_main_quit(); }
  std::vector<Monitor> monitors() override {
    std::vector<Monitor> out;
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return out;
    const int n = gdk_display_get_n_monitors(display);
    for (int i = 0; i < n; ++i)
      if (GdkMonitor* m = gdk_display_get_monitor(display, i)) out.push_back(describe_monitor(display, m));
    return out;
  }
  std::shared_ptr<Dialogs> dialogs() override {
    // Created on first use and then shared, so respond_to_open sees the message dialogs opened
    // through earlier calls.
    if (!dialogs_) dialogs_ = make_gtk_dialogs();
    return dialogs_;
  }

  const HostOptions& options() const { return options_; }

 private:
  std::shared_ptr<Dialogs> dialogs_;
  using Answer = std::function<void(std::optional<std::string>)>;
  static void on_answer(GObject* view, GAsyncResult* result, gpointer data) {
    // Takes over the Answer allocated in ask(), so it is freed on both ways out.
    std::unique_ptr<Answer> done(static_cast<Answer*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!value) {
      log::warn(kTarget, std::string("a script in a page failed: ") + (error ? error->message : "no answer"));
      g_clear_error(&error);
      // The same empty answer as for an unknown label; only the log tells them apart.
      return (*done)(std::nullopt);
    }
    std::optional<std::string> out;
    // The answer is JSON text, so a script result of ok arrives with its quotes, as "ok". A value
    // that has no JSON form leaves `out` empty.
    if (char* json = jsc_value_to_json(value, 0)) {
      out = json;
      g_free(json);
    }
    g_object_unref(value);
    (*done)(std::move(out));
  }
  // Runs for a destroy() call as well as for a widget destroyed by GTK. The maps are cleared
  // before the application is told, so find() no longer returns the window inside
  // window_destroyed.
  static void on_destroy(GtkWidget* widget, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    const char* label = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "corvane-label"));
    if (!label) return;
    std::string l = label;
    auto it = host->windows_.find(l);
    // GTK may emit "destroy" more than once for a widget; the second time the label is gone and
    // nothing happens.
    if (it == host->windows_.end()) return;
    // Must come before the move below, while the entry still holds the window that knows its view.
    host->views_.erase(it->second->view());
    // The widget is going; the window object may still be referenced by the
    // caller of destroy(), so it is released on the next turn of the loop.
    auto doomed = std::shared_ptr<GtkWebWindow>(std::move(it->second));
    host->windows_.erase(it);
    host->post([doomed] {});
    host->events_->window_destroyed(l);
  }
  // The title-bar button or the window manager: the application decides.
  static gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer self) {
    auto* host = static_cast<GtkHost*>(self);
    const char* label = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "corvane-label"));
    if (label) host->events_->close_requested(label);
    // TRUE stops GTK from destroying the window by default; it stays until the application
    // destroys it.
    return TRUE;
  }
  static gboolean on_state(GtkWidget*, GdkEventWindowState* e, gpointer window) {
    static_cast<GtkWebWindow*>(window)->note_state(e->new_window_state);
    // FALSE, here and in the input handlers, lets the event travel on to GTK and the page.
    return FALSE;
  }
  static gboolean on_press(GtkWidget*, GdkEventButton* e, gpointer window) {
    // GDK sends extra double and triple click events on top of the plain presses; only the plain
    // ones are recorded as a held button.
    if (e->type == GDK_BUTTON_PRESS) static_cast<GtkWebWindow*>(window)->note_press(e);
    static_cast<GtkWebWindow*>(window)->note_touch();
    return FALSE;
  }
  // Keys count as touching the page as they do for the web view: not
  // Escape, not a modifier alone.
  static gboolean on_key(GtkWidget*, GdkEventKey* e, gpointer window) {
    if (!e->is_modifier && e->keyval != GDK_KEY_Escape) static_cast<GtkWebWindow*>(window)->note_touch();
    return FALSE;
  }
  static void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer window) {
    // Committed is the point where the new document replaces the old. Clearing at the start of the
    // load would be too early, as the old page can still be clicked.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<GtkWebWindow*>(window)->note_new_document();
  }
  static gboolean on_release(GtkWidget*, GdkEventButton*, gpointer window) {
    // Releasing one button clears the press, even if another is still down.
    static_cast<GtkWebWindow*>(window)->note_release();
    return FALSE;
  }
  static gboolean on_signal(gpointer self) {
    log::info(kTarget, "termination requested by a signal");
    static_cast<GtkHost*>(self)->events_->termination_requested();
    // Keeps the handler installed, so a second signal is also reported and does not fall back to
    // ending the process.
    return G_SOURCE_CONTINUE;
  }

  HostOptions options_;
  HostEvents* events_ = nullptr;
  std::thread::id main_thread_;
  bool themed_icon_ = false;
  GdkPixbuf* fallback_icon_ = nullptr;  // kept for the life of the process
  std::unique_ptr<WebContext> context_;
  // Owns the window objects; on_destroy is where entries leave.
  std::map<std::string, std::unique_ptr<GtkWebWindow>> windows_;
  // Mirrors `windows_` by view. create_window fills both and on_destroy clears both, so a change
  // to one must be made to the other.
  std::map<WebKitWebView*, std::string> views_;
};

// Lookups the web context needs without seeing GtkHost's definition.
const std::string* label_of_view(GtkHost& host, WebKitWebView* view) { return host.label_of(view); }
WebKitWebView* view_of_label(GtkHost& host, std::string_view label) { return host.view_of(label); }

}  // namespace corvane::fw::gtk

namespace corvane::fw {
// The host is only constructed here; GTK is not touched until start().
std::unique_ptr<Host> make_gtk_host() { return std::make_unique<gtk::GtkHost>(); }
}  // namespace corvane::fw
