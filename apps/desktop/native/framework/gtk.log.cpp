// GLib, GTK and WebKit report through GLib's structured log; route those
// records into our facade so they reach the log file by the same rule as
// ours, with the log domain as target.
#include <glib.h>

#include <string_view>

#include "common/log.hpp"
#include "framework/gtk.log.hpp"

namespace corvane::fw::gtk {
namespace {

log::Level level_of(GLogLevelFlags flags) {
  if (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) return log::Level::Error;
  if (flags & G_LOG_LEVEL_WARNING) return log::Level::Warn;
  if (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) return log::Level::Info;
  return log::Level::Debug;
}

std::string_view field_text(const GLogField& field) {
  const auto* text = static_cast<const char*>(field.value);
  if (!text) return {};
  return field.length < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(field.length));
}

GLogWriterOutput write_record(GLogLevelFlags flags, const GLogField* fields, gsize count, gpointer) {
  const log::Level level = level_of(flags);
  if (!log::enabled(level)) return G_LOG_WRITER_HANDLED;
  std::string_view domain = "GLib";
  std::string_view message;
  for (gsize i = 0; i < count; ++i) {
    const std::string_view key = fields[i].key;
    if (key == "GLIB_DOMAIN") {
      if (auto d = field_text(fields[i]); !d.empty()) domain = d;
    } else if (key == "MESSAGE") {
      message = field_text(fields[i]);
    }
  }
  log::write(level, domain, message);
  return G_LOG_WRITER_HANDLED;
}

}  // namespace

void route_glib_logs() {
  static const bool routed = [] {
    g_log_set_writer_func(&write_record, nullptr, nullptr);
    return true;
  }();
  (void)routed;
}

}  // namespace corvane::fw::gtk
