#pragma once
// Logging facade. Modules log through these functions with their module path
// as target; the log facility installs the one sink (the log file) at setup.
// Until then records go to the fallback sink (standard error).
#include <functional>
#include <string>
#include <string_view>

namespace corvane::log {

// Ordered so that a smaller value is more severe; a record passes when
// level <= max_level().
enum class Level { Error = 1, Warn = 2, Info = 3, Debug = 4, Trace = 5 };

struct Record {
  Level level;
  std::string_view target;
  std::string_view message;
};

using Sink = std::function<void(const Record&)>;

// Replaces the sink. An empty sink restores the fallback.
void set_sink(Sink sink);
void set_max_level(Level level);
Level max_level();
inline bool enabled(Level level) { return static_cast<int>(level) <= static_cast<int>(max_level()); }

void write(Level level, std::string_view target, std::string_view message);
inline void error(std::string_view target, std::string_view message) { write(Level::Error, target, message); }
inline void warn(std::string_view target, std::string_view message) { write(Level::Warn, target, message); }
inline void info(std::string_view target, std::string_view message) { write(Level::Info, target, message); }
inline void debug(std::string_view target, std::string_view message) { write(Level::Debug, target, message); }

std::string_view level_name(Level level);  // "ERROR", "WARN", "INFO", "DEBUG", "TRACE"

}  // namespace corvane::log
