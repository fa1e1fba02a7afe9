/*
 * Negotiates a screen cast with the desktop portal over a private D-Bus connection and keeps the
 * sessions that result. ScreenCastSession::open reads the portal's version, sends CreateSession,
 * SelectSources and Start in that order, each through Impl::request, and finishes by fetching a
 * PipeWire descriptor. While open runs, the calling thread pumps the session's GMainContext; after
 * success a thread owned by the session does. The Closed signal and the node watch share one flag,
 * closed_. SessionRegistry numbers opened sessions and lets go of them outside its lock, since
 * closing one makes blocking D-Bus calls.
 */
#include "screen_capture/portal/screencast.hpp"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>

#include "common/log.hpp"
#include "screen_capture/portal/answers.hpp"
#include "screen_capture/portal/node_watch.hpp"

namespace corvane::portal {
namespace {

constexpr const char* kLog = "app_lib::screen_capture::portal";
constexpr const char* kBusName = "org.freedesktop.portal.Desktop";
constexpr const char* kObject = "/org/freedesktop/portal/desktop";
constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr const char* kSession = "org.freedesktop.portal.Session";
// Bounds each single D-Bus call, and also the wait for the answers to CreateSession and
// SelectSources. Start waits for OpenOptions::answer_limit instead, because a person may be
// choosing.
constexpr int kCallTimeoutMs = 10'000;
constexpr std::uint32_t kCursorEmbedded = 2;
constexpr std::uint32_t kPersistUntilRevoked = 2;

// The token becomes the last element of an object path, so it holds only letters, digits and
// underscores. The process id and the atomic counter keep tokens distinct across threads: process
// 7 gets corvane_7_1, then corvane_7_2.
std::string next_token() {
  static std::atomic<std::uint64_t> counter{0};
  return fmt::format("corvane_{}_{}", ::getpid(), ++counter);
}

// Lives on the stack of Impl::request and is filled by on_response. Plain fields are enough,
// because the callback runs on the thread that iterates the context, which is the one waiting.
struct Waiter {
  bool answered = false;
  std::uint32_t response = 2;
  GVariant* results = nullptr;
};

void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                 gpointer data) {
  auto* w = static_cast<Waiter*>(data);
  // A second signal must not overwrite `results`, which would lose the reference already held
  // there.
  if (w->answered) return;
  w->answered = true;
  // The "@a{sv}" form yields a new reference, which Impl::request either passes to its caller or
  // releases.
  g_variant_get(parameters, "(u@a{sv})", &w->response, &w->results);
}

// Runs on whichever thread pumps the context: the opener's at first, the session's own later. The
// flag is atomic because closed() may be read from another thread.
void on_closed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer data) {
  static_cast<std::atomic<bool>*>(data)->store(true);
}

}  // namespace

std::string_view to_string(FailureKind kind) {
  switch (kind) {
    case FailureKind::Unsupported:
      return "unsupported";
    case FailureKind::Cancelled:
      return "cancelled";
    case FailureKind::Refused:
      return "permission";
    case FailureKind::Failed:
      break;
  }
  return "failed";
}

// Accepts 1 to 200 bytes of ASCII letters, digits, '-', '_' and '.'. Bytes of multi-byte UTF-8
// characters fall outside these ranges and fail too. Used in both directions: on tokens the
// desktop returns and on tokens about to be sent to it.
bool valid_restore_token(std::string_view token) {
  if (token.empty() || token.size() > 200) return false;
  for (char c : token) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!plain) return false;
  }
  return true;
}

// nullopt means success. Codes above 1 all count as a refusal, so 2 and an unknown 77 give the
// same kind; `step` shows in the message which request it was.
std::optional<Failure> failure_of_response(std::uint32_t response, std::string_view step) {
  if (response == 0) return std::nullopt;
  if (response == 1) return Failure{FailureKind::Cancelled, "The screen choice was cancelled"};
  return Failure{FailureKind::Refused, fmt::format("The desktop refused the screen recording ({})", step)};
}

