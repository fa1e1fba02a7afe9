#pragma once
// Errors of the update facility. Each carries a kind, which decides the code the
// page receives, and a display text that only reaches the log.
#include <string>
#include <string_view>

namespace corvane::updater {

enum class ErrorKind {
  // "network"
  Request,          // no connection, TLS, time-out, unreadable body, check body not JSON
  DownloadRefused,  // package answered outside 200..299
  // "signature"
  Signature,  // key or signature not minisign data, key ids differ, verification failed
  SignatureNotUtf8,
  // "unsupported"
  EmptyEndpoints,
  InsecureTransport,
  ReleaseNotFound,
  InvalidManifest,
  Semver,
  TargetNotFound,
  UnsupportedArch,
  UnsupportedOs,
  ExtractPath,
  UrlParse,
  Base64,
  Io,
  Archive,
  TempDirNotOnSameMount,
  BinaryNotFoundInArchive,
  TempDirNotFound,
  InvalidPackageFormat,
  HttpRequestBuild,
  InvalidHeaderValue,
  InvalidHeaderName,
  Framework,
};

struct UpdaterError {
  ErrorKind kind;
  std::string text;
};

inline UpdaterError make_error(ErrorKind kind, std::string text) { return UpdaterError{kind, std::move(text)}; }

// "network", "signature" or "unsupported".
std::string_view code_of(ErrorKind kind);

}  // namespace corvane::updater
