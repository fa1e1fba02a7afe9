// The floor the desktop shell is measured against: the least a GTK 3 +
// WebKitGTK program does to show one page from a custom scheme. Modes:
//   show                  a static welcome page, until killed
//   roundtrip SCRIPT N    N raw message round trips from the page; prints JSON
//   fetch SCRIPT FILE N [K]  the page fetches FILE (served from memory) N times, K at
//                         once (default 1); prints JSON
//   folder DIR [PAGE]     the files of DIR (a built interface), until killed or
//                         until the page posts to "done"; PAGE (a path with its
//                         query) is opened instead of the folder's index.html
// SCRIPT is the measuring loop the program's page runs too.
// --sandbox runs the web process sandboxed, as the program does; with
// FLOOR_CONSOLE set, the page's console goes to standard output.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Served for each address except /file when no folder is set. main() fills it before the loop
// starts and it has to stay unchanged from then on, because the streams made in serve() read its
// bytes in place.
std::string g_page;
// The bytes behind /file, borrowed by the streams in the same way as g_page.
std::vector<char> g_file;
// Doubles as the mode switch: while it is empty serve() answers from memory, otherwise from this
// directory.
std::string g_folder;
std::string g_script;  // the shared measuring loop (bench/page/measure.js)
// The address main() loads. The folder mode appends PAGE to it, which is why it ends in a slash.
std::string g_start = "floor://localhost/";

const char* kWelcome = R"HTML(<!doctype html><html><head><meta charset="utf-8"><title>Floor</title>
<style>body{margin:0;font-family:sans-serif;background:#f6f3ee;color:#1d2433;display:flex;align-items:center;
justify-content:center;height:100vh}main{text-align:center}h1{font-size:40px;margin:0 0 12px}
button{font-size:16px;padding:10px 28px;border-radius:8px;border:0;background:#2f5bd3;color:#fff}</style></head>
<body><main><h1>Welcome</h1><p>Sign in to continue.</p><button>Sign in</button></main></body></html>)HTML";

// Builds a page that runs the loop by itself. g_script has to be filled first, since its text is
// pasted into the page, and it must define measureCalls() and hold no closing script tag. `call`
// is JavaScript source for a function that returns a promise. With n 1000 and warmup 500 the page
// runs measureCalls(call, 1000, 500, true). Success and failure both post to "done", so on_done()
// ends the program either way.
std::string measuring_page(const std::string& call, int n, int warmup) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"></head><body><script>" + g_script + "\nconst call = " +
         call + ";\nmeasureCalls(call, " + std::to_string(n) + ", " + std::to_string(warmup) + ", true" +
         ").then((r) => window.webkit.messageHandlers.done.postMessage(JSON.stringify(r)),"
         " (e) => window.webkit.messageHandlers.done.postMessage(JSON.stringify({ error: String(e) })));\n"
         "</script></body></html>";
}

// A file that cannot be opened gives an empty vector, just as an empty file does; the fetch mode
// treats both as unreadable.
std::vector<char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Goes by the ending alone and minds its case: "/app.js" is text/javascript, "/APP.JS" falls
// through to application/octet-stream.
const char* type_of(const std::string& path) {
  auto ends = [&](const char* ext) { return path.size() >= std::strlen(ext) && path.ends_with(ext); };
  if (ends(".html")) return "text/html";
  if (ends(".js")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".ttf")) return "font/ttf";
  if (ends(".woff2")) return "font/woff2";
  if (ends(".png")) return "image/png";
  return "application/octet-stream";
}

