#pragma once
// The update manifest served at the update endpoint.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "updater/error.hpp"
#include "updater/semver.hpp"

namespace corvane::updater {

struct PackageRef {
  std::string url;
  std::string signature;
};

struct Manifest {
  Version version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;  // as sent, known to be RFC 3339
  std::optional<std::map<std::string, PackageRef>> platforms;
  std::optional<std::string> url;
  std::optional<std::string> signature;
};

// Every shape fault is an InvalidManifest error naming the field.
Result<Manifest, UpdaterError> parse_manifest(const nlohmann::json& body);

// The package for the first key of `keys` present in `platforms`, or the
// manifest's own url and signature when it has no `platforms`.
Result<PackageRef, UpdaterError> select_package(const Manifest& manifest, const std::vector<std::string>& keys);

// Date-time in RFC 3339 form: 2025-03-04T09:05:07Z, fractions and offsets allowed.
bool is_rfc3339(std::string_view text);

// An absolute URL with a scheme and a host.
bool is_valid_url(std::string_view text);

}  // namespace corvane::updater
