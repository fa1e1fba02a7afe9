/*
 * Defines embedded_asset_table for a test program with the path /nonexistent.
 */
#include "config/asset_table.hpp"

namespace corvane::config {
AssetTable embedded_asset_table() { return {"/nonexistent"}; }
}  // namespace corvane::config
