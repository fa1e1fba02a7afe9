// libcurl, opened on its first call instead of by the loader (with its TLS,
// SSH and LDAP libraries it is the largest set the program maps). The
// endpoint check at start still makes that call, through its URL parser.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

#include "common/lazy_library.hpp"

namespace {
corvane::LazyLibrary& curl_library() {
  static corvane::LazyLibrary library(CORVANE_CURL_SONAME);
  return library;
}
}  // namespace

CORVANE_LAZY_FUNCTION(curl_library(), CURLcode, curl_global_init, CURLE_FAILED_INIT, (long flags), (flags))
CORVANE_LAZY_FUNCTION(curl_library(), CURL*, curl_easy_init, nullptr, (void), ())
CORVANE_LAZY_FUNCTION(curl_library(), CURLcode, curl_easy_perform, CURLE_FAILED_INIT, (CURL * curl), (curl))
CORVANE_LAZY_FUNCTION(curl_library(), void, curl_easy_cleanup, void(), (CURL * curl), (curl))
CORVANE_LAZY_FUNCTION(curl_library(), const char*, curl_easy_strerror, "the HTTP library is not installed",
                      (CURLcode code), (code))
CORVANE_LAZY_FUNCTION(curl_library(), void, curl_free, void(), (void* p), (p))
CORVANE_LAZY_FUNCTION(curl_library(), curl_slist*, curl_slist_append, nullptr, (curl_slist * list, const char* data),
                      (list, data))
CORVANE_LAZY_FUNCTION(curl_library(), void, curl_slist_free_all, void(), (curl_slist * list), (list))
CORVANE_LAZY_FUNCTION(curl_library(), CURLU*, curl_url, nullptr, (void), ())
CORVANE_LAZY_FUNCTION(curl_library(), void, curl_url_cleanup, void(), (CURLU * handle), (handle))
CORVANE_LAZY_FUNCTION(curl_library(), CURLUcode, curl_url_get, CURLUE_BAD_HANDLE,
                      (CURLU * handle, CURLUPart what, char** part, unsigned int flags), (handle, what, part, flags))
CORVANE_LAZY_FUNCTION(curl_library(), CURLUcode, curl_url_set, CURLUE_BAD_HANDLE,
                      (CURLU * handle, CURLUPart what, const char* part, unsigned int flags),
                      (handle, what, part, flags))

// The two variadic calls take one argument after the option, whose type the
// option's number range names.
CORVANE_LAZY_EXPORT CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  using Setopt = CURLcode (*)(CURL*, CURLoption, ...);
  static auto* const real = reinterpret_cast<Setopt>(curl_library().find("curl_easy_setopt"));
  if (!real) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  CURLcode rc;
  // The first two branches read the same where curl_off_t is long, not everywhere.
  // NOLINTNEXTLINE(bugprone-branch-clone)
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    rc = real(curl, option, va_arg(args, long));
  } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
    rc = real(curl, option, va_arg(args, curl_off_t));
  } else {
    // Data, callbacks and blobs all travel as one pointer.
    rc = real(curl, option, va_arg(args, void*));
  }
  va_end(args);
  return rc;
}

CORVANE_LAZY_EXPORT CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  using Getinfo = CURLcode (*)(CURL*, CURLINFO, ...);
  static auto* const real = reinterpret_cast<Getinfo>(curl_library().find("curl_easy_getinfo"));
  if (!real) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  // Every kind of information is answered through one pointer.
  CURLcode rc = real(curl, info, va_arg(args, void*));
  va_end(args);
  return rc;
}
