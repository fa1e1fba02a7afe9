#pragma once
#include <atomic>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

namespace corvane {

// The update found by the last check, with the installing flag.
struct PendingUpdate {
  std::mutex mutex;
  std::optional<nlohmann::json> update;
  std::atomic<bool> installing{false};
};

}  // namespace corvane
