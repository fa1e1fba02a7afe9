// Watches the cast's PipeWire node on the portal's own remote: a desktop
// without a session signal for the end of a share (wlroots) only removes the
// node, and pipewiresrc then simply waits for frames that never come.
#include "screen_capture/portal/node_watch.hpp"

#include <fcntl.h>
#include <pipewire/pipewire.h>
#include <unistd.h>

#include <mutex>

namespace corvane::portal {

struct NodeWatch::Impl {
  pw_thread_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  pw_registry* registry = nullptr;
  spa_hook registry_listener{};
  spa_hook core_listener{};
  std::uint32_t node = 0;
  bool seen = false;
  std::atomic<bool>* gone = nullptr;

  static void on_global(void* data, std::uint32_t id, std::uint32_t, const char*, std::uint32_t, const spa_dict*) {
    auto* self = static_cast<Impl*>(data);
    if (id == self->node) self->seen = true;
  }
  static void on_global_remove(void* data, std::uint32_t id) {
    auto* self = static_cast<Impl*>(data);
    if (id == self->node) self->gone->store(true);
  }
  // The remote itself going (the portal or PipeWire ended) ends the share too.
  static void on_error(void* data, std::uint32_t id, int, int res, const char*) {
    auto* self = static_cast<Impl*>(data);
    if (id == PW_ID_CORE && res == -EPIPE) self->gone->store(true);
  }
};

namespace {
const pw_registry_events kRegistryEvents = [] {
  pw_registry_events e{};
  e.version = PW_VERSION_REGISTRY_EVENTS;
  e.global = &NodeWatch::Impl::on_global;
  e.global_remove = &NodeWatch::Impl::on_global_remove;
  return e;
}();
const pw_core_events kCoreEvents = [] {
  pw_core_events e{};
  e.version = PW_VERSION_CORE_EVENTS;
  e.error = &NodeWatch::Impl::on_error;
  return e;
}();
}  // namespace

NodeWatch::NodeWatch(int fd, std::uint32_t node, std::atomic<bool>& gone) : impl_(std::make_unique<Impl>()) {
  static std::once_flag once;
  std::call_once(once, [] { pw_init(nullptr, nullptr); });
  impl_->node = node;
  impl_->gone = &gone;
  const int own = fd;  // taken over
  impl_->loop = pw_thread_loop_new("corvane-cast-watch", nullptr);
  if (!impl_->loop) {
    ::close(own);
    return;
  }
  pw_thread_loop_lock(impl_->loop);
  impl_->context = pw_context_new(pw_thread_loop_get_loop(impl_->loop), nullptr, 0);
  impl_->core = impl_->context ? pw_context_connect_fd(impl_->context, own, nullptr, 0) : nullptr;
  if (!impl_->context) ::close(own);  // else closed by PipeWire on a failure
  if (impl_->core) {
    pw_core_add_listener(impl_->core, &impl_->core_listener, &kCoreEvents, impl_.get());
    impl_->registry = pw_core_get_registry(impl_->core, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(impl_->registry, &impl_->registry_listener, &kRegistryEvents, impl_.get());
  }
  pw_thread_loop_unlock(impl_->loop);
  pw_thread_loop_start(impl_->loop);
}

NodeWatch::~NodeWatch() {
  if (!impl_->loop) return;
  pw_thread_loop_stop(impl_->loop);
  if (impl_->registry) {
    spa_hook_remove(&impl_->registry_listener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(impl_->registry));
  }
  if (impl_->core) {
    spa_hook_remove(&impl_->core_listener);
    pw_core_disconnect(impl_->core);
  }
  if (impl_->context) pw_context_destroy(impl_->context);
  pw_thread_loop_destroy(impl_->loop);
}

}  // namespace corvane::portal
