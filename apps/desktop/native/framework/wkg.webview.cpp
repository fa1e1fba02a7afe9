// The WebKitGTK part of the back end: the shared web context, the two
// schemes, page scripts, navigation and permission policy, automation.
#include <cstring>
#include <filesystem>
#include <memory>

#include "common/log.hpp"
#include "framework/gtk.backend.hpp"
#include "framework/navigation.hpp"

namespace corvane::fw::gtk {

// Lookups in both directions between a view and the label of its window. on_ipc_request takes a
// null label to mean a view the host does not know.
const std::string* label_of_view(GtkHost& host, WebKitWebView* view);
WebKitWebView* view_of_label(GtkHost& host, std::string_view label);

namespace {
constexpr const char* kTarget = "corvane::framework::webkit";
// Largest command body read from a page.
constexpr gsize kMaxBody = 64u << 20;

// Copies a WebKit request into the framework's own type. The body is read only when asked for,
// with blocking reads until the stream ends. A body over kMaxBody is reported through the method,
// which becomes "TOO-LARGE"; a caller that passes with_body must check for it before using the
// request.
HttpRequest read_request(WebKitURISchemeRequest* request, bool with_body) {
  HttpRequest r;
  r.uri = webkit_uri_scheme_request_get_uri(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  r.method = method ? method : "GET";
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter it;
    const char *name, *value;
    soup_message_headers_iter_init(&it, headers);
    while (soup_message_headers_iter_next(&it, &name, &value)) r.headers.emplace_back(name, value);
  }
  if (with_body) {
    if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
      char buffer[16384];
      for (;;) {
        gssize n = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr);
        if (n <= 0) break;
        // Checked before the chunk is added, so the stored body never grows past the limit:
        // exactly 64 MiB still passes, one byte more drops everything read so far.
        if (r.body.size() + gsize(n) > kMaxBody) {
          r.body.clear();
          r.method = "TOO-LARGE";
          break;
        }
        r.body.insert(r.body.end(), buffer, buffer + n);
      }
      // The body stream comes with a reference of its own, unlike the headers above, which stay
      // with the request.
      g_object_unref(body);
    }
  }
  return r;
}

// Answers a scheme request with status, headers and body. It borrows the request, so a caller that
// answers after its signal handler has returned must hold a reference until this is done.
void finish(WebKitURISchemeRequest* request, const HttpResponse& response) {
  // WebKit reads the stream after this function has returned, when the response may be gone, so
  // the stream gets its own copy and releases it with g_free.
  auto* copy = g_memdup2(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_data(copy, static_cast<gssize>(response.body.size()), g_free);
  WebKitURISchemeResponse* r = webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
  webkit_uri_scheme_response_set_status(r, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    // WebKit takes the content type through a separate setter, so it is set there as well as in
    // the header list. The name is compared without regard to case.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
      webkit_uri_scheme_response_set_content_type(r, value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(r, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, r);
  g_object_unref(r);
  g_object_unref(stream);
}

// What the per-view signal handlers need to know of their view.
struct ViewContext {
  // Not owned: the HostEvents object must outlive the views whose handlers point to it.
  HostEvents* events;
  std::string label;
  bool automation = false;
};

// A page that cancels its unload asks the application, which shows the
// native confirm. The page's alert and confirm become native dialogs modal
// to the window; the page waits for the answer as it does for its own
// dialogs. Under automation the session drives the page's own dialogs.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
  auto* ctx = static_cast<ViewContext*>(data);
  auto type = webkit_script_dialog_get_dialog_type(dialog);
  // Tested before the automation flag, so the application decides about leaving a page in
  // automated runs too.
  if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    // The answer may come after this handler has returned, so the dialog is kept alive by a
    // reference. A shared_ptr lets the callback be copied while the reference is still dropped
    // only once.
    std::shared_ptr<WebKitScriptDialog> held(webkit_script_dialog_ref(dialog), &webkit_script_dialog_unref);
    return ctx->events->unload_confirm(ctx->label, [held](bool leave) {
      webkit_script_dialog_confirm_set_confirmed(held.get(), leave);
      webkit_script_dialog_close(held.get());
    });
  }
  // FALSE leaves the dialog to WebKit. Outside automation the next line does the same for the
  // remaining kinds, such as a prompt.
  if (ctx->automation) return FALSE;
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  // The page's message is passed as an argument to "%s", so a '%' in it is shown as text and not
  // read as a format.
  GtkWidget* native = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
      webkit_script_dialog_get_message(dialog));
  if (parent) gtk_window_set_title(GTK_WINDOW(native), gtk_window_get_title(parent));
  // This reference belongs to the response handler below, which drops it after closing the script
  // dialog. Without it the dialog could be gone before the user answers.
  webkit_script_dialog_ref(dialog);
  g_signal_connect(native, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     auto* script = static_cast<WebKitScriptDialog*>(data);
                     // Only a confirm carries a result. Any response other than OK, such as
                     // closing the dialog window, counts as a cancel.
                     if (webkit_script_dialog_get_dialog_type(script) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
                       webkit_script_dialog_confirm_set_confirmed(script, response == GTK_RESPONSE_OK);
                     // Closing the script dialog is what lets the page go on, so the result has to
                     // be set before it.
                     webkit_script_dialog_close(script);
                     webkit_script_dialog_unref(script);
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   dialog);
  gtk_widget_show_all(native);
  return TRUE;
}

// Applies the verdict of decide_navigation to page navigations and new-window requests. Other
// decisions, such as those about responses, return FALSE and get WebKit's default handling. TRUE
// tells WebKit that the decision has been made here, so each branch that returns it must first
// call use or ignore.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* ctx = static_cast<ViewContext*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  // Passed on so that decide_navigation can tell a user's click from a navigation the page started
  // by itself.
  bool gesture = webkit_navigation_action_is_user_gesture(action);
  bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  switch (decide_navigation(uri ? uri : "", gesture)) {
    case Navigation::Allow:
      // Pages never open windows of their own; pop-outs come from commands.
      if (new_window) {
        webkit_policy_decision_ignore(decision);
      } else {
        webkit_policy_decision_use(decision);
      }
      return TRUE;
    case Navigation::OpenExternally:
      // The page stays; the application decides whether this window may
      // open the address.
      webkit_policy_decision_ignore(decision);
      ctx->events->external_link(ctx->label, uri);
      return TRUE;
    case Navigation::Refuse:
      log::warn(kTarget, "refused a navigation away from the application");
      webkit_policy_decision_ignore(decision);
      return TRUE;
  }
  return FALSE;
}

