/*
 * Answers the commands a web page sends by name. A name is looked up in one constant table; its
 * row decodes the JSON arguments into a closure, the calling window is checked where the row asks
 * for it, and the closure then runs and its result goes to the call's responder. Decoders copy
 * what they need out of the call, while long-lived state is reached through the app reference, so
 * the app must outlive queued tasks. Recording files, screen capture and sound capture share one
 * ScreenRecorderState. Rows that run on the workers can overlap each other and the main thread.
 */
#include "app/commands.hpp"

#include <memory>

#include "app/state.hpp"
#include "app/updater_facility.hpp"
#include "common/args.hpp"
#include "common/paths.hpp"
#include "framework/args.hpp"
#include "framework/channel.hpp"
#include "logs/log_file.hpp"
#include "popout/popout.hpp"
#include "screen_capture/capture/sources.hpp"
#include "screen_capture/capture/x11_service.hpp"
#include "screen_capture/portal/screencast.hpp"
#include "screen_capture/recorder/commands.hpp"
#include "screen_capture/system_audio/pulse.hpp"

namespace corvane {
namespace {
using fw::Answer;
using fw::AppHandle;
using fw::Invoke;
namespace args = fw::args;
using Json = nlohmann::ordered_json;

// A call without a result still has to be answered: success becomes null, failure carries the
// error text.
Answer answer(const Result<void>& r) { return r ? Answer::null() : Answer::failure(r.error()); }
Answer answer(Result<Json> r) { return Answer::from(std::move(r)); }

// Put together anew inside each bound call, so the data folder is looked up on the thread that
// does the file work, and the state is the one the capture recorders get as well.
recorder::Env recorder_env(AppHandle& app) {
  return recorder::Env{app.state<ScreenRecorderState>(), recorder::files::default_app_data(),
                       recorder::files::real_file_system()};
}

// Created by the first start of system audio and kept until the process ends. The static local
// makes that creation happen once even if two threads arrive together.
system_audio::AudioHost& audio_host() {
  static const std::unique_ptr<system_audio::AudioHost> host = system_audio::make_pulse_audio_host();
  return *host;
}

// The pop-out bridge delivers only when `main` is there to take the event;
// otherwise the pop-out is told, instead of a success that reached nobody.
Result<void> forward_to_window(AppHandle& app, std::string_view label, std::string_view event,
                               const nlohmann::json& payload) {
  // A closed window and an open one that does not listen yet give different texts, so the caller
  // can tell which of the two it met.
  if (!app.window(label)) return fail("no window labelled " + std::string(label) + " is open");
  // Must be asked before emitting: nothing is read back from emit_to, so after it there would be
  // no sign that the event had no receiver.
  if (!app.listens(label, event))
    return fail("the " + std::string(label) + " window does not listen for '" + std::string(event) + "'");
  app.events().emit_to(label, event, payload);
  return {};
}

// Three outcomes reach the page: a failure when the check itself failed, null when it worked and
// found no update, and an object when there is one.
Answer update_info(const Result<std::optional<updater::UpdateInfo>>& found) {
  if (!found) return Answer::failure(found.error());
  if (!*found) return Answer::null();
  Json info;
  info["version"] = (*found)->version;
  // The key is there even without notes; its value is then null, so the page can read it without
  // testing for the key.
  info["notes"] = (*found)->notes ? Json(*(*found)->notes) : Json();
  info["packageManaged"] = (*found)->package_managed;
  return Answer::json(std::move(info));
}

// `var` is the name declared, which takes no parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define CORVANE_ARG(var, expr) \
  auto var = (expr);           \
  if (!var) return fail(var.error())
// NOLINTEND(bugprone-macro-parentheses)

using M = CommandMode;
using Decoded = Result<BoundCall>;

// Rows without arguments.
template <Answer (*Run)(AppHandle&)>
Decoded plain(AppHandle& app, const Invoke&) {
  // The call itself is not looked at, so arguments sent along with such a command are ignored
  // rather than refused.
  return BoundCall([&app] { return Run(app); });
}

// The recorders' and the portal's argument failures name the command first.
std::string capture_args(const Invoke& c, std::string_view why) {
  return "invalid args for command `" + c.command + "`: " + std::string(why);
}

// The macOS recorder's commands give their one answer from the table.
Decoded mac_recorder(AppHandle&, const Invoke& c) {
  // Looked up while decoding, so a name that has a row in the command table but none in the
  // recorder's answers fails as command-not-found, before any window check.
  const auto* row = recorder::mac_recorder_answer(c.command);
  if (!row) return fail(fw::command_not_found(c.command));
  // The row's JSON text is parsed here and the closure owns the value, keeping no reference to the
  // row. A failed row sends the same kind of value, only as a failure.
  return BoundCall([failed = row->failed, value = Json::parse(row->json)] {
    return failed ? Answer::failure(value) : Answer::json(value);
  });
}

// Call this inside the bound call, not while decoding: a call refused for its arguments or its
// window then never asks the state for a recorder.
webm::ScreenCaptureRecorder& capture_recorder(AppHandle& app) {
  return app.state<ScreenCaptureState>().recorder(app.events(), app.state<ScreenRecorderState>());
}

// The counterpart for sound. It passes the same ScreenRecorderState as the screen capture does, so
// a change to how that state is used concerns both recorders.
sound::SoundCaptureRecorder& sound_recorder(AppHandle& app) {
  return app.state<SoundCaptureState>().recorder(app.events(), app.state<ScreenRecorderState>());
}

// The operation is a template argument, not a captured value, because a row's decoder is a plain
// function pointer and cannot carry captures. Each operation thus gets a function of its own.
template <Result<Json> (sound::SoundCaptureRecorder::*Op)(std::string_view, std::uint64_t)>
Decoded sound_call(AppHandle& app, const Invoke& c) {
  // The macro declares `handle` as a Result and returns from the decoder when it holds an error,
  // so the dereference below it is reached only with a value.
  CORVANE_ARG(handle, args::unsigned64(c.command, c.args, "handle"));
  return BoundCall([&app, owner = c.window_label, h = *handle] { return answer((sound_recorder(app).*Op)(owner, h)); });
}

// Rows of the screen capture that take only {handle}.
template <Result<Json> (webm::ScreenCaptureRecorder::*Op)(std::string_view, std::uint64_t)>
Decoded handle_call(AppHandle& app, const Invoke& c) {
  CORVANE_ARG(handle, args::unsigned64(c.command, c.args, "handle"));
  // The window label goes along as the owner beside the handle, so the recorder can tell which
  // window is asking and not only which recording is meant. It is copied, so the closure does not
  // depend on the call staying alive.
  return BoundCall(
      [&app, owner = c.window_label, h = *handle] { return answer((capture_recorder(app).*Op)(owner, h)); });
}

// Columns are name, mode, guarded, failure records and decoder. The array length is fixed by
// kCommandCount, which must change together with the rows: one row too many does not compile, but
// one too few leaves an entry with an empty name and a null decoder at the end.
const std::array<CommandSpec, kCommandCount> kTable = {{
    {"check_for_update", M::Long, true, false, &plain<[](AppHandle& app) {
       return update_info(updater::check_for_update(app.state<PendingUpdate>(), update_builder(app),
                                                    paths::installed_prefix().has_value()));
     }>},
    {"install_update", M::Long, true, false, &plain<&install_update_answer>},
    {"clear_log_files", M::Async, true, false, &plain<[](AppHandle&) { return answer(logs::clear_log_files()); }>},
    {"set_recording_active", M::Sync, true, false,
     [](AppHandle& app, const Invoke& c) -> Decoded {
       CORVANE_ARG(active, args::boolean(c.command, c.args, "active"));
       return BoundCall([&app, on = *active] {
         // Stored before the answer goes out, so once the page has its null, a sequentially
         // consistent read on another thread sees the new value.
         app.state<RecordingActivity>().active.store(on, std::memory_order_seq_cst);
         return Answer::null();
       });
     }},
    {"popout_emit", M::Sync, false, false,
     [](AppHandle& app, const Invoke& c) -> Decoded {
       CORVANE_ARG(event, args::string(c.command, c.args, "event"));
       CORVANE_ARG(payload, args::any(c.command, c.args, "payload"));
       // This row is open to windows other than `main`, so the caller's label is handed to the
       // module along with the event.
       return BoundCall([&app, caller = c.window_label, event = *event, payload = *payload] {
         // Events travel as plain JSON values; key order carries no meaning there.
         const nlohmann::json value = nlohmann::json::parse(payload.dump());
         // Delivery is lent to the module as a callback, so it can choose label and event name
         // without knowing the app, and gets the reason back when nobody would receive the event.
         auto forward = [&app](std::string_view label, std::string_view name, const nlohmann::json& body) {
           return forward_to_window(app, label, name, body);
         };
         return answer(popout::popout_emit(forward, caller, event, value));
       });
     }},
    {"start_system_audio", M::Sync, false, false, &plain<[](AppHandle& app) {
       // Start and stop are both sync rows, so they run one after the other on the main thread and
       // never overlap.
       return answer(system_audio::start_system_audio(app.state<SystemAudioState>(), audio_host(), app.events()));
     }>},
    {"stop_system_audio", M::Sync, false, false,
     &plain<[](AppHandle& app) { return answer(system_audio::stop_system_audio(app.state<SystemAudioState>())); }>},
    {"system_audio_permission_granted", M::Sync, false, false, &mac_recorder},
    {"open_screen_recording_settings", M::Sync, false, false, &mac_recorder},
    {"list_capture_sources", M::Long, true, false, &plain<[](AppHandle&) {
       // Under Wayland no program sees the screen itself: the list is the
       // desktop's own choice, asked for by portal_capture_select. So too
       // where X11 finds no screen to record.
       if (portal::wayland_session()) return Answer::json(portal::portal_sources());
       // Each call enumerates afresh on a connection of its own.
       auto service = capture::make_x11_capture_service();
       auto listed = capture::list_capture_sources_impl(*service);
       // A failed listing and a listing without a screen end the same way: the portal's entries
       // are offered and the X11 error is not passed on.
       if (!listed || !capture::has_screen(*listed)) return Answer::json(portal::portal_sources());
       return answer(std::move(listed));
     }>},
    {"portal_capture_select", M::Long, true, true,
     [](AppHandle&, const Invoke& c) -> Decoded {
       // The token comes back from the page's storage: a string of plain
       // characters, or null or missing for none.
       const ::corvane::args::Fields f(c.args, ::corvane::args::Style::Capture);
       if (auto ok = f.object(); !ok) return fail(capture_args(c, ok.error()));
       auto token = f.optional_text("restoreToken", "", portal::valid_restore_token);
       if (!token) return fail(capture_args(c, "restoreToken is not a restore token"));
       return BoundCall([token = *token] {
         portal::OpenOptions options;
         options.restore_token = token;
         // Must be taken before the desktop is asked. The dialog can stay open for long, and a
         // release of all choices may arrive on another thread meanwhile; add() gets this mark to
         // notice that and then returns 0.
         const auto asked = portal::sessions().asking();
         auto opened = portal::ScreenCastSession::open(options);
         // The result holds either a session or a failure; past this test it can only be the
         // session, which the std::get below relies on.
         if (auto* f = std::get_if<portal::Failure>(&opened))
           return Answer::failure(Json{{"kind", portal::to_string(f->kind)}, {"message", f->message}});
         std::shared_ptr<portal::ScreenCastSession> session = std::move(std::get<0>(opened));
         // Described before the session is moved away, since the local pointer is empty after
         // that. The real number is not known yet, so 0 stands in and sourceId is written further
         // down.
         const Json chosen = portal::describe_choice(0, *session);
         const std::uint32_t n = portal::sessions().add(std::move(session), asked);
         // The page let its choices go while the desktop asked: this one goes too.
         if (n == 0)
           return Answer::failure(Json{{"kind", "cancelled"}, {"message", "The screen choice was withdrawn"}});
         Json out = chosen;
         // The number from add() becomes the page's id: 3 gives "portal-3", the form that
         // portal_capture_release parses back to 3.
         out["sourceId"] = "portal-" + std::to_string(n);
         return Answer::json(std::move(out));
       });
     }},
    {"portal_capture_release", M::Async, true, false,
     [](AppHandle&, const Invoke& c) -> Decoded {
       // A choice the page will not record ("portal-<n>"), or with none all
       // it holds and any still being asked for: each closes its share.
       if (!c.args.is_object()) return fail("invalid args for command `" + c.command + "`: expected an object");
       // Stays empty when no single choice is named, which below means all of them.
       std::optional<std::uint32_t> n;
       // Only a missing or null sourceId leads to releasing everything. A number, or a string that
       // is not a portal id, is refused, so a malformed id cannot end every share by mistake.
       if (auto it = c.args.find("sourceId"); it != c.args.end() && !it->is_null()) {
         auto id = it->is_string() ? recorder::parse_capture_source_id(it->get<std::string>()) : std::nullopt;
         if (!id || id->kind != recorder::CaptureSourceId::Kind::Portal)
           return fail("invalid args for command `" + c.command + "`: sourceId is not a portal choice");
         n = id->n;
       }
       // Answers null in both cases; whether the named choice was still held is not reported.
       return BoundCall([n] {
         if (n)
           portal::sessions().remove(*n);
         else
           portal::sessions().release_all();
         return Answer::null();
       });
     }},
    {"list_audio_input_devices", M::Async, true, false, &mac_recorder},
    {"start_screen_recording", M::Async, true, true,
     [](AppHandle& app, const Invoke& c) -> Decoded {
       CORVANE_ARG(raw, args::any(c.command, c.args, "options"));
       // Decoded for its errors alone: malformed options are reported as such, while well-formed
       // ones are dropped and the fixed answer from the recorder's table follows.
       auto options = recorder::decode_start_options(*raw);
       if (!options) return fail(fw::invalid_argument(c.command, "options", options.error()));
       // No recorder of this family here: the preview channel is released unused.
       CORVANE_ARG(preview, fw::channel_arg(c.command, c.args, "preview", c.window_label));
       return mac_recorder(app, c);
     }},
    {"pause_screen_recording", M::Async, true, false, &mac_recorder},
    {"resume_screen_recording", M::Async, true, false, &mac_recorder},
    {"finish_screen_recording", M::Async, true, false, &mac_recorder},
    {"cancel_screen_recording", M::Async, true, false, &mac_recorder},
    {"screen_recording_active", M::Async, true, false, &mac_recorder},
    {"screen_recording_elapsed_ms", M::Async, true, false, &mac_recorder},
    {"acknowledge_preview_frame", M::Async, true, false, &mac_recorder},
    {"set_screen_recording_preview_enabled", M::Async, true, false,
     [](AppHandle& app, const Invoke& c) -> Decoded {
       // As above, the argument is checked although the answer does not depend on it.
       CORVANE_ARG(enabled, args::boolean(c.command, c.args, "enabled"));
       return mac_recorder(app, c);
     }},
    {"list_recording_files", M::Async, true, false,
     &plain<[](AppHandle& app) { return answer(recorder::list_recording_files(recorder_env(app))); }>},
    {"read_recording_chunk", M::Async, true, false,
     [](AppHandle& app, const Invoke& c) -> Decoded {
       // Arguments are decoded one by one and the first bad one ends the call, so with several
       // wrong values only the earliest is named.
       CORVANE_ARG(id, args::string(c.command, c.args, "recordingId"));
       CORVANE_ARG(offset, args::unsigned64(c.command, c.args, "offset"));
       CORVANE_ARG(length, args::unsigned64(c.command, c.args, "length"));
       return BoundCall([&app, id = *id, offset = *offset, length = *length] {
         auto r = recorder::read_recording_chunk(recorder_env(app), id, offset, length);
         // The chunk travels as raw bytes, not as JSON; only a failure is text.
         return r ? Answer::bytes(std::move(r).value()) : Answer::failure(r.error());
       });
     }},
    {"probe_recording", M::Async, true, false,
     [](AppHandle& app, const Invoke& c) -> Decoded {
       CORVANE_ARG(id, args::string(c.command, c.args, "recordingId"));
       CORVANE_ARG(skip, args::boolean(c.command, c.args, "skipDuration"));
       return BoundCall(
           [&app, id = *id, skip = *skip] { return answer(recorder::probe_recording(recorder_env(app), id, skip)); });
     }},
    {"delete_recording_file", M::Async, true, false,
     [](AppHandle& app, const Invoke& c) -> Decoded {
       CORVANE_ARG(id, args::string(c.command, c.args, "recordingId"));
       return BoundCall([&app, id = *id] { return answer(recorder::delete_recording_file(recorder_env(app), id)); });
     }},
    {"delete_all_recording_files", M::Async, true, false,
     &plain<[](AppHandle& app) { return answer(recorder::delete_all_recording_files(recorder_env(app))); }>},
    {"sweep_stale_recordings", M::Async, true, false,
     [](AppHandle& app, const Invoke& c) -> Decoded {
       // A list that cannot be decoded ends the call here, so the sweep never starts with a list
       // it could misread as nothing to keep.
       CORVANE_ARG(keep, args::string_list(c.command, c.args, "keepRecordingIds"));
       return BoundCall(
           [&app, keep = *keep] { return answer(recorder::sweep_stale_recordings(recorder_env(app), keep)); });
     }},
    {"screen_capture_start", M::Long, true, false,
     [](AppHandle& app, const Invoke& c) -> Decoded {
       // The window's label becomes part of the request, and the later commands pass the label
       // again beside the handle.
       auto request = webm::decode_start(c.args, c.window_label);
       if (!request) return fail(capture_args(c, request.error()));
       return BoundCall([&app, r = *request] { return answer(capture_recorder(app).start(r)); });
     }},
    {"screen_capture_push_audio", M::Async, true, false,
     [](AppHandle& app, const Invoke& c) -> Decoded {
       CORVANE_ARG(handle, args::unsigned64(c.command, c.args, "handle"));
       CORVANE_ARG(sequence, args::unsigned64(c.command, c.args, "sequence"));
       // Each push is a task of its own, and nothing here keeps two tasks in order, so the
       // sequence number goes along for the recorder to place the bytes.
       return BoundCall([&app, owner = c.window_label, h = *handle, seq = *sequence, bytes = c.bytes] {
         return answer(capture_recorder(app).push_audio(owner, h, seq, bytes));
       });
     }},
    {"screen_capture_take_slice", M::Async, true, false,
     [](AppHandle& app, const Invoke& c) -> Decoded {
       CORVANE_ARG(handle, args::unsigned64(c.command, c.args, "handle"));
       CORVANE_ARG(index, args::unsigned64(c.command, c.args, "index"));
       return BoundCall([&app, owner = c.window_label, h = *handle, i = *index] {
         // The index names the slice wanted, so the request does not depend on the order in which
         // worker tasks run. A slice is answered as raw bytes.
         auto r = capture_recorder(app).take_slice(owner, h, i);
         return r ? Answer::bytes(std::move(r).value()) : Answer::failure(r.error());
       });
     }},
    {"screen_capture_pause", M::Long, true, false, &handle_call<&webm::ScreenCaptureRecorder::pause>},
    {"screen_capture_resume", M::Long, true, false, &handle_call<&webm::ScreenCaptureRecorder::resume>},
    {"screen_capture_stop", M::Long, true, false, &handle_call<&webm::ScreenCaptureRecorder::stop>},
    {"screen_capture_cancel", M::Long, true, false, &handle_call<&webm::ScreenCaptureRecorder::cancel>},
    {"screen_capture_ack_preview", M::Async, true, false, &handle_call<&webm::ScreenCaptureRecorder::ack_preview>},
    {"list_audio_sources", M::Async, true, false,
     &plain<[](AppHandle& app) { return answer(sound::list_audio_sources(app.state<SoundCaptureState>().sources())); }>},
    {"sound_capture_start", M::Long, true, false,
     [](AppHandle& app, const Invoke& c) -> Decoded {
       auto request = sound::decode_start(c.args, c.window_label);
       if (!request) return fail(capture_args(c, request.error()));
       return BoundCall([&app, r = *request] { return answer(sound_recorder(app).start(r)); });
     }},
    {"sound_capture_pause", M::Long, true, false, &sound_call<&sound::SoundCaptureRecorder::pause>},
    {"sound_capture_resume", M::Long, true, false, &sound_call<&sound::SoundCaptureRecorder::resume>},
    {"sound_capture_stop", M::Long, true, false, &sound_call<&sound::SoundCaptureRecorder::stop>},
    {"sound_capture_cancel", M::Long, true, false, &sound_call<&sound::SoundCaptureRecorder::cancel>},
}};

#undef CORVANE_ARG

// Decode, then the guard for guarded rows, then the module call.
Answer run(const CommandSpec& spec, AppHandle& app, const Invoke& call) {
  // Runs for any window, as the guard comes after it. A new decoder must therefore leave every
  // effect to the bound call, or a window that is about to be refused would still cause it.
  auto bound = spec.decode(app, call);
  if (!bound) return Answer::failure(bound.error());
  if (spec.guarded) {
    if (auto ok = ensure_main_window(call.window_label); !ok) {
      // The page reads failures of these rows as records, so the guard's plain text is wrapped:
      // kind "failed" with the text as message.
      if (spec.failure_records) return Answer::failure(Json{{"kind", "failed"}, {"message", ok.error()}});
      return Answer::failure(ok.error());
    }
  }
  return (*bound)();
}

}  // namespace

const std::array<CommandSpec, kCommandCount>& command_table() { return kTable; }

bool dispatch_command(AppHandle& app, Invoke& call) {
  const CommandSpec* spec = nullptr;
  // Names are compared exactly and the first match wins, so a second row with the same name would
  // never be reached.
  for (const auto& s : kTable) {
    if (s.name == call.command) {
      spec = &s;
      break;
    }
  }
  // The call has not been touched or moved at this point, so the framework can still answer it.
  if (!spec) return false;
  if (spec->mode == CommandMode::Sync) {
    call.responder.respond(run(*spec, app, call));
    return true;
  }
  // The whole call moves into one task; nobody waits for it.
  auto& pool = spec->mode == CommandMode::Long ? app.long_workers() : app.workers();
  // The caller's Invoke is moved from here on and must not be used after the return. The shared
  // pointer keeps the lambda copyable and the call alive until it is answered; `spec` may be kept
  // as a bare pointer because the table is never destroyed before the process ends.
  pool.spawn([&app, spec, task = std::make_shared<Invoke>(std::move(call))] {
    task->responder.respond(run(*spec, app, *task));
  });
  return true;
}

Result<void> ensure_main_window(std::string_view caller) {
  if (caller == kMainLabel) return {};
  // The text names both windows: a call from "popout" ends in "from the 'main' window, not
  // 'popout'."
  return fail("This command may only be invoked from the '" + std::string(kMainLabel) + "' window, not '" +
              std::string(caller) + "'.");
}

}  // namespace corvane
