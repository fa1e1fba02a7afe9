// libzip (and the libcrypto it brings), opened when an update package is
// read instead of at start.
// Declared without the header's default visibility, as the stubs are hidden.
#define ZIP_EXTERN
#include <zip.h>

#include "common/lazy_library.hpp"

namespace {
// The local static is built on the first call, and C++ makes that safe between threads. All stubs
// share this one object.
corvane::LazyLibrary& zip_library() {
  static corvane::LazyLibrary library(CORVANE_ZIP_SONAME);
  return library;
}
// The functions that answer a message give this text instead of null, so callers can print it as
// usual.
constexpr const char* kMissing = "the archive library is not installed";
}  // namespace

// PARAMS and ARGS come in their own parentheses so that their commas do not split them into
// several macro arguments.
#define ZIP_LAZY(RET, NAME, FAIL, PARAMS, ARGS) CORVANE_LAZY_FUNCTION(zip_library(), RET, NAME, FAIL, PARAMS, ARGS)

// Each FAIL value is one that libzip callers already treat as failure: null for a handle, -1 for a
// number. Their normal error paths therefore cover a missing library too. void() is the empty
// value for functions that return nothing. Names and parameters must match zip.h, which declares
// the same functions.
ZIP_LAZY(void, zip_discard, void(), (zip_t * archive), (archive))
ZIP_LAZY(void, zip_error_fini, void(), (zip_error_t * error), (error))
ZIP_LAZY(void, zip_error_init, void(), (zip_error_t * error), (error))
ZIP_LAZY(const char*, zip_error_strerror, kMissing, (zip_error_t * error), (error))
ZIP_LAZY(int, zip_fclose, -1, (zip_file_t * file), (file))
ZIP_LAZY(int, zip_file_get_external_attributes, -1,
         (zip_t * archive, zip_uint64_t index, zip_flags_t flags, zip_uint8_t* opsys, zip_uint32_t* attributes),
         (archive, index, flags, opsys, attributes))
ZIP_LAZY(const char*, zip_file_strerror, kMissing, (zip_file_t * file), (file))
ZIP_LAZY(zip_file_t*, zip_fopen_index, nullptr, (zip_t * archive, zip_uint64_t index, zip_flags_t flags),
         (archive, index, flags))
ZIP_LAZY(zip_int64_t, zip_fread, -1, (zip_file_t * file, void* buffer, zip_uint64_t length), (file, buffer, length))
ZIP_LAZY(zip_int64_t, zip_get_num_entries, -1, (zip_t * archive, zip_flags_t flags), (archive, flags))
ZIP_LAZY(zip_t*, zip_open_from_source, nullptr, (zip_source_t * source, int flags, zip_error_t* error),
         (source, flags, error))
ZIP_LAZY(zip_source_t*, zip_source_buffer_create, nullptr,
         (const void* data, zip_uint64_t length, int free_it, zip_error_t* error), (data, length, free_it, error))
ZIP_LAZY(void, zip_source_free, void(), (zip_source_t * source), (source))
ZIP_LAZY(int, zip_stat_index, -1, (zip_t * archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat),
         (archive, index, flags, stat))
ZIP_LAZY(void, zip_stat_init, void(), (zip_stat_t * stat), (stat))
ZIP_LAZY(const char*, zip_strerror, kMissing, (zip_t * archive), (archive))