gboolean on_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  // The application's own pages may use the microphone and capture the
  // screen; nothing else is granted.
  const char* uri = webkit_web_view_get_uri(view);
  bool own = uri && g_str_has_prefix(uri, "cvapp://localhost/");
  if (own &&
      (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) || WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request) ||
       WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request))) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  // The request has been answered in either branch, so WebKit must not apply its default.
  return TRUE;
}

// A null view means that no window is created, which backs up the refusal of new windows in
// on_decide_policy.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The page (or an automation session) closed the view: its window goes too.
void on_close(WebKitWebView* view, gpointer) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // The topmost widget is a window only while the view is placed in one; a view outside a window
  // is left alone.
  if (GTK_IS_WINDOW(top)) gtk_widget_destroy(top);
}

// The application is asked first, through web_process_gone: false means the window is on its way
// out and the page stays down, true means the view is reloaded in place, which starts a new web
// process.
gboolean on_process_gone(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* ctx = static_cast<ViewContext*>(data);
  // A window being closed goes instead of reloading.
  if (!ctx->events->web_process_gone(ctx->label)) {
    log::error(kTarget, "a page's web process ended while its window was closing");
    return TRUE;
  }
  log::error(kTarget, reason == WEBKIT_WEB_PROCESS_CRASHED ? "a page's web process crashed; reloading it"
                                                           : "a page's web process ran out of memory; reloading it");
  webkit_web_view_reload(view);
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // Committed is the point where the new document replaces the old one. Earlier stages are
  // skipped, since the load can still be redirected or fail while the old page remains.
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* ctx = static_cast<ViewContext*>(data);
  ctx->events->page_load_started(ctx->label);
}
}  // namespace

// Sets up the one context that create_view gives to every view. The order counts: the directories
// come before the data manager that uses them, and the sandbox, schemes and automation are set
// before a view can start loading. The scheme handlers receive `this` as a plain pointer, so the
// object must outlive the requests of its context.
WebContext::WebContext(GtkHost& host, const HostOptions& options, HostEvents& events, Painting painting)
    : host_(host), events_(events), options_(options), painting_(painting) {
  // With an error code, create_directories reports a failure without throwing, so construction
  // goes on even when a directory cannot be made.
  std::error_code ec;
  std::filesystem::create_directories(options.data_dir, ec);
  std::filesystem::create_directories(options.cache_dir, ec);
  data_ = webkit_website_data_manager_new("base-data-directory", options.data_dir.c_str(), "base-cache-directory",
                                          options.cache_dir.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(data_);
  // Has to be set before the context starts its first web process.
  webkit_web_context_set_sandbox_enabled(context_, TRUE);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  // Secure, so that pages may use features that browsers keep for secure origins, such as media
  // capture. CORS-enabled, because a cvapp page that calls the ipc scheme makes a cross-origin
  // request.
  for (auto scheme : {kAppScheme, kIpcScheme}) {
    std::string s(scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, s.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, s.c_str());
  }
  webkit_web_context_register_uri_scheme(context_, std::string(kAppScheme).c_str(), &WebContext::on_app_request, this,
                                         nullptr);
  webkit_web_context_register_uri_scheme(context_, std::string(kIpcScheme).c_str(), &WebContext::on_ipc_request, this,
                                         nullptr);
  if (options.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(&WebContext::on_automation_started), this);
  }
}

// Drops only the references taken in the constructor; whoever else holds the context or the data
// manager keeps it alive.
WebContext::~WebContext() {
  if (context_) g_object_unref(context_);
  if (data_) g_object_unref(data_);
}

