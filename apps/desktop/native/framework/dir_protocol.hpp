#pragma once
// Serves the application origin from a folder. A stand-in for the embedded
// file table in builds that do not carry one.
#include <filesystem>
#include <string>

#include "framework/app.hpp"

namespace corvane::fw {

// Paths that name no file fall back to "/index.html"; HTML answers carry
// `page_policy` as their Content-Security-Policy. Nothing outside `root` is
// ever served ("..", symbolic links out, NUL bytes).
ProtocolHandler serve_directory(std::filesystem::path root, std::string page_policy);

}  // namespace corvane::fw