// Borrows `results`; the caller still releases it. Everything kept is copied out, so the answer
// outlives the variant.
std::variant<StartAnswer, Failure> parse_start_results(GVariant* results) {
  StartAnswer answer;
  if (!results || !g_variant_is_of_type(results, G_VARIANT_TYPE_VARDICT))
    return Failure{FailureKind::Failed, "The desktop's answer is malformed"};
  // The lookup checks the type as well, so a "streams" entry of another shape gives null and ends
  // in the same failure as an empty list.
  if (GVariant* streams = g_variant_lookup_value(results, "streams", G_VARIANT_TYPE("a(ua{sv})"))) {
    GVariantIter iter;
    g_variant_iter_init(&iter, streams);
    guint32 node = 0;
    GVariant* props = nullptr;
    // Each round gets its own reference to `props`, released at the end of the loop body.
    while (g_variant_iter_next(&iter, "(u@a{sv})", &node, &props)) {
      CastStream s;
      s.node = node;
      gint32 w = 0, h = 0;
      // Both sides must be positive or neither is kept: (-4, 720) leaves 0x0, the mark for an
      // unknown size. Checking the sign first also stops -4 from turning into a huge unsigned
      // width.
      if (g_variant_lookup(props, "size", "(ii)", &w, &h) && w > 0 && h > 0) {
        s.width = std::uint32_t(w);
        s.height = std::uint32_t(h);
      }
      guint32 type = 0;
      // An absent type, or one that is neither flag alone, leaves the default kMonitor in place.
      if (g_variant_lookup(props, "source_type", "u", &type) && (type == kMonitor || type == kWindow))
        s.source_type = type;
      answer.streams.push_back(s);
      g_variant_unref(props);
    }
    g_variant_unref(streams);
  }
  if (answer.streams.empty()) return Failure{FailureKind::Failed, "The desktop chose nothing to record"};
  const gchar* token = nullptr;
  // An unacceptable token is dropped without failing the start; the cast works, but the choice is
  // not kept. "&s" only borrows the text, and the assignment copies it.
  if (g_variant_lookup(results, "restore_token", "&s", &token) && token && valid_restore_token(token))
    answer.restore_token = token;
  return answer;
}

// Works out where the portal will put the Request object, so that its signal can be subscribed to
// before the call. The leading ':' goes and dots become underscores: ":1.42" with token
// corvane_7_1 ends in request/1_42/corvane_7_1.
std::string request_path(std::string_view unique_name, std::string_view token) {
  std::string sender(unique_name.starts_with(':') ? unique_name.substr(1) : unique_name);
  for (char& c : sender)
    if (c == '.') c = '_';
  return fmt::format("/org/freedesktop/portal/desktop/request/{}/{}", sender, token);
}

// Accepts a null error, which gives the general failure. Otherwise the bus's own text is kept in
// the message whatever the kind.
Failure failure_of_call(const GError* error, std::string_view step) {
  if (!error) return {FailureKind::Failed, fmt::format("The desktop portal failed ({})", step)};
  const std::string text = error->message ? error->message : "";
  // Error codes are numbered per domain, so the same number means something else under G_IO_ERROR.
  // Errors of other domains go straight to Failed.
  if (error->domain == G_DBUS_ERROR) {
    switch (error->code) {
      case G_DBUS_ERROR_SERVICE_UNKNOWN:
      case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
      case G_DBUS_ERROR_UNKNOWN_METHOD:
      case G_DBUS_ERROR_UNKNOWN_INTERFACE:
      case G_DBUS_ERROR_UNKNOWN_OBJECT:
      case G_DBUS_ERROR_UNKNOWN_PROPERTY:
      case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
      case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        return {FailureKind::Unsupported, "The desktop offers no screen recording: " + text};
      case G_DBUS_ERROR_ACCESS_DENIED:
      case G_DBUS_ERROR_AUTH_FAILED:
        return {FailureKind::Refused, "The desktop refused the screen recording: " + text};
      default:
        break;
    }
  }
  return {FailureKind::Failed, fmt::format("The desktop portal failed ({}): {}", step, text)};
}

