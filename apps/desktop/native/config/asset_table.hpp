#pragma once
// The files of the user interface that the application origin serves: the
// table compiled into the executable by corvane_embed_ui().
#include "config/assets/assets.hpp"

namespace corvane::config {

using AssetTable = assets::AssetTable;

inline AssetTable embedded_asset_table() { return assets::embedded_asset_table(); }

}  // namespace corvane::config
