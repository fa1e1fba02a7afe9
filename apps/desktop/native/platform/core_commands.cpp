// Window, web-view, app, path and resource commands.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/paths.hpp"
#include "platform/args.hpp"
#include "platform/facilities.hpp"
#include "platform/resources.hpp"

namespace corvane::platform {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using J = nlohmann::ordered_json;
using WindowOp = std::function<Result<json>(fw::AppHandle&, fw::Window&, const fw::Invoke&)>;

// Commands without a value answer JSON null on success; an error keeps its text.
Result<json> done(const Result<void>& r) {
  if (!r.ok()) return fail(r.error());
  return json(nullptr);
}

// Focus is an act a pop-out may also aim at `main` ("Return to main window").
enum class Reach { Query, Act, Focus };

// The window a command acts on: the caller's own unless `label` names another.
// Only `main` changes other windows (it closes the pop-outs); a pop-out may
// look at any window but change only its own, and bring `main` forward.
Result<fw::Window*> target_window(fw::AppHandle& app, const fw::Invoke& call, Reach reach) {
  auto label = cmdargs::optional_string(call, "label");
  if (!label) return fail(label.error());
  std::string wanted = label->value_or(call.window_label);
  // Set when a pop-out names a window that is not its own. For panel-a naming main, Query passes,
  // Focus passes through the exception below, and Act is refused. The refusal comes before the
  // lookup, so a forbidden act gets the same answer whether or not the window exists.
  bool other = wanted != call.window_label && call.window_label != "main";
  if (reach == Reach::Focus && wanted == "main") other = false;
  if (reach != Reach::Query && other)
    return fail(call.command + " refused: window " + call.window_label + " may act only on itself, not on " + wanted);
  fw::Window* w = app.window(wanted);
  if (!w) return fail("window not found: " + wanted);
  return w;
}

void answer(fw::Invoke& call, Result<json> r) {
  if (r.ok()) {
    call.responder.ok(*r);
  } else {
    call.responder.fail(r.error());
  }
}

// Wraps an operation so that its target is resolved and checked first and its result is answered
// here, once; the operation gets the call as const and returns its outcome instead of answering.
// Reach defaults to Query, so an operation that changes a window has to ask for Act.
fw::PlatformHandler on_window(WindowOp op, Reach reach = Reach::Query) {
  return [op = std::move(op), reach](fw::AppHandle& app, fw::Invoke call) {
    auto w = target_window(app, call, reach);
    if (!w) return call.responder.fail(w.error());
    answer(call, op(app, **w, call));
  };
}

// Sizes and positions are scaled up to physical pixels: 800 at a scale of 1.25 becomes 1000.
// lround rounds halves away from zero, so at 1.5 a width of 801 (1201.5) gives 1202 and a position
// of -3 (-4.5) gives -5.
json physical(fw::Size s, double scale) {
  return json{{"width", std::lround(s.width * scale)}, {"height", std::lround(s.height * scale)}};
}
json physical(fw::Position p, double scale) {
  return json{{"x", std::lround(p.x * scale)}, {"y", std::lround(p.y * scale)}};
}

// A display in physical pixels, as the page places windows with it.
json monitor_json(const fw::Monitor& m) {
  return json{
      {"name", m.name ? json(*m.name) : json(nullptr)},
      {"position", physical(m.position, m.scale_factor)},
      {"size", physical(m.size, m.scale_factor)},
      {"workArea",
       {{"position", physical(m.work_position, m.scale_factor)}, {"size", physical(m.work_size, m.scale_factor)}}},
      {"scaleFactor", m.scale_factor}};
}

Result<json> toggle_maximize(fw::Window& w) { return done(w.is_maximized() ? w.unmaximize() : w.maximize()); }

// Pop-out labels: "panel-" and then the session and panel ids.
bool valid_popout_label(std::string_view label) {
  // The 200 characters include the prefix, and "panel-" alone passes. Leaving out '*', spaces and
  // bytes beyond ASCII keeps a label plain text that the "panel-*" grant pattern matches.
  if (!label.starts_with("panel-") || label.size() > 200) return false;
  for (char c : label) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// A page of the application: a path inside the origin, or an address of
// the origin itself. Answers the path.
Result<std::string> app_page(std::string url) {
  constexpr std::string_view origin = fw::kAppOrigin;
  // The origin is cut off only when '/' or the end follows, so a longer host name that merely
  // begins with the same text is not taken for it. The tests below run on what is left, so the
  // origin followed by "//host" is refused too.
  if (url.starts_with(origin) && (url.size() == origin.size() || url[origin.size()] == '/'))
    url = url.substr(origin.size());
  if (url.empty()) url = "/";
  // A colon ahead of the first '/', '?' or '#' would mark a scheme: "notes:1" is refused (5 is
  // less than npos), "/a?t=1:2" passes (its slash is at 0), and "index.html" passes because npos
  // is not less than npos. "//host" would name another host, and browsers read a backslash in a
  // web address as a slash.
  if (url.starts_with("//") || url.find(':') < url.find_first_of("/?#") || url.find('\\') != std::string::npos)
    return fail("pop-out windows show only pages of the application: " + url);
  // Browsers drop tabs and line breaks from an address, so "/" and "/host" with a tab between them
  // would turn into "//host" after the test above. The loop variable is unsigned so that UTF-8
  // bytes from 0x80 up are not negative and pass.
  for (unsigned char c : url)
    if (c < 0x21 || c == 0x7f) return fail("pop-out windows show only pages of the application: " + url);
  return url;
}

// Missing or null gives the fallback, which is not range-checked: a minimum size falls back to 0,
// meaning none, while an explicit 0 is refused. Accepted values lie above 0 and go up to 16384.
Result<double> size_option(const J& o, const char* key, double fallback) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return fallback;
  if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() <= 0 || it->get<double>() > 16384)
    return fail(std::string("create_webview_window: ") + key + " must be a positive number of pixels");
  return it->get<double>();
}

