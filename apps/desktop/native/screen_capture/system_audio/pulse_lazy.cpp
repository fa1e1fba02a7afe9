// The PulseAudio client library (with libsndfile and its codecs), opened when
// system audio is first captured instead of at start.
#include <pulse/pulseaudio.h>
#include <pulse/thread-mainloop.h>

#include "common/lazy_library.hpp"

namespace {
corvane::LazyLibrary& pulse_library() {
  static corvane::LazyLibrary library(CORVANE_PULSE_SONAME);
  return library;
}
}  // namespace

#define PA_LAZY(RET, NAME, FAIL, PARAMS, ARGS) CORVANE_LAZY_FUNCTION(pulse_library(), RET, NAME, FAIL, PARAMS, ARGS)

// The main loop: without the library there is none, so nothing below runs.
PA_LAZY(pa_threaded_mainloop*, pa_threaded_mainloop_new, nullptr, (void), ())
PA_LAZY(void, pa_threaded_mainloop_free, void(), (pa_threaded_mainloop * m), (m))
PA_LAZY(pa_mainloop_api*, pa_threaded_mainloop_get_api, nullptr, (pa_threaded_mainloop * m), (m))
PA_LAZY(void, pa_threaded_mainloop_lock, void(), (pa_threaded_mainloop * m), (m))
PA_LAZY(void, pa_threaded_mainloop_unlock, void(), (pa_threaded_mainloop * m), (m))
PA_LAZY(void, pa_threaded_mainloop_signal, void(), (pa_threaded_mainloop * m, int wait_for_accept),
        (m, wait_for_accept))
PA_LAZY(int, pa_threaded_mainloop_start, -1, (pa_threaded_mainloop * m), (m))
PA_LAZY(void, pa_threaded_mainloop_stop, void(), (pa_threaded_mainloop * m), (m))
PA_LAZY(void, pa_threaded_mainloop_wait, void(), (pa_threaded_mainloop * m), (m))

PA_LAZY(pa_context*, pa_context_new, nullptr, (pa_mainloop_api * api, const char* name), (api, name))
PA_LAZY(int, pa_context_connect, -1,
        (pa_context * c, const char* server, pa_context_flags_t flags, const pa_spawn_api* api),
        (c, server, flags, api))
PA_LAZY(void, pa_context_disconnect, void(), (pa_context * c), (c))
PA_LAZY(void, pa_context_unref, void(), (pa_context * c), (c))
PA_LAZY(int, pa_context_errno, PA_ERR_NOTSUPPORTED, (const pa_context* c), (c))
PA_LAZY(pa_context_state_t, pa_context_get_state, PA_CONTEXT_FAILED, (const pa_context* c), (c))
PA_LAZY(void, pa_context_set_state_callback, void(), (pa_context * c, pa_context_notify_cb_t cb, void* userdata),
        (c, cb, userdata))
PA_LAZY(pa_operation*, pa_context_get_server_info, nullptr, (pa_context * c, pa_server_info_cb_t cb, void* userdata),
        (c, cb, userdata))
PA_LAZY(pa_operation*, pa_context_get_sink_info_by_name, nullptr,
        (pa_context * c, const char* name, pa_sink_info_cb_t cb, void* userdata), (c, name, cb, userdata))
PA_LAZY(void, pa_operation_unref, void(), (pa_operation * o), (o))

PA_LAZY(pa_stream*, pa_stream_new, nullptr,
        (pa_context * c, const char* name, const pa_sample_spec* spec, const pa_channel_map* map), (c, name, spec, map))
PA_LAZY(int, pa_stream_connect_record, -1,
        (pa_stream * s, const char* dev, const pa_buffer_attr* attr, pa_stream_flags_t flags), (s, dev, attr, flags))
PA_LAZY(pa_operation*, pa_stream_cork, nullptr, (pa_stream * s, int b, pa_stream_success_cb_t cb, void* userdata),
        (s, b, cb, userdata))
PA_LAZY(int, pa_stream_disconnect, -1, (pa_stream * s), (s))
PA_LAZY(int, pa_stream_drop, -1, (pa_stream * s), (s))
PA_LAZY(pa_stream_state_t, pa_stream_get_state, PA_STREAM_FAILED, (const pa_stream* s), (s))
PA_LAZY(int, pa_stream_peek, -1, (pa_stream * s, const void** data, size_t* bytes), (s, data, bytes))
PA_LAZY(void, pa_stream_set_read_callback, void(), (pa_stream * s, pa_stream_request_cb_t cb, void* userdata),
        (s, cb, userdata))
PA_LAZY(void, pa_stream_set_state_callback, void(), (pa_stream * s, pa_stream_notify_cb_t cb, void* userdata),
        (s, cb, userdata))
PA_LAZY(void, pa_stream_unref, void(), (pa_stream * s), (s))

PA_LAZY(const char*, pa_strerror, "the sound server library is not installed", (int error), (error))
PA_LAZY(int, pa_sample_spec_valid, 0, (const pa_sample_spec* spec), (spec))
PA_LAZY(size_t, pa_frame_size, 0, (const pa_sample_spec* spec), (spec))
PA_LAZY(pa_channel_map*, pa_channel_map_init_auto, nullptr,
        (pa_channel_map * map, unsigned channels, pa_channel_map_def_t def), (map, channels, def))
PA_LAZY(struct timeval*, pa_gettimeofday, nullptr, (struct timeval * tv), (tv))
PA_LAZY(struct timeval*, pa_timeval_add, nullptr, (struct timeval * tv, pa_usec_t usec), (tv, usec))
