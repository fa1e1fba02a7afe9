/*
 * Opens a shared library at the first lookup and hands out its functions by name. Opening is tried
 * once, even across threads, so after a failure every later lookup returns null.
 */
#include "common/lazy_library.hpp"

#include <dlfcn.h>

#include "common/log.hpp"

namespace corvane {

void* LazyLibrary::find(const char* name) {
  std::call_once(once_, [this] {
    // Local: the program's own stubs must not resolve the library's calls.
    void* handle = dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      // dlerror clears its message when read and may return null.
      const char* why = dlerror();
      log::error("corvane::common", "cannot open " + soname_ + ": " + (why ? why : "unknown error"));
    }
    handle_ = handle;
  });
  void* handle = handle_;
  if (!handle) return nullptr;
  void* fn = dlsym(handle, name);
  if (!fn) log::error("corvane::common", soname_ + " has no function " + name);
  return fn;
}

bool LazyLibrary::opened() const { return handle_ != nullptr; }

}  // namespace corvane
