/*
 * Filters records by an atomic level and hands those that pass to one shared sink, or prints them
 * to standard error while none is set.
 */
#include "common/log.hpp"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace corvane::log {
namespace {
std::mutex g_sink_mutex;
std::shared_ptr<Sink> g_sink;
std::atomic<int> g_max_level{static_cast<int>(Level::Info)};
}  // namespace

void set_sink(Sink sink) {
  std::lock_guard lock(g_sink_mutex);
  // An empty function becomes a null pointer, which is what write() tests for.
  g_sink = sink ? std::make_shared<Sink>(std::move(sink)) : nullptr;
}

void set_max_level(Level level) { g_max_level.store(static_cast<int>(level)); }
Level max_level() { return static_cast<Level>(g_max_level.load()); }

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Error:
      return "ERROR";
    case Level::Warn:
      return "WARN";
    case Level::Info:
      return "INFO";
    case Level::Debug:
      return "DEBUG";
    case Level::Trace:
      return "TRACE";
  }
  return "TRACE";
}

void write(Level level, std::string_view target, std::string_view message) {
  // One comparison before anything is formatted.
  if (!enabled(level)) return;
  // The copy keeps the sink alive if set_sink() replaces it meanwhile, and calling it outside the
  // lock lets a sink log or replace itself without deadlock.
  std::shared_ptr<Sink> sink;
  {
    std::lock_guard lock(g_sink_mutex);
    sink = g_sink;
  }
  Record record{level, target, message};
  if (sink) {
    (*sink)(record);
    return;
  }
  // The views need not end in a null byte, so each is printed with its length.
  std::fprintf(stderr, "[%.*s][%.*s] %.*s\n", static_cast<int>(level_name(level).size()), level_name(level).data(),
               static_cast<int>(target.size()), target.data(), static_cast<int>(message.size()), message.data());
}

}  // namespace corvane::log
