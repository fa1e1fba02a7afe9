// libjpeg-turbo, opened when the first thumbnail is made instead of at start.
#include <turbojpeg.h>

#include "common/lazy_library.hpp"

namespace {
// The static local is built on the first call and shared by the four wrappers below, and C++ runs
// that initialisation only once even when threads race.
corvane::LazyLibrary& jpeg_library() {
  static corvane::LazyLibrary library(CORVANE_TURBOJPEG_SONAME);
  return library;
}
}  // namespace

// The fourth argument is libjpeg-turbo's own failure value for that function: nullptr for a
// handle, -1 for an int, void() where nothing is returned.
CORVANE_LAZY_FUNCTION(jpeg_library(), tjhandle, tjInitCompress, nullptr, (void), ())
CORVANE_LAZY_FUNCTION(jpeg_library(), int, tjDestroy, -1, (tjhandle handle), (handle))
CORVANE_LAZY_FUNCTION(jpeg_library(), void, tjFree, void(), (unsigned char* buffer), (buffer))
CORVANE_LAZY_FUNCTION(jpeg_library(), int, tjCompress2, -1,
                      (tjhandle handle, const unsigned char* source, int width, int pitch, int height, int format,
                       unsigned char** jpeg, unsigned long* size, int subsampling, int quality, int flags),
                      (handle, source, width, pitch, height, format, jpeg, size, subsampling, quality, flags))