// A file of the folder, or its page for any other address.
void serve_folder(WebKitURISchemeRequest* request, const char* path) {
  // The name is glued to g_folder with no separator, so it has to begin with a slash. A null,
  // empty or "/" path becomes the index page.
  std::string name = path && *path && std::strcmp(path, "/") != 0 ? path : "/index.html";
  gchar* data = nullptr;
  gsize size = 0;
  // The test for ".." comes first and short-circuits, so such a name is not looked up on disk. It
  // falls back to the index page, as does an address with no file behind it: "/settings" gets
  // index.html, and a page that routes by its address still loads.
  if (name.find("..") != std::string::npos || !g_file_get_contents((g_folder + name).c_str(), &data, &size, nullptr)) {
    // Renamed so that type_of() below answers for the page sent, not for the address asked.
    name = "/index.html";
    if (!g_file_get_contents((g_folder + name).c_str(), &data, &size, nullptr)) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no page");
      // The request has to be finished on this path too, or the page would wait for its answer.
      // The error stays ours after the call and is freed here.
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
  }
  // The stream takes over `data` and releases it with g_free. The request holds its own reference
  // to the stream, so ours is dropped below.
  GInputStream* stream = g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), type_of(name));
  g_object_unref(stream);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  // Checked first, so in the folder mode "/file" is an ordinary name in DIR.
  if (!g_folder.empty()) return serve_folder(request, path);
  GInputStream* stream;
  const char* type = "text/html";
  gint64 size;
  if (path && std::strcmp(path, "/file") == 0) {
    // No free function is passed: the bytes belong to g_file. Each request gets its own stream and
    // read position over the same buffer, so K fetches at once cost no copy here.
    stream = g_memory_input_stream_new_from_data(g_file.data(), static_cast<gssize>(g_file.size()), nullptr);
    size = static_cast<gint64>(g_file.size());
    type = "text/javascript";
  } else {
    stream = g_memory_input_stream_new_from_data(g_page.data(), static_cast<gssize>(g_page.size()), nullptr);
    size = static_cast<gint64>(g_page.size());
  }
  webkit_uri_scheme_request_finish(request, stream, size, type);
  g_object_unref(stream);
}

// Answers at once with true and leaves the message unread, so a round trip costs the bridge and
// little else. The answer has to be made in the context the message came from. Returning TRUE
// tells WebKit that the reply is taken care of.
gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  JSCValue* answer = jsc_value_new_boolean(jsc_value_get_context(value), TRUE);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

// Prints what the page posted as it stands, then leaves gtk_main(). The text is ours to free; the
// value belongs to `result`.
void on_done(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  char* text = jsc_value_to_string(value);
  std::printf("%s\n", text);
  std::fflush(stdout);
  g_free(text);
  gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
  // Takes GTK's own options out of argv, so the loop below sees what is left.
  gtk_init(&argc, &argv);
  bool sandbox = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sandbox") == 0) {
      sandbox = true;
    } else {
      args.emplace_back(argv[i]);
    }
  }
  const std::string mode = args.empty() ? "show" : args[0];
  if (mode == "show") {
    g_page = kWelcome;
  } else if (mode == "roundtrip" && args.size() == 3) {
    auto script = read_file(args[1]);
    g_script.assign(script.begin(), script.end());
    g_page = measuring_page("() => window.webkit.messageHandlers.floor.postMessage({ cmd: 'noop', args: {} })",
                            std::atoi(args[2].c_str()), 500);
  } else if (mode == "fetch" && (args.size() == 4 || args.size() == 5)) {
    auto script = read_file(args[1]);
    g_script.assign(script.begin(), script.end());
    g_file = read_file(args[2]);
    if (g_file.empty()) {
      std::fprintf(stderr, "cannot read %s\n", args[2].c_str());
      return 2;
    }
    // At least one: "0" or a word that is no number gives 1.
    const int at_once = args.size() == 5 ? std::max(1, std::atoi(args[4].c_str())) : 1;
    // One measured call is K fetches, finished when the last body has been read. no-store keeps
    // the answers out of the cache, so each fetch reaches serve().
    g_page = measuring_page("() => Promise.all(Array.from({ length: " + std::to_string(at_once) +
                                " }, async () => (await fetch('/file', { cache: 'no-store' })).arrayBuffer()))",
                            std::atoi(args[3].c_str()), 2);
  } else if (mode == "folder" && (args.size() == 2 || args.size() == 3)) {
    g_folder = args[1];
    if (args.size() == 3) g_start += args[2].starts_with("/") ? args[2].substr(1) : args[2];
  } else {
    std::fprintf(stderr, "usage: floor_shell [--sandbox] show | roundtrip SCRIPT N | fetch SCRIPT FILE N | "
                         "folder DIR [PAGE]\n");
    return 2;
  }

  WebKitWebContext* context = webkit_web_context_new();
  // Has to come before the first web process starts, thus before the view is made.
  if (sandbox) webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, "floor", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Pages of a custom scheme are not a secure context unless it is registered as one.
  webkit_security_manager_register_uri_scheme_as_secure(security, "floor");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "floor");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The part after "::" has to equal the name registered on the next line. Connecting first leaves
  // no moment in which a message could arrive without a listener.
  g_signal_connect(content, "script-message-with-reply-received::floor", G_CALLBACK(on_call), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "floor", nullptr);
  g_signal_connect(content, "script-message-received::done", G_CALLBACK(on_done), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "done");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  // Both properties can be set only while the view is constructed, hence g_object_new.
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  if (g_getenv("FLOOR_CONSOLE"))
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view), TRUE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, g_start.c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