// Nothing is converted: 1 or "true" fails, and only a missing or null member takes the fallback.
Result<bool> flag_option(const J& o, const char* key, bool fallback) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) return fail(std::string("create_webview_window: ") + key + " must be a boolean");
  return it->get<bool>();
}

// Checks its options before the window is created, so a refused call leaves no window behind, and
// each path ends in one answer. Label and address are read from the options object, which may be
// nested under "options", so the cmdargs readers for top-level keys do not serve here.
void create_webview_window(fw::AppHandle& app, fw::Invoke call) {
  const J& o = cmdargs::options(call);
  auto fail_with = [&](const std::string& m) { call.responder.fail(m); };
  auto label_it = o.find("label");
  if (label_it == o.end() || !label_it->is_string())
    return fail_with(fw::invalid_argument(call.command, "label", "expected a string"));
  std::string label = label_it->get<std::string>();
  if (label == "main") return fail_with("create_webview_window: the label main is the application window's");
  if (!valid_popout_label(label))
    return fail_with("create_webview_window: pop-out labels are \"panel-<sessionId>-<panelId>\", not " + label);
  // Windows are looked up by label, so two must not share one.
  if (app.window(label)) return fail_with("create_webview_window: a window labelled " + label + " already exists");
  std::string url = "/";
  if (auto u = o.find("url"); u != o.end() && !u->is_null()) {
    if (!u->is_string()) return fail_with(fw::invalid_argument(call.command, "url", "expected a string"));
    url = u->get<std::string>();
  }
  auto page = app_page(url);
  if (!page) return fail_with(page.error());

  fw::WindowSettings s;
  s.label = label;
  s.url = *page;
  if (auto t = o.find("title"); t != o.end() && t->is_string()) s.title = t->get<std::string>();
  auto w = size_option(o, "width", 800), h = size_option(o, "height", 600);
  auto mw = size_option(o, "minWidth", 0), mh = size_option(o, "minHeight", 0);
  auto resizable = flag_option(o, "resizable", true), drop = flag_option(o, "dragDropEnabled", true);
  auto zoom_keys = flag_option(o, "zoomHotkeysEnabled", false), focus = flag_option(o, "focus", true);
  auto visible = flag_option(o, "visible", true), center = flag_option(o, "center", false);
  // The options above are all read first and the first failure in this order is answered: a bad
  // width is reported before a bad focus flag. The values are dereferenced only after both loops;
  // there are two because sizes and flags have different Result types.
  for (const auto* r : {&w, &h, &mw, &mh})
    if (!r->ok()) return fail_with(r->error());
  for (const auto* r : {&resizable, &drop, &zoom_keys, &focus, &visible, &center})
    if (!r->ok()) return fail_with(r->error());
  s.width = *w;
  s.height = *h;
  if (*mw > 0) s.min_width = *mw;
  if (*mh > 0) s.min_height = *mh;
  s.resizable = *resizable;
  s.drag_drop_enabled = *drop;
  s.zoom_hotkeys_enabled = *zoom_keys;
  s.focus = *focus;
  s.visible = *visible;
  s.center = *center;
  s.decorations = true;  // pop-outs keep the system's title bar

  auto created = app.create_window(s);
  if (!created) return fail_with("create_webview_window: " + created.error());
  call.responder.ok(nullptr);
}