// Owns the GLib side of a session: context, connection, loop and thread. It may be destroyed half
// built, when open fails early, so the destructor tests each part before using it.
struct ScreenCastSession::Impl {
  GMainContext* context = nullptr;
  GDBusConnection* bus = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;
  std::string session_path;
  guint closed_subscription = 0;
  // Points at the owning session's closed_. Null until open has wrapped the Impl in a
  // ScreenCastSession.
  std::atomic<bool>* closed = nullptr;

  ~Impl() {
    // Close is sent only for a session that was created and is not yet marked closed. The call
    // waits at most 2 seconds, which bounds how long this step can hold up a destructor.
    if (bus && !session_path.empty() && !(closed && closed->load())) {
      GVariant* r = g_dbus_connection_call_sync(bus, kBusName, session_path.c_str(), kSession, "Close", nullptr,
                                                nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
      if (r) g_variant_unref(r);
    }
    // The loop stops and the thread is joined before anything it uses is released. After the join
    // the session's thread can no longer be inside on_closed when the subscription goes.
    if (loop) g_main_loop_quit(loop);
    if (thread.joinable()) thread.join();
    if (bus && closed_subscription) g_dbus_connection_signal_unsubscribe(bus, closed_subscription);
    if (bus) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    if (loop) g_main_loop_unref(loop);
    if (context) g_main_context_unref(context);
  }

  // Takes over `params` if it is floating, as g_variant_new returns it. On success the caller owns
  // the reply and must unref it.
  std::variant<GVariant*, Failure> call(const char* method, GVariant* params, std::string_view step) {
    GError* error = nullptr;
    GVariant* r = g_dbus_connection_call_sync(bus, kBusName, kObject, kScreenCast, method, params, nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (!r) {
      Failure f = failure_of_call(error, step);
      g_error_free(error);
      return f;
    }
    return r;
  }

  // Calls a method that answers through a Request object, and waits for
  // that answer. The options get the request's token added.
  std::variant<GVariant*, Failure> request(const char* method, GVariant* (*args)(void*, const std::string& token),
                                           void* data, std::string_view step, std::chrono::milliseconds limit) {
    const std::string token = next_token();
    const std::string path = request_path(g_dbus_connection_get_unique_name(bus), token);
    // The subscription holds the address of this local, so every way out below has to unsubscribe
    // first.
    Waiter waiter;
    // Subscribed before the call, so an answer at once is not missed; the
    // bus gets the match rule before the call on the same connection.
    const guint sub = g_dbus_connection_signal_subscribe(bus, kBusName, kRequest, "Response", path.c_str(), nullptr,
                                                         G_DBUS_SIGNAL_FLAGS_NONE, &on_response, &waiter, nullptr);
    auto done = [&] { g_dbus_connection_signal_unsubscribe(bus, sub); };
    // `args` is a plain function pointer, so its lambdas cannot capture; what they need travels
    // through `data`.
    auto sent = call(method, args(data, token), step);
    if (auto* f = std::get_if<Failure>(&sent)) {
      done();
      return *f;
    }
    // This reply only acknowledges the call. It is not read, since the path was computed
    // beforehand and the real result comes with the Response signal.
    g_variant_unref(std::get<GVariant*>(sent));
    // The limit starts once the call has returned, so the two waits add up: CreateSession can take
    // about 10 s for the call and another 10 s for the answer.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!waiter.answered && std::chrono::steady_clock::now() < until) {
      // Wakes at least every 100 ms to look at the time.
      GSource* tick = g_timeout_source_new(100);
      g_source_set_callback(
          tick, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
      g_source_attach(tick, context);
      // Blocks until some source is ready. Without the tick a silent portal would hold the thread
      // here past `until`.
      g_main_context_iteration(context, TRUE);
      // If a signal ended the iteration, the tick is still attached; left there, one would pile up
      // per round.
      g_source_destroy(tick);
      g_source_unref(tick);
    }
    done();
    if (!waiter.answered) return Failure{FailureKind::Failed, fmt::format("The desktop did not answer ({})", step)};
    // A refused or cancelled answer can still carry a dictionary, which is released here because
    // the caller gets only the Failure.
    if (auto f = failure_of_response(waiter.response, step)) {
      if (waiter.results) g_variant_unref(waiter.results);
      return *f;
    }
    return waiter.results;
  }

  // A PipeWire connection of its own that sees only the cast's node; each
  // reader takes one (one socket carries one client).
  std::variant<int, Failure> open_remote() {
    GError* error = nullptr;
    GUnixFDList* fds = nullptr;
    GVariantBuilder none;
    g_variant_builder_init(&none, G_VARIANT_TYPE_VARDICT);
    GVariant* remote = g_dbus_connection_call_with_unix_fd_list_sync(
        bus, kBusName, kObject, kScreenCast, "OpenPipeWireRemote",
        g_variant_new("(oa{sv})", session_path.c_str(), &none), G_VARIANT_TYPE("(h)"), G_DBUS_CALL_FLAGS_NONE,
        kCallTimeoutMs, nullptr, &fds, nullptr, &error);
    if (!remote) {
      Failure f = failure_of_call(error, "OpenPipeWireRemote");
      if (error) g_error_free(error);
      return f;
    }
    // "h" is an index into the descriptor list sent with the message, not a descriptor.
    // g_unix_fd_list_get duplicates the entry, so the result stays open after the list is released
    // and belongs to the caller.
    gint32 index = -1;
    g_variant_get(remote, "(h)", &index);
    g_variant_unref(remote);
    const int fd = fds ? g_unix_fd_list_get(fds, index, nullptr) : -1;
    if (fds) g_object_unref(fds);
    if (fd < 0) return Failure{FailureKind::Failed, "The desktop gave no PipeWire connection"};
    return fd;
  }

  // Reads a property of the ScreenCast interface. A failed call and a value that is not a uint32
  // both give nullopt, so a caller that needs the reason has to ask again itself.
  std::optional<std::uint32_t> property_u(const char* name) {
    GVariant* r = g_dbus_connection_call_sync(bus, kBusName, kObject, "org.freedesktop.DBus.Properties", "Get",
                                              g_variant_new("(ss)", kScreenCast, name), G_VARIANT_TYPE("(v)"),
                                              G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
    if (!r) return std::nullopt;
    GVariant* v = nullptr;
    g_variant_get(r, "(v)", &v);
    std::optional<std::uint32_t> out;
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) out = g_variant_get_uint32(v);
    g_variant_unref(v);
    g_variant_unref(r);
    return out;
  }
};

ScreenCastSession::ScreenCastSession(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// The order matters: the watch and the Impl both refer to closed_, which is declared last and
// would be destroyed first if this were left to the members. fd_ is still -1 when open failed
// before the remote was opened.
ScreenCastSession::~ScreenCastSession() {
  watch_.reset();
  impl_.reset();
  if (fd_ >= 0) ::close(fd_);
}

// Reduces any failure to -1; the message is lost.
int ScreenCastSession::open_remote() {
  auto remote = impl_->open_remote();
  return std::holds_alternative<int>(remote) ? std::get<int>(remote) : -1;
}

std::variant<std::unique_ptr<ScreenCastSession>, Failure> ScreenCastSession::open(const OpenOptions& options) {
  auto impl = std::make_unique<Impl>();
  // GDBus delivers a signal to the context that was the thread's default when it was subscribed.
  // With a private one, request can pump this session's signals without running the caller's other
  // sources.
  impl->context = g_main_context_new();
  g_main_context_push_thread_default(impl->context);
  struct Pop {
    GMainContext* c;
    // Clearing `c` makes a second call harmless: a successful open pops early, and the destructor
    // then does nothing. On failure the destructor does the popping.
    void now() {
      if (c) g_main_context_pop_thread_default(c);
      c = nullptr;
    }
    ~Pop() { now(); }
  } pop{impl->context};

  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!address) {
    Failure f{FailureKind::Unsupported,
              std::string("No desktop session bus: ") + (error && error->message ? error->message : "")};
    if (error) g_error_free(error);
    return f;
  }
  // A connection of the session's own: the portal ends the session when it
  // closes, whatever happens to the program.
  impl->bus =
      g_dbus_connection_new_for_address_sync(address,
                                             GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, &error);
  g_free(address);
  if (!impl->bus) {
    Failure f{FailureKind::Unsupported,
              std::string("The desktop session bus is not reachable: ") + (error ? error->message : "")};
    if (error) g_error_free(error);
    return f;
  }
  // Losing the bus must not end the whole process.
  g_dbus_connection_set_exit_on_close(impl->bus, FALSE);

  // Asked first, so a missing portal is told as such.
  const auto version = impl->property_u("version");
  // property_u discards its error, so the same query is repeated here just to learn why it failed.
  if (!version) {
    GVariant* r = g_dbus_connection_call_sync(impl->bus, kBusName, kObject, "org.freedesktop.DBus.Properties", "Get",
                                              g_variant_new("(ss)", kScreenCast, "version"), nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (r) g_variant_unref(r);
    Failure f = failure_of_call(error, "version");
    if (error) g_error_free(error);
    // Failing this first query for a general reason, such as a timeout, counts as having no
    // portal. A refusal keeps its kind.
    if (f.kind == FailureKind::Failed) f.kind = FailureKind::Unsupported;
    return f;
  }
  // Keeps only the two kinds this code knows: 7 & 3 gives 3, monitor or window. A portal offering
  // neither gives 0, which SelectArgs turns back into kMonitor.
  const std::uint32_t types = impl->property_u("AvailableSourceTypes").value_or(kMonitor) & (kMonitor | kWindow);
  const std::uint32_t cursors = impl->property_u("AvailableCursorModes").value_or(0);

  auto created = impl->request(
      "CreateSession",
      [](void*, const std::string& token) {
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&b, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        // The session needs a token separate from the request's, hence a second next_token.
        g_variant_builder_add(&b, "{sv}", "session_handle_token", g_variant_new_string(next_token().c_str()));
        return g_variant_new("(a{sv})", &b);
      },
      nullptr, "CreateSession", std::chrono::milliseconds(kCallTimeoutMs));
  if (auto* f = std::get_if<Failure>(&created)) return *f;
  GVariant* results = std::get<GVariant*>(created);
  const gchar* session = nullptr;
  // The text points into `results`, so it is copied before the unref.
  if (g_variant_lookup(results, "session_handle", "&s", &session) && session) impl->session_path = session;
  g_variant_unref(results);
  // SelectSources, Start and OpenPipeWireRemote pack this path as a D-Bus "o" value, which
  // GVariant accepts only when it is a valid object path.
  if (impl->session_path.empty() || !g_variant_is_object_path(impl->session_path.c_str()))
    return Failure{FailureKind::Failed, "The desktop made no screen-cast session"};

  // From here on a failure return destroys `self`, which closes the desktop's session along with
  // the connection.
  auto self = std::unique_ptr<ScreenCastSession>(new ScreenCastSession(std::move(impl)));
  Impl& s = *self->impl_;
  s.closed = &self->closed_;
  // Subscribed while the private context is still the thread's default, so Closed is seen during
  // the requests below and, later, by the session's thread.
  s.closed_subscription =
      g_dbus_connection_signal_subscribe(s.bus, kBusName, kSession, "Closed", s.session_path.c_str(), nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, &on_closed, &self->closed_, nullptr);

  // Carries pointers to locals and to the caller's options; request returns only after the lambda
  // has run, so they stay valid.
  struct SelectArgs {
    const std::string* session;
    std::uint32_t types, cursor, version;
    const std::optional<std::string>* token;
  } select{&s.session_path, types ? types : kMonitor, (cursors & kCursorEmbedded) ? kCursorEmbedded : 0, *version,
           &options.restore_token};
  auto selected = s.request(
      "SelectSources",
      [](void* data, const std::string& token) {
        auto* a = static_cast<SelectArgs*>(data);
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&b, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        g_variant_builder_add(&b, "{sv}", "types", g_variant_new_uint32(a->types));
        g_variant_builder_add(&b, "{sv}", "multiple", g_variant_new_boolean(FALSE));
        // Cursor modes are bit flags: offered modes 7 & 2 give 2, while 1 & 2 give 0. In the
        // second case the option is left out and the portal uses its default.
        if (a->cursor) g_variant_builder_add(&b, "{sv}", "cursor_mode", g_variant_new_uint32(a->cursor));
        // Persisting a choice came with version 4 of the interface; older portals are not sent
        // these options.
        if (a->version >= 4) {
          g_variant_builder_add(&b, "{sv}", "persist_mode", g_variant_new_uint32(kPersistUntilRevoked));
          // A token that fails the check is left out rather than reported, so the desktop simply
          // asks again.
          if (*a->token && valid_restore_token(**a->token))
            g_variant_builder_add(&b, "{sv}", "restore_token", g_variant_new_string((*a->token)->c_str()));
        }
        return g_variant_new("(oa{sv})", a->session->c_str(), &b);
      },
      &select, "SelectSources", std::chrono::milliseconds(kCallTimeoutMs));
  if (auto* f = std::get_if<Failure>(&selected)) return *f;
  g_variant_unref(std::get<GVariant*>(selected));

  auto started = s.request(
      "Start",
      [](void* data, const std::string& token) {
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&b, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
        return g_variant_new("(osa{sv})", static_cast<std::string*>(data)->c_str(), "", &b);
      },
      &s.session_path, "Start", options.answer_limit);
  if (auto* f = std::get_if<Failure>(&started)) return *f;
  GVariant* start_results = std::get<GVariant*>(started);
  auto answer = parse_start_results(start_results);
  g_variant_unref(start_results);
  if (auto* f = std::get_if<Failure>(&answer)) return *f;
  auto& a = std::get<StartAnswer>(answer);
  // front() is valid because parse_start_results turns an empty list into a Failure.
  self->stream_ = a.streams.front();
  self->restore_token_ = a.restore_token;

  auto remote = s.open_remote();
  if (auto* f = std::get_if<Failure>(&remote)) return *f;
  self->fd_ = std::get<int>(remote);
  if (self->fd_ < 0) return Failure{FailureKind::Failed, "The desktop gave no PipeWire connection"};

  // The watch on a connection of its own; without one the share's end is
  // still seen by the desktops that close the session.
  if (auto watched = s.open_remote(); std::holds_alternative<int>(watched))
    self->watch_ = std::make_unique<NodeWatch>(std::get<int>(watched), self->stream_.node, self->closed_);
  // From here the session's signals (its end) come on a thread of its own,
  // which takes the context over.
  pop.now();
  s.loop = g_main_loop_new(s.context, FALSE);
  // Captures the raw pointers by value, not the Impl. They stay valid because the Impl's
  // destructor joins the thread before dropping its references.
  s.thread = std::thread([ctx = s.context, loop = s.loop] {
    g_main_context_push_thread_default(ctx);
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(ctx);
  });
  log::info(kLog,
            fmt::format("[Portal] screen cast started: node {} ({}x{}), {}", self->stream_.node, self->stream_.width,
                        self->stream_.height, self->restore_token_ ? "choice kept" : "choice not kept"));
  return self;
}

// Take the mark before a dialog opens and pass it to add afterwards. If it was 4 and release_all
// has since made the count 5, add answers 0 and the late session is not kept.
std::uint64_t SessionRegistry::asking() const {
  std::lock_guard lock(mutex_);
  return released_;
}

// Holds one session at most: the whole map is swapped out before the new entry goes in. Without
// `asked` the release check is skipped.
std::uint32_t SessionRegistry::add(std::shared_ptr<ScreenCastSession> session, std::optional<std::uint64_t> asked) {
  std::map<std::uint32_t, std::shared_ptr<ScreenCastSession>> dropped;
  std::uint32_t n = 0;
  {
    std::lock_guard lock(mutex_);
    if (asked && *asked != released_) return 0;  // `session` closes on the way out
    dropped.swap(sessions_);
    n = next_++;
    sessions_.emplace(n, std::move(session));
  }
  return n;  // the older ones close here, outside the lock
}

void SessionRegistry::release_all() {
  // Declared before the lock, so it is destroyed after it: locals go in reverse order. The
  // sessions thus close with the mutex free, and other callers do not wait on D-Bus.
  std::map<std::uint32_t, std::shared_ptr<ScreenCastSession>> dropped;
  std::lock_guard lock(mutex_);
  ++released_;
  dropped.swap(sessions_);
}

// The caller shares ownership, so a session found here stays open after remove or clear until that
// pointer is gone too.
std::shared_ptr<ScreenCastSession> SessionRegistry::find(std::uint32_t n) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(n);
  return it == sessions_.end() ? nullptr : it->second;
}

void SessionRegistry::remove(std::uint32_t n) {
  // Outlives the lock, as in release_all, so a last reference is dropped with the mutex free. An
  // unknown number is ignored.
  std::shared_ptr<ScreenCastSession> gone;
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(n);
  if (it == sessions_.end()) return;
  gone = std::move(it->second);
  sessions_.erase(it);
}

// Leaves released_ alone, unlike release_all, so a choice still being asked for can be added
// afterwards.
void SessionRegistry::clear() {
  std::map<std::uint32_t, std::shared_ptr<ScreenCastSession>> dropped;
  std::lock_guard lock(mutex_);
  dropped.swap(sessions_);
}

SessionRegistry& sessions() {
  static SessionRegistry registry;
  return registry;
}

// An X11 backend forced through GDK_BACKEND wins even when a Wayland display exists: "x11,wayland"
// answers false, while "wayland,x11" goes on to the next checks. XDG_SESSION_TYPE decides only
// when WAYLAND_DISPLAY is unset or empty.
bool wayland_session() {
  const char* backend = std::getenv("GDK_BACKEND");
  if (backend && std::string_view(backend).starts_with("x11")) return false;
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display && *display) return true;
  const char* type = std::getenv("XDG_SESSION_TYPE");
  return type && std::string_view(type) == "wayland";
}

// Nothing is known before the user has chosen, so the size is 0 and the thumbnail null;
// describe_choice supplies the real size later.
Json portal_sources() {
  Json entry;
  entry["id"] = "portal";
  entry["name"] = "";
  entry["sourceType"] = "portal";
  entry["thumbnail"] = nullptr;
  entry["width"] = 0;
  entry["height"] = 0;
  return Json::array({entry});
}

// `n` is the number from SessionRegistry::add, so 3 becomes "portal-3". Width and height may be 0
// when the desktop gave no size, and a null restoreToken means the choice cannot be restored.
Json describe_choice(std::uint32_t n, const ScreenCastSession& session) {
  const auto& s = session.stream();
  Json out;
  out["sourceId"] = fmt::format("portal-{}", n);
  out["sourceType"] = s.source_type == kWindow ? "window" : "screen";
  out["width"] = s.width;
  out["height"] = s.height;
  out["restoreToken"] = session.restore_token() ? Json(*session.restore_token()) : Json(nullptr);
  return out;
}

}  // namespace corvane::portal
