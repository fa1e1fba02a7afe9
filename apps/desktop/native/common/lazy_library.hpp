#pragma once
// A shared library opened on its first use instead of at start, so the
// program starts without mapping and relocating what few sessions need (the
// update client, the sound server, the thumbnail encoder). Each user keeps
// calling the library's own functions: a stub file defines them and forwards
// to the real ones, answering the library's own failure value when the
// library cannot be opened.
#include <atomic>
#include <mutex>
#include <string>

namespace corvane {

class LazyLibrary {
 public:
  explicit LazyLibrary(std::string soname) : soname_(std::move(soname)) {}
  LazyLibrary(const LazyLibrary&) = delete;
  LazyLibrary& operator=(const LazyLibrary&) = delete;

  // The named function, or null when the library or the function is missing
  // (logged once for the library). Opens the library on the first call.
  void* find(const char* name);
  // Whether the library has been opened by now (opening it is not tried).
  bool opened() const;
  const std::string& soname() const { return soname_; }

 private:
  std::string soname_;
  std::once_flag once_;
  std::atomic<void*> handle_ = nullptr;
};

}  // namespace corvane

// Hidden: GTK programs export their symbols, and the library's own calls
// must bind to the library, not to these.
#define CORVANE_LAZY_EXPORT extern "C" __attribute__((visibility("hidden")))

// Defines the library function NAME with the given return type, parameter
// list and argument list; FAIL is returned when it cannot be found. LIB is an
// expression giving the LazyLibrary.
// RET and PARAMS are a type and a parameter list, which take no parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define CORVANE_LAZY_FUNCTION(LIB, RET, NAME, FAIL, PARAMS, ARGS)                 \
  CORVANE_LAZY_EXPORT RET NAME PARAMS {                                           \
    static auto* const real = reinterpret_cast<RET(*) PARAMS>((LIB).find(#NAME)); \
    if (!real) return FAIL;                                                       \
    return real ARGS;                                                             \
  }
// NOLINTEND(bugprone-macro-parentheses)