// Names are compared exactly. An unknown name, or Home with HOME unset or empty, gives nothing,
// and the command then answers that no such folder is known.
std::optional<fs::path> resolve_directory(const std::string& name, const EnvLookup& env) {
  UserDirs dirs = read_user_dirs(env);
  if (name == "Download") return dirs.download;
  if (name == "Document") return dirs.document;
  if (name == "Desktop") return dirs.desktop;
  if (name == "Home") {
    if (auto h = env("HOME"); h && !h->empty()) return fs::path(*h);
    return std::nullopt;
  }
  if (name == "AppData" || name == "AppLocalData") return paths::app_data_dir();
  if (name == "AppLog") return paths::log_dir();
  if (name == "Temp") return fs::temp_directory_path();
  return std::nullopt;
}

using PathOp = std::function<Result<json>(const fw::Invoke&)>;

// For commands that work from their arguments: neither the application nor a window is handed on,
// so a `label` is not looked at.
fw::PlatformHandler pure(PathOp op) {
  return [op = std::move(op)](fw::AppHandle&, fw::Invoke call) { answer(call, op(call)); };
}

// One element that is not a string fails the whole list. An empty array is valid: join then gives
// "." and resolve the current directory.
Result<std::vector<std::string>> path_list(const fw::Invoke& call) {
  const J* v = cmdargs::find(call, "paths");
  if (!v || !v->is_array()) return fail(fw::invalid_argument(call.command, "paths", "expected an array of strings"));
  std::vector<std::string> out;
  for (const auto& p : *v) {
    if (!p.is_string()) return fail(fw::invalid_argument(call.command, "paths", "expected an array of strings"));
    out.push_back(p.get<std::string>());
  }
  return out;
}

}  // namespace

