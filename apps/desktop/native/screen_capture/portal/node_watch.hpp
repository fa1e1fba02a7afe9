#pragma once
// Turns `gone` true when the PipeWire node goes away (or the remote ends).
// Takes the connection's fd over.
#include <atomic>
#include <cstdint>
#include <memory>

namespace corvane::portal {

class NodeWatch {
 public:
  NodeWatch(int pipewire_fd, std::uint32_t node, std::atomic<bool>& gone);
  ~NodeWatch();
  NodeWatch(const NodeWatch&) = delete;
  NodeWatch& operator=(const NodeWatch&) = delete;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane::portal