// Builds a view in the shared context with a content manager and settings of its own, then
// connects the policy handlers above. The result is a new widget with a floating reference, which
// the container it is added to takes over.
WebKitWebView* WebContext::create_view(const WindowSettings& s, const std::string& label,
                                       const std::string& page_script) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Limits the script to the application's pages, in the top frame only; a frame or page from
  // elsewhere does not get it. It runs at document start, before the page's own scripts. The null
  // ends the list.
  const char* allow[] = {"cvapp://localhost/*", nullptr};
  WebKitUserScript* script = webkit_user_script_new(page_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  WebKitSettings* settings = webkit_settings_new();
  // The window's own setting wins, and the host option counts only when it is unset: an explicit
  // false turns the tools off even if the host enables them. Console output to stdout follows the
  // same choice.
  bool devtools = s.devtools.value_or(options_.devtools);
  webkit_settings_set_enable_developer_extras(settings, devtools);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, devtools);
  webkit_settings_set_enable_javascript(settings, !s.javascript_disabled);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_mediasource(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_enable_mock_capture_devices(settings, options_.mock_capture_devices ? TRUE : FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  if (s.user_agent) webkit_settings_set_user_agent(settings, s.user_agent->c_str());
  // Chosen once for every view (painting.hpp): changing it on a shown view freezes its window.
  if (!painting_.composited)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  // The context and the automation flag are passed at construction because WebKit does not let
  // them change afterwards.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                            content, "settings", settings, "is-controlled-by-automation",
                                            options_.automation ? TRUE : FALSE, nullptr));
  // The view holds its own references to both, so the local ones are dropped here.
  g_object_unref(content);
  g_object_unref(settings);

  // Runs when a signal's closure is destroyed, at the latest with the view. Each connection below
  // that needs a context gets a separate one, because a shared one would be deleted more than
  // once.
  auto forget = [](gpointer data, GClosure*) { delete static_cast<ViewContext*>(data); };
  g_signal_connect_data(view, "decide-policy", G_CALLBACK(on_decide_policy), new ViewContext{&events_, label}, forget,
                        GConnectFlags(0));
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission), nullptr);
  g_signal_connect_data(view, "script-dialog", G_CALLBACK(on_script_dialog),
                        new ViewContext{&events_, label, options_.automation}, forget, GConnectFlags(0));
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "close", G_CALLBACK(on_close), nullptr);
  g_signal_connect_data(view, "web-process-terminated", G_CALLBACK(on_process_gone), new ViewContext{&events_, label},
                        forget, GConnectFlags(0));
  g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed), new ViewContext{&events_, label}, forget,
                        GConnectFlags(0));
  return view;
}

// Answers at once, inside the signal, so no extra reference to the request is needed. The body is
// not read for this scheme.
void WebContext::on_app_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* ctx = static_cast<WebContext*>(self);
  finish(request, ctx->events_.app_request(read_request(request, false)));
}

// Passes a command from a page to the application, together with the label and address of the view
// it came from. Both are taken from the view and not from the request, so the page's own data
// cannot set them. A request without a known view gets 403 before its body is read.
void WebContext::on_ipc_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* ctx = static_cast<WebContext*>(self);
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const std::string* label = view ? label_of_view(ctx->host_, view) : nullptr;
  if (!label) {
    HttpResponse refused;
    refused.status = 403;
    return finish(request, refused);
  }
  const char* page = webkit_web_view_get_uri(view);
  HttpRequest r = read_request(request, true);
  if (r.method == "TOO-LARGE") {
    HttpResponse refused;
    refused.status = 413;
    // Without this header the page's cross-origin fetch would fail as a network error and hide the
    // 413 from the script.
    refused.set_header("Access-Control-Allow-Origin", std::string(kAppOrigin));
    return finish(request, refused);
  }
  // The answer may come after this handler has returned. The callback drops this reference, so it
  // must be called exactly once: a second call would use a released request, and no call would
  // leave the page waiting.
  g_object_ref(request);
  ctx->events_.ipc_request(*label, page ? page : "", std::move(r), [request](const HttpResponse& response) {
    finish(request, response);
    g_object_unref(request);
  });
}

void WebContext::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto* ctx = static_cast<WebContext*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, ctx->options_.app_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // Parts that are missing keep their zero: "1.4" gives 1.4.0. Reading stops at the first
  // mismatch, so a suffix as in "1.4.2-beta" is ignored.
  std::sscanf(ctx->options_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // Connected for each session, so that its request for a view reaches on_automation_create_view.
  g_signal_connect(session, "create-web-view", G_CALLBACK(&WebContext::on_automation_create_view), self);
}

// Gives the session the existing view of the "main" window and creates none. That view can be
// driven because create_view marked it as controlled by automation.
WebKitWebView* WebContext::on_automation_create_view(WebKitAutomationSession*, gpointer self) {
  auto* ctx = static_cast<WebContext*>(self);
  return view_of_label(ctx->host_, "main");
}

}  // namespace corvane::fw::gtk