void Facilities::add_core_commands(fw::Builder& b) {
  // Two shorthands that differ in reach: `win` registers with Query, `act` with Act. A changing
  // command registered through `win` would let a pop-out change other windows.
  auto win = [&](const char* name, WindowOp op) {
    b.command(std::string("plugin:window|") + name, on_window(std::move(op)));
  };
  auto act = [&](const char* name, WindowOp op) {
    b.command(std::string("plugin:window|") + name, on_window(std::move(op), Reach::Act));
  };
  act("minimize", [](auto&, fw::Window& w, auto&) { return done(w.minimize()); });
  act("toggle_maximize", [](auto&, fw::Window& w, auto&) { return toggle_maximize(w); });
  // On a window that cannot be resized this does nothing and still succeeds; toggle_maximize has
  // no such test.
  act("internal_toggle_maximize", [](auto&, fw::Window& w, auto&) -> Result<json> {
    if (!w.is_resizable()) return json(nullptr);
    return toggle_maximize(w);
  });
  act("start_dragging", [](auto&, fw::Window& w, auto&) { return done(w.start_dragging()); });
  // A close request: the page's close hook or its unload handlers decide.
  act("close", [](fw::AppHandle& app, fw::Window& w, auto&) { return done(app.request_close(w.label())); });
  // Reach::Act alone would let main destroy another window, so the labels are compared once more.
  // For a pop-out main has `close`, which leaves the decision to that window's page.
  act("destroy", [](auto&, fw::Window& w, const fw::Invoke& call) -> Result<json> {
    // A pop-out removes itself from its own close hook; no other window.
    if (w.label() != call.window_label) return fail("a window may destroy only itself, not " + w.label());
    return done(w.destroy());
  });
  act("keep_open", [](fw::AppHandle& app, fw::Window& w, const fw::Invoke& call) -> Result<json> {
    // Said by a pop-out's close hook after its user chose to stay.
    if (w.label() != call.window_label) return fail("a window may keep only itself open, not " + w.label());
    app.close_kept_open(w.label());
    return json(nullptr);
  });
  // Registered directly because `act` would refuse a pop-out that names main.
  b.command("plugin:window|set_focus",
            on_window([](auto&, fw::Window& w, auto&) { return done(w.set_focus()); }, Reach::Focus));
  win("is_maximized", [](auto&, fw::Window& w, auto&) -> Result<json> { return json(w.is_maximized()); });
  win("is_minimized", [](auto&, fw::Window& w, auto&) -> Result<json> { return json(w.is_minimized()); });
  win("is_decorated", [](auto&, fw::Window& w, auto&) -> Result<json> { return json(w.is_decorated()); });
  win("is_focused", [](auto&, fw::Window& w, auto&) -> Result<json> { return json(w.is_focused()); });
  win("is_fullscreen", [](auto&, fw::Window& w, auto&) -> Result<json> { return json(w.is_fullscreen()); });
  win("is_resizable", [](auto&, fw::Window& w, auto&) -> Result<json> { return json(w.is_resizable()); });
  win("is_visible", [](auto&, fw::Window& w, auto&) -> Result<json> { return json(w.is_visible()); });
  // The answers are fixed, but on_window still resolves the target, so an unknown label fails with
  // "window not found".
  for (const char* always : {"is_maximizable", "is_minimizable", "is_closable", "is_enabled"})
    win(always, [](auto&, fw::Window&, auto&) -> Result<json> { return json(true); });
  win("is_always_on_top", [](auto&, fw::Window&, auto&) -> Result<json> { return json(false); });
  win("inner_size",
      [](auto&, fw::Window& w, auto&) -> Result<json> { return physical(w.inner_size(), w.scale_factor()); });
  win("outer_size",
      [](auto&, fw::Window& w, auto&) -> Result<json> { return physical(w.outer_size(), w.scale_factor()); });
  win("inner_position",
      [](auto&, fw::Window& w, auto&) -> Result<json> { return physical(w.inner_position(), w.scale_factor()); });
  win("outer_position",
      [](auto&, fw::Window& w, auto&) -> Result<json> { return physical(w.outer_position(), w.scale_factor()); });
  win("scale_factor", [](auto&, fw::Window& w, auto&) -> Result<json> { return json(w.scale_factor()); });
  win("title", [](auto&, fw::Window& w, auto&) -> Result<json> { return json(w.title()); });
  win("theme", [](auto&, fw::Window&, auto&) -> Result<json> { return json(nullptr); });  // the system's
  b.command("plugin:window|available_monitors", [](fw::AppHandle& app, fw::Invoke call) {
    json out = json::array();
    for (const auto& m : app.host().monitors()) out.push_back(monitor_json(m));
    call.responder.ok(out);
  });
  b.command("plugin:window|primary_monitor", [](fw::AppHandle& app, fw::Invoke call) {
    const auto all = app.host().monitors();
    auto it = std::find_if(all.begin(), all.end(), [](const fw::Monitor& m) { return m.primary; });
    // With no display marked primary the first one counts; only an empty list answers null.
    if (it == all.end() && !all.empty()) it = all.begin();
    call.responder.ok(it == all.end() ? json(nullptr) : monitor_json(*it));
  });
  win("current_monitor", [](auto&, fw::Window& w, auto&) -> Result<json> {
    auto m = w.current_monitor();
    return m ? monitor_json(*m) : json(nullptr);
  });
  b.command("plugin:window|get_all_windows", [](fw::AppHandle& app, fw::Invoke call) {
    json labels = json::array();
    for (fw::Window* w : app.windows()) labels.push_back(w->label());
    call.responder.ok(labels);
  });

  // Not wrapped in on_window: the label in the options names a window that does not exist yet, so
  // there is no target to resolve.
  b.command("plugin:webview|create_webview_window", &create_webview_window);
  b.command(
      "plugin:webview|set_webview_zoom",
      on_window(
          [](auto&, fw::Window& w, const fw::Invoke& call) -> Result<json> {
            auto value = cmdargs::number(call, "value");
            if (!value) return fail(value.error());
            if (*value <= 0 || *value > 10)
              return fail(fw::invalid_argument(call.command, "value", "expected a zoom factor above 0 and at most 10"));
            return done(w.set_zoom(*value));
          },
          Reach::Act));
  b.command("plugin:webview|get_all_webviews", [](fw::AppHandle& app, fw::Invoke call) {
    json views = json::array();
    // A window and its web view go by the same label, so both members are equal.
    for (fw::Window* w : app.windows()) views.push_back({{"label", w->label()}, {"windowLabel", w->label()}});
    call.responder.ok(views);
  });
  b.command("plugin:webview|webview_size", on_window([](auto&, fw::Window& w, auto&) -> Result<json> {
              return physical(w.inner_size(), w.scale_factor());
            }));
  b.command("plugin:webview|webview_position", on_window([](auto&, fw::Window&, auto&) -> Result<json> {
              return json{{"x", 0}, {"y", 0}};  // the web view fills its window
            }));

  b.command("plugin:app|name", [](fw::AppHandle& app, fw::Invoke call) { call.responder.ok(app.info().name); });
  b.command("plugin:app|version", [](fw::AppHandle& app, fw::Invoke call) { call.responder.ok(app.info().version); });
  b.command("plugin:app|identifier",
            [](fw::AppHandle& app, fw::Invoke call) { call.responder.ok(app.info().identifier); });
  b.command("plugin:app|supports_multiple_windows", [](fw::AppHandle&, fw::Invoke call) { call.responder.ok(true); });

  b.command("plugin:path|basename", pure([](const fw::Invoke& call) -> Result<json> {
              auto p = cmdargs::string(call, "path");
              if (!p) return fail(p.error());
              std::string name = fs::path(*p).filename().string();
              auto ext = cmdargs::optional_string(call, "ext");
              // Cuts `ext` off as plain text: "report.pdf" gives "report" with ".pdf" and
              // "report." with "pdf". An `ext` of the wrong type is ignored, not refused. A path
              // ending in '/' has an empty name.
              if (ext.ok() && *ext && name.ends_with(**ext)) name.resize(name.size() - (*ext)->size());
              return json(name);
            }));
  // A trailing slash counts: "/a/b" gives "/a", but "/a/b/" gives "/a/b".
  b.command("plugin:path|dirname", pure([](const fw::Invoke& call) -> Result<json> {
              auto p = cmdargs::string(call, "path");
              if (!p) return fail(p.error());
              return json(fs::path(*p).parent_path().string());
            }));
  b.command("plugin:path|extname", pure([](const fw::Invoke& call) -> Result<json> {
              auto p = cmdargs::string(call, "path");
              if (!p) return fail(p.error());
              std::string ext = fs::path(*p).extension().string();
              // The dot is cut off: "a.tar.gz" gives "gz". A leading dot starts no extension, so
              // ".profile" gives empty text, which must bypass substr(1) because that throws on
              // it.
              return json(ext.empty() ? ext : ext.substr(1));
            }));
  b.command("plugin:path|is_absolute", pure([](const fw::Invoke& call) -> Result<json> {
              auto p = cmdargs::string(call, "path");
              if (!p) return fail(p.error());
              return json(fs::path(*p).is_absolute());
            }));
  b.command("plugin:path|normalize", pure([](const fw::Invoke& call) -> Result<json> {
              auto p = cmdargs::string(call, "path");
              if (!p) return fail(p.error());
              // Works on the text alone: "/a/../b/./c" becomes "/b/c" without touching the disk,
              // so symbolic links are not followed.
              return json(fs::path(*p).lexically_normal().string());
            }));
  b.command("plugin:path|join", pure([](const fw::Invoke& call) -> Result<json> {
              auto parts = path_list(call);
              if (!parts) return fail(parts.error());
              std::string joined;
              for (const auto& p : *parts) {
                // Parts are joined as text, so a later absolute part does not start again: "/a"
                // and "/b" give "/a/b", where resolve gives "/b".
                if (p.empty()) continue;
                if (!joined.empty()) joined += '/';
                joined += p;
              }
              return json(joined.empty() ? std::string(".") : fs::path(joined).lexically_normal().string());
            }));
  b.command("plugin:path|resolve", pure([](const fw::Invoke& call) -> Result<json> {
              auto parts = path_list(call);
              if (!parts) return fail(parts.error());
              std::error_code ec;
              fs::path out = fs::current_path(ec);
              for (const auto& p : *parts) out /= p;  // an absolute part starts again
              return json(out.lexically_normal().string());
            }));
  b.command("plugin:path|resolve_directory", [env = options_.env](fw::AppHandle&, fw::Invoke call) {
    auto dir = cmdargs::string(call, "directory");
    if (!dir) return call.responder.fail(dir.error());
    auto base = resolve_directory(*dir, env);
    if (!base) return call.responder.fail("no " + *dir + " folder is known");
    auto rest = cmdargs::optional_string(call, "path");
    if (!rest) return call.responder.fail(rest.error());
    fs::path out = *base;
    // relative_path drops a leading slash, since /= with an absolute path would replace the base:
    // "/x.txt" under /home/u/Downloads gives /home/u/Downloads/x.txt.
    if (*rest && !(*rest)->empty()) out /= fs::path(**rest).relative_path();
    call.responder.ok(out.lexically_normal().string());
  });

  b.command("plugin:resources|close", [res = resources_](fw::AppHandle&, fw::Invoke call) {
    auto rid = cmdargs::unsigned64(call, "rid");
    if (!rid) return call.responder.fail(rid.error());
    // The label passed on is the caller's own and not one from the arguments, so a page cannot
    // name another window here.
    auto closed = res->close(call.window_label, *rid);
    if (!closed) return call.responder.fail(closed.error());
    call.responder.ok(nullptr);
  });
}

}  // namespace corvane::platform
