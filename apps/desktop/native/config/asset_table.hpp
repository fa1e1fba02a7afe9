#pragma once
// The files of the user interface that the application origin serves.
#include <filesystem>

namespace corvane::config {

// The folder of the built user interface, fixed when the executable is built.
struct AssetTable {
  std::filesystem::path root;
};

// Defined by the source that the build generates for each executable.
AssetTable embedded_asset_table();

}  // namespace corvane::config
